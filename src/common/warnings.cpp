/*
 * Builds the warning texts and shows them in a modal box. The text functions only return strings
 * and touch no shared state; a caller picks one and hands it to Show, which blocks until the user
 * closes the box.
 */
#include "common/warnings.h"

#include "common/modalbox.h"

#include <QMessageBox>

namespace Warnings {

void Show(const QString &text, QWidget *parent)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Errore"), text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText); // the texts are shown as they are, never as markup
    // The box can live on the stack because this returns only after it is closed; the result is
    // dropped, as OK is the sole button.
    ModalBox::Exec(box, parent);
}

QString TypeNotAccepted()
{
    return QStringLiteral("Il Valore relativo al Tipo di ") +
           QStringLiteral("di file da aprire non corrisponde a ") +
           QStringLiteral("quelli accettati dalla finestra di ") +
           QStringLiteral("apertura dei files. [1] ");
}

namespace {

// The number keeps its first character for the sign: a blank unless it is negative.
QString SignedNumber(int number)
{
    return number < 0 ? QString::number(number) : QLatin1Char(' ') + QString::number(number);
}

} // namespace

QString TypeListError(int number, const QString &description)
{
    // The label already ends in a blank, so 13 appears after two blanks and -13 after one.
    return QStringLiteral("Numero dell'Errore > ") + SignedNumber(number) + QStringLiteral("\r\n") +
           QStringLiteral("Descrizione dell'Errore > ") + description + QStringLiteral(". [2]");
}

QString WrongDrive()
{
    return QStringLiteral("Unità errata ! [3]");
}

QString CommunicationFailed(const QString &com)
{
    // The value goes last, after the code, between "> " and " <", so an empty one still shows, as
    // two blanks between the marks.
    return QStringLiteral("NON è stato possibile ") +
           QStringLiteral("aprire il File, in quanto la ") +
           QStringLiteral("comunicazione fra la finestra ") +
           QStringLiteral("chiamante e la finestra di Apertura/") +
           QStringLiteral("Salvataggio Files, è fallita [4]. ") +
           QStringLiteral("Valore errato comunicato > ") + com + QStringLiteral(" <");
}

QString NothingEntered()
{
    return QStringLiteral("Non è stato inserito niente. ") +
           QStringLiteral("Digitare o Cliccare su di un file [5].");
}

QString FileNotFound()
{
    return QStringLiteral("Attenzione non è stato trovato il file ") +
           QStringLiteral("html/htm. [6]");
}

} // namespace Warnings
