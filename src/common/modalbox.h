#pragma once

class QDialog;
class QWidget;

// Every box the program shows, its own warnings and a page's dialogs alike, goes through here.
namespace ModalBox {

// Shows the box modally and returns exec()'s result. A window manager may offer to minimise a
// box although its hints ask for no such button, and minimising a dialog hides the windows it
// stands over too: the box comes straight back, and the program with it. Once it is closed the
// keyboard goes back to the window of `under` (see Platform::TakeFocus).
int Exec(QDialog &box, QWidget *under);

} // namespace ModalBox
