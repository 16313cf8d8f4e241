#pragma once

#include <Qt>

class QWidget;

// The dialogs' window: a thin fixed border and no title bar. Without the title hint the X11
// window manager draws no title; the border is Platform::SetThinBorder's.
inline constexpr Qt::WindowFlags ThinBorderNoTitle = Qt::Dialog | Qt::CustomizeWindowHint;

// Gives a dialog its thin border and puts it in the middle of the screen, border included; where
// the screen cannot hold it at its size, it takes the room there is and its controls scroll.
// Call once the dialog has its fixed size and its controls.
void PlaceDialog(QWidget *dialog);
