#include "info/frminfo.h"

#include "common/dialogframe.h"
#include "common/focusframe.h"
#include "common/fonts.h"
#include "common/twips.h"

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {
constexpr QSize InfoArea = Twips::Size(7305, 3675);
constexpr QRect FrameInfoPlace = Twips::Rect(120, 0, 7095, 3015);
constexpr QRect TxtAboutPlace = Twips::Rect(120, 960, 6855, 1935);
constexpr QRect LblInfoPlace = Twips::Rect(120, 240, 6855, 615);
constexpr QRect CommandEsciPlace = Twips::Rect(6480, 3120, 615, 375);

const char NotaHardware[] =
    "Questo Programma è stato testato su un computer IBM compatibile, con microprocessore "
    "Pentium I a 200 Mh, 32 MB di memoria Ram, e su computer con CPU Pentium 4 a 200 Ghz con "
    "256 Mb di ram.";

// A child takes over every font attribute its parent sets and it does not: naming each one
// keeps the frame's bold font away.
QFont DefaultFont()
{
    const QFont predefinito = QApplication::font();
    QFont font(predefinito);
    font.setFamilies(predefinito.families());
    font.setStyleHint(predefinito.styleHint());
    font.setPointSizeF(predefinito.pointSizeF());
    font.setWeight(predefinito.weight());
    font.setItalic(predefinito.italic());
    return font;
}
} // namespace

FrmInfo::FrmInfo(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmInfo"));
    setWindowFlags(ThinBorderNoTitle);
    setWindowTitle(QString());
    setFixedSize(InfoArea);
    SetBorderAndCentre(this);
    CreateFrameInfo();
    CreateCommandEsci();
    SetAccessibility();
    Load();
}

// What a screen reader says of the window and of the controls that have no caption of their own.
void FrmInfo::SetAccessibility()
{
    setAccessibleName(QStringLiteral("Informazioni su Lindavo"));
    m_frameinfo->setAccessibleName(QStringLiteral("Informazioni"));
    m_txtabout->setAccessibleName(QStringLiteral("Contratto d'uso del Software"));
    m_txtabout->setAccessibleDescription(
        QStringLiteral("Il contratto d'uso da leggere prima di usare il programma"));
    m_commandesci->setAccessibleDescription(QStringLiteral("Chiude la finestra"));
    FocusFrame::Add(m_txtabout);
}

void FrmInfo::CreateFrameInfo()
{
    m_frameinfo = new QGroupBox(this);
    m_frameinfo->setObjectName(QStringLiteral("FrameInfo"));
    m_frameinfo->setFont(BoldFont());
    m_frameinfo->setGeometry(FrameInfoPlace);

    m_txtabout = new QPlainTextEdit(m_frameinfo);
    m_txtabout->setObjectName(QStringLiteral("TxtAbout"));
    m_txtabout->setFont(DefaultFont());
    m_txtabout->setGeometry(TxtAboutPlace);
    m_txtabout->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_txtabout->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_txtabout->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_txtabout->setTabChangesFocus(true);

    m_lblinfo = new QLabel(QString::fromUtf8(NotaHardware), m_frameinfo);
    m_lblinfo->setObjectName(QStringLiteral("LblInfo"));
    m_lblinfo->setFont(BoldFont());
    m_lblinfo->setGeometry(LblInfoPlace);
    m_lblinfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_lblinfo->setWordWrap(true);
}

// Neither default nor cancel: Enter and Esc leave the window open.
void FrmInfo::CreateCommandEsci()
{
    m_commandesci = new QPushButton(QStringLiteral("&Esci"), this);
    m_commandesci->setObjectName(QStringLiteral("CommandEsci"));
    m_commandesci->setGeometry(CommandEsciPlace);
    m_commandesci->setAutoDefault(false);
    connect(m_commandesci, &QPushButton::clicked, this, &FrmInfo::CommandEsci_Click);

    setTabOrder(m_frameinfo, m_txtabout);
    setTabOrder(m_txtabout, m_lblinfo);
    setTabOrder(m_lblinfo, m_commandesci);
    m_txtabout->setFocus();
}

void FrmInfo::Load()
{
    contratto();
}

void FrmInfo::contratto()
{
    m_txtabout->setPlainText(AgreementText());
}

void FrmInfo::CommandEsci_Click()
{
    close();
}

// QDialog rejects on Esc; this window has no cancel button, so Esc does nothing.
void FrmInfo::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

QStringList FrmInfo::AgreementPieces()
{
    // clang-format off
    return {
        QStringLiteral("Contratto d'uso del Software."), // 1
        QStringLiteral("Prima di usare il software > Lindavo 1.0 < leggere attentamente il presente"), // 2
        QStringLiteral(" accordo (o contratto)!"), // 3
        QStringLiteral("Il software viene concesso alle"), // 4
        QStringLiteral(" condizioni che seguono:"), // 5
        QStringLiteral("Chiunque utilizzi uno o più dischetti "), // 6
        QStringLiteral("o un CD-ROM contenenti il programma, lo scarichi dalla rete Internet oppure "), // 7
        QStringLiteral("da qualsiasi altra rete, o lo riproduca partendo da un suo listato stampato "), // 8
        QStringLiteral("o in altro modo, accetta implicitamente i termini del presente contratto."), // 9
        QStringLiteral("Il presente contratto vale a tempo indeterminato e si applica al programma, alla sua documentazione e a ogni file distribuito insieme ad esso. "), // 10
        QStringLiteral("Il software è protetto dalle leggi sul diritto d'autore; l'utente può farne copie e distribuirle liberamente, "), // 11
        QStringLiteral("purché ciascuna copia sia completa, accompagnata dal presente contratto e ceduta senza ricavarne alcun compenso. "), // 12
        QStringLiteral("Il programma viene concesso esclusivamente in uso e, pertanto, in nessun caso e in "), // 13
        QStringLiteral("nessuna sua versione esso è venduto; la proprietà morale del software rimane del programmatore."), // 14
        QStringLiteral("Il programma si può usare su ogni computer IBM compatibile con sistema operativo "), // 15
        QStringLiteral("Windows 95 o successivo, senza limiti di tempo né di numero di copie installate."), // 16
        QStringLiteral("L'utente usa il software a proprio rischio e sotto la propria esclusiva responsabilità, e spetta a lui verificarne l'idoneità all'uso che intende farne. "), // 17
        QStringLiteral("In nessun caso il programmatore è responsabile del funzionamento del programma, che sia modificato o meno, in alcuna delle sue parti. "), // 18
        QStringLiteral("Il programmatore non è responsabile di eventuali virus informatici presenti nel programma o nei file distribuiti insieme ad esso. "), // 19
        QStringLiteral("Le informazioni e il materiale forniti insieme al software"), // 20
        QStringLiteral(" vengono messi a disposizione per l'uso così come sono, senza alcuna garanzia di qualsiasi tipo, espressa o implicita, circa la loro esattezza, completezza e adeguatezza a uno scopo particolare, né circa i risultati che si possono ottenere dal loro utilizzo; il programmatore non può quindi in alcun modo essere "), // 21
        QStringLiteral("fatto oggetto di reclami, contestazioni o richieste di risarcimento per errori, omissioni o altre inesattezze di qualsiasi natura, presenti nel software, nelle informazioni fornite o nei risultati con essi ottenuti."), // 22
        QStringLiteral("Il programmatore, inoltre, non è responsabile di alcun danno che derivi dall'uso del materiale e delle informazioni, applicati o meno ad altro software."), // 23
    };
    // clang-format on
}

QString FrmInfo::AgreementText()
{
    const QStringList pezzi = AgreementPieces();
    const auto pezzo = [&pezzi](int numero) { return pezzi.at(numero - 1); };
    const QString aCapo = QStringLiteral("\r\n");
    // One line of the agreement per source line.
    // clang-format off
    return pezzo(1) + aCapo +
           pezzo(2) + pezzo(3) + aCapo +
           pezzo(4) + pezzo(5) + aCapo +
           pezzo(6) + pezzo(7) + pezzo(8) + pezzo(9) + aCapo +
           pezzo(10) + pezzo(11) + pezzo(12) + pezzo(13) + pezzo(14) + aCapo +
           pezzo(15) + pezzo(16) + aCapo +
           pezzo(17) + pezzo(18) + pezzo(19) + pezzo(20) + pezzo(21) + pezzo(22) + aCapo +
           pezzo(23);
    // clang-format on
}
