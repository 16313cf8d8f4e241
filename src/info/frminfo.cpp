#include "info/frminfo.h"

#include "common/dialogframe.h"
#include "common/focusframe.h"
#include "common/fonts.h"
#include "common/twips.h"

#include <QApplication>
#include <QFile>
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

const char HardwareNote[] =
    "Questo Programma è stato testato su un computer IBM compatibile, con microprocessore "
    "Pentium I a 200 Mh, 32 MB di memoria Ram, e su computer con CPU Pentium 4 a 200 Ghz con "
    "256 Mb di ram.";

// A child takes over every font attribute its parent sets and it does not: naming each one
// keeps the frame's bold font away.
QFont DefaultFont()
{
    const QFont standard = QApplication::font();
    QFont font(standard);
    font.setFamilies(standard.families());
    font.setStyleHint(standard.styleHint());
    font.setPointSizeF(standard.pointSizeF());
    font.setWeight(standard.weight());
    font.setItalic(standard.italic());
    return font;
}
} // namespace

FrmInfo::FrmInfo(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmInfo"));
    setWindowFlags(ThinBorderNoTitle);
    setWindowTitle(QString());
    setFixedSize(InfoArea);
    CreateFrameInfo();
    CreateCommandEsci();
    PlaceDialog(this);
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

    m_lblinfo = new QLabel(QString::fromUtf8(HardwareNote), m_frameinfo);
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

// The agreement is kept once, in the sources' LICENSE, which the build puts into the program:
// each of its paragraphs, wrapped there, is one line here.
QString FrmInfo::AgreementText()
{
    QFile licence(QStringLiteral(":/agreement/LICENSE"));
    if (!licence.open(QIODevice::ReadOnly))
        return QString();
    QStringList lines =
        QString::fromUtf8(licence.readAll()).trimmed().split(QStringLiteral("\n\n"));
    for (QString &line : lines)
        line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return lines.join(QStringLiteral("\r\n"));
}
