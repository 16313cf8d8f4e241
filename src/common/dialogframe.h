#pragma once

#include <Qt>

class QWidget;

// The dialogs' window: a thin fixed border and no title bar. Without the title hint the X11
// window manager draws no title; on Windows the fixed-size hint keeps the border thin
// instead of a resizing frame.
inline constexpr Qt::WindowFlags ThinBorderNoTitle =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint;

// Gives a dialog its thin border and puts it in the middle of the screen, border included.
// Call once the dialog has its fixed size.
void SetBorderAndCentre(QWidget *dialog);
