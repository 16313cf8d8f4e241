#pragma once

#include <QtGlobal>

class QWidget;

// What depends on the platform, in one place.
namespace Platform {

// Keeps a top-level window out of the task bar where the platform allows it: on X11 through
// the window manager's skip-taskbar state; elsewhere Qt offers no way that keeps the window's
// kind, so it stays in the task bar.
// Call on the window's show event and whenever it gets a new native window.
void KeepOutOfTaskbar(QWidget *window);

// Asks for the keyboard focus for the window. On X11 a window manager may not give it to a
// window kept out of the task bar, neither when it appears nor when a window over it closes:
// Qt asks the window manager (_NET_ACTIVE_WINDOW) when there is one, else sets the X input
// focus itself. Call when the window is shown and after every modal window over it closes.
void TakeFocus(QWidget *window);

// Gives a top-level window a thin fixed border and no title bar; returns the width of that
// border in device pixels on each side of the client area. On X11 the window manager is asked for its
// border alone (_MOTIF_WM_HINTS), and the X server draws a border of the same width where no
// window manager frames the window; elsewhere the window flags give the border, and its width
// is the one the platform reports. Call before the window is first shown.
int SetThinBorder(QWidget *window);

} // namespace Platform
