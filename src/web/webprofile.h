#pragma once

class QWebEngineProfile;

// The rules every page of the program lives by.
namespace WebProfile {

// Registers the program's own scheme for local pages. Call once, before the application object
// exists; the program and every test call this one function.
void RegisterScheme();

// Prepares the web engine as the program runs it; the program and every test call this one
// function. Call once, after the launcher has been forked and the application object exists
// (and so after the connection to the display), and before the first profile or view: hands
// web addresses to the launcher, sets the engine's switches, shuts the network off for this
// process and all it starts from then on. It leaves the profiles alone: asking for one starts
// the engine, which the main window does only after its first paint.
void PrepareEngine();

// Qt WebEngine cannot run sandboxed as root: for root only, the engine's sandbox is off.
// PrepareEngine does this; a bare program of the benchmarks calls it alone.
void TurnOffSandboxForRoot();

// Whether the engine reads a page's body on a thread of its own (Qt 6.8 and later), so that a big
// page is not laid out again after every piece the program's scheme hands over.
bool ReadsBodiesOffMainThread();

// Puts the gate and the scheme's handler on a profile and turns off what it does not need; the
// main window does this for the default profile before its view shows anything. A second call
// does nothing new.
void Configure(QWebEngineProfile *profile);

} // namespace WebProfile
