#pragma once

class QWidget;

// What depends on the platform, in one place.
namespace Platform {

// Qt WebEngine cannot run sandboxed as root: turn its sandbox off for root only.
// Call before the engine starts.
void PrepareWebEngine();

// Keeps a top-level window out of the task bar where the platform allows it.
// Call from the window's show event.
void KeepOutOfTaskbar(QWidget *window);

} // namespace Platform
