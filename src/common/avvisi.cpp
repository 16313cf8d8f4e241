/*
 * Builds the texts of the program's warnings and shows a warning in a modal box. The text
 * functions only return strings, with run-time details set in where needed; displaying them is
 * left to the caller, through MostraAviso or otherwise. Each text carries its own bracketed
 * number, 1 to 6, which tells the messages apart.
 */
#include "common/avvisi.h"

#include "common/modalbox.h"

#include <QMessageBox>

namespace Avvisi {

void MostraAvviso(const QString &testo, QWidget *parent)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Errore"), testo, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText); // the texts are shown as they are, never as markup
    ModalBox::Exec(box, parent);
}

QString TipoNonAccettato()
{
    return QStringLiteral("Il Valore relativo al Tipo di ") +
           QStringLiteral("di file da aprire non corrisponde a ") +
           QStringLiteral("quelli accettati dalla finestra di ") +
           QStringLiteral("apertura dei files. [1] ");
}

// The number keeps its first character for the sign: a blank unless it is negative.
static QString NumeroConSegno(int numero)
{
    // 5 gives " 5", 0 gives " 0" and -5 gives "-5", so numbers with equally many digits take the
    // same width.
    return numero < 0 ? QString::number(numero) : QLatin1Char(' ') + QString::number(numero);
}

QString ErroreElencoTipi(int numero, const QString &descrizione)
{
    return QStringLiteral("Numero dell'Errore > ") + NumeroConSegno(numero) +
           QStringLiteral("\r\n") + QStringLiteral("Descrizione dell'Errore > ") + descrizione +
           QStringLiteral(". [2]");
}

QString UnitaErrata()
{
    return QStringLiteral("Unità errata ! [3]");
}

QString ComunicazioneFallita(const QString &com)
{
    // The rejected value stands between "> " and " <", so that an empty one or stray blanks at its
    // ends can be seen.
    return QStringLiteral("NON è stato possibile ") +
           QStringLiteral("aprire il File, in quanto la ") +
           QStringLiteral("comunicazione fra la finestra ") +
           QStringLiteral("chiamante e la finestra di Apertura/") +
           QStringLiteral("Salvataggio Files, è fallita [4]. ") +
           QStringLiteral("Valore errato comunicato > ") + com + QStringLiteral(" <");
}

QString NienteInserito()
{
    return QStringLiteral("Non è stato inserito niente. ") +
           QStringLiteral("Digitare o Cliccare su di un file [5].");
}

QString FileNonTrovato()
{
    return QStringLiteral("Attenzione non è stato trovato il file ") +
           QStringLiteral("html/htm. [6]");
}

} // namespace Avvisi
