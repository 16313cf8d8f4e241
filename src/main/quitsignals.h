#pragma once

// SIGTERM, SIGINT and SIGHUP end the program as "&Esci" does: the event loop, and every loop
// nested in it, quits, and the program ends by its ordinary road, its temporary folders removed.
namespace QuitSignals {

// Once the application object exists.
void Install();

} // namespace QuitSignals
