#pragma once

class QWidget;

// A frame in the highlight colour around a control while it holds the keyboard focus, for the
// controls whose style shows none of their own: lists and multi-line text boxes.
namespace FocusFrame {

void Add(QWidget *control);

} // namespace FocusFrame
