#pragma once

// The engine's set-up for the whole process: its scheme, its switches, the network shut (the
// profile's own rules are LocalProfile's).
namespace WebProfile {

// Registers the program's own scheme for local pages. Call once, before the application object
// exists (Engine::Start does).
void RegisterScheme();

// Prepares the web engine as the program runs it (Engine::Start does). Call once, after the
// launcher has been forked and the application object exists (and so after the connection to
// the display), and before the first profile or view: hands web addresses to the launcher, sets
// the engine's switches, shuts the network off for this process and all it starts from then
// on; false when the network could not be shut. It leaves the profiles alone: asking for one
// starts the engine, which the main window does only after its first paint.
bool PrepareEngine();

// Qt WebEngine cannot run sandboxed as root: for root only, the engine's sandbox is off.
// PrepareEngine does this; the bare peers of the benchmarks call it alone.
void TurnOffSandboxForRoot();

// Whether the engine reads a page's body on a thread of its own (Qt 6.8 and later), so that a big
// page is not laid out again after every piece the program's scheme hands over.
bool ReadsBodiesOffMainThread();

} // namespace WebProfile
