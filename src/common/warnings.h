#pragma once

#include <QString>

class QWidget;

// The warning box and every warning text of the program, each ending in its code.
namespace Warnings {

// A modal box with the exclamation icon, the title "Errore" and an OK button only.
void Show(const QString &text, QWidget *parent = nullptr);

QString TypeNotAccepted();                                     // [1]
QString TypeListError(int number, const QString &description); // [2]
QString WrongDrive();                                          // [3]
QString CommunicationFailed(const QString &com);               // [4]
QString NothingEntered();                                      // [5]
QString FileNotFound();                                        // [6]

} // namespace Warnings
