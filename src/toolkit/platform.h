#pragma once

class QWidget;

// What depends on the platform, in one place.
namespace Platform {

// Qt WebEngine cannot run sandboxed as root: turn its sandbox off for root only.
// Call before the engine starts.
void PrepareWebEngine();

// Keeps a top-level window out of the task bar where the platform allows it: on X11 through
// the window manager's skip-taskbar state; elsewhere Qt offers no way that keeps the window's
// kind, so it stays in the task bar.
// Call on the window's show event and whenever it gets a new native window.
void KeepOutOfTaskbar(QWidget *window);

} // namespace Platform
