#include "common/avvisi.h"

#include "toolkit/platform.h"

#include <QEvent>
#include <QMessageBox>
#include <QTimer>

namespace Avvisi {

namespace {

// A window manager may offer to minimise a box although its hints ask for no such button, and
// minimising a dialog hides the windows it stands over too: the box comes straight back, and
// the program with it.
class Avviso : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

protected:
    void changeEvent(QEvent *event) override
    {
        QMessageBox::changeEvent(event);
        if (event->type() == QEvent::WindowStateChange && isMinimized())
            QTimer::singleShot(0, this, &QWidget::showNormal);
    }
};

} // namespace

void MostraAvviso(const QString &testo, QWidget *parent)
{
    Avviso box(QMessageBox::Warning, QStringLiteral("Errore"), testo, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText); // the texts are shown as they are, never as markup
    box.exec();
    if (parent)
        Platform::TakeFocus(parent);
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
