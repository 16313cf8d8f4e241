#pragma once

#include <Qt>

// The dialogs' window: a thin fixed border and no title bar. Without the title hint the X11
// window manager draws the border alone; on Windows the fixed-size hint keeps the border thin
// instead of a resizing frame.
inline constexpr Qt::WindowFlags BordoFissoSenzaTitolo =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint;
