#pragma once

// The program speaks Italian whatever language the user's session is set to: its own windows
// are Italian, and so are Qt's texts (buttons, the menus of text fields) and the web engine's
// (error pages, folder listings, form messages, dates).
namespace Language {

// Call after the application object exists and before the web engine starts.
void SetItalian();

} // namespace Language
