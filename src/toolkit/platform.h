#pragma once

#include <QtGlobal>

class QWidget;

// What depends on the platform, in one place.
namespace Platform {

// Sets the engine's switches in its environment: its sandbox off for root only (Qt WebEngine
// cannot run sandboxed as root), and the features that would pass its request interceptor or
// only ever reach for the network off. Call before the engine starts.
void PrepareWebEngine();

// Ends the process of that id at once (a renderer stuck in a script).
void EndProcess(qint64 pid);

// Keeps a top-level window out of the task bar where the platform allows it: on X11 through
// the window manager's skip-taskbar state; elsewhere Qt offers no way that keeps the window's
// kind, so it stays in the task bar.
// Call on the window's show event and whenever it gets a new native window.
void KeepOutOfTaskbar(QWidget *window);

} // namespace Platform
