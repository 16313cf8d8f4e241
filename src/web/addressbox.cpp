#include "web/addressbox.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTextLayout>
#include <QtMath>
#include <QUrl>

namespace {

constexpr int AddressColumns = 72;  // the width of the address, in average characters
constexpr int MostAddressLines = 8; // shown at once; a longer address scrolls
constexpr QChar BreakHere(0x200B);  // a zero width space: a line may break there

// The address with a place to break after each of its separators, and before each escape: a
// line breaks inside a run of letters only where it has no such place.
QString Breakable(const QString &text)
{
    static const QString after = QStringLiteral("/?&=-.:@#;,+_~");
    QString shown;
    shown.reserve(text.size() * 3 / 2);
    for (const QChar c : text) {
        if (c == QLatin1Char('%'))
            shown += BreakHere;
        shown += c;
        if (after.contains(c))
            shown += BreakHere;
    }
    return shown;
}

// The lines the text takes at that width, broken as the address field breaks them.
int LineCount(const QString &text, const QFont &font, qreal width)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    int lines = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        ++lines;
    }
    layout.endLayout();
    return qMax(lines, 1);
}

// The address as the user would copy it: without the places to break.
class AddressText : public QPlainTextEdit
{
public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    QMimeData *createMimeDataFromSelection() const override
    {
        auto *data = new QMimeData;
        data->setText(textCursor().selectedText().remove(BreakHere));
        return data;
    }
};

} // namespace

AddressBox::AddressBox(const QUrl &url, QWidget *parent)
    : QDialog(parent), m_address(new AddressText(this)),
      m_yes(new QPushButton(QStringLiteral("Sì"), this)),
      m_no(new QPushButton(QStringLiteral("No"), this))
{
    setObjectName(QStringLiteral("domandaindirizzo"));
    setWindowTitle(QStringLiteral("Indirizzo esterno"));

    auto *icon = new QLabel(this);
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()
                        ->standardIcon(QStyle::SP_MessageBoxQuestion, nullptr, this)
                        .pixmap(iconSize, iconSize));
    icon->setAlignment(Qt::AlignTop);
    icon->setAccessibleName(QStringLiteral("Domanda"));

    auto *question = new QLabel(QStringLiteral("Aprire questo indirizzo nel browser?"), this);
    question->setObjectName(QStringLiteral("lbldomanda"));
    question->setTextFormat(Qt::PlainText);

    // The host as the browser will reach it, whatever the address puts before it.
    const QString site = QStringLiteral("Sito: ") + url.host();
    auto *host = new QLabel(Breakable(site), this);
    host->setObjectName(QStringLiteral("lblsito"));
    host->setTextFormat(Qt::PlainText);
    host->setWordWrap(true);
    host->setAccessibleName(site);

    // Every character of the address as the launcher hands it on, in plain text.
    const QString address = QString::fromLatin1(url.toEncoded());
    m_address->setObjectName(QStringLiteral("txtindirizzo"));
    m_address->setAccessibleName(QStringLiteral("Indirizzo"));
    m_address->setReadOnly(true);
    m_address->setTabChangesFocus(true);
    m_address->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_address->setPlainText(Breakable(address));
    SizeAddress(Breakable(address));
    host->setMaximumWidth(m_address->width());

    for (QPushButton *button : {m_yes, m_no}) {
        button->setObjectName(button == m_yes ? QStringLiteral("cmdsi") : QStringLiteral("cmdno"));
        button->setAutoDefault(false);
        button->setEnabled(false);
    }
    m_no->setDefault(true);
    connect(m_yes, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_no, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_yes);
    buttons->addWidget(m_no);
    auto *grid = new QGridLayout(this);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    grid->addWidget(icon, 0, 0, 3, 1);
    grid->addWidget(question, 0, 1);
    grid->addWidget(host, 1, 1);
    grid->addWidget(m_address, 2, 1);
    grid->addLayout(buttons, 3, 0, 1, 2);
    m_address->setFocus();

    installEventFilter(this);
    for (QWidget *child : findChildren<QWidget *>())
        child->installEventFilter(this);
    m_hold.setSingleShot(true);
    m_hold.setInterval(HoldMs);
    connect(&m_hold, &QTimer::timeout, this, &AddressBox::Release);
}

// As wide as a usual address, and no wider than the screen leaves room for; as many lines as
// the address takes, up to a few and fewer on a low screen.
void AddressBox::SizeAddress(const QString &shown)
{
    const QWidget *over = parentWidget() ? parentWidget() : this;
    const QScreen *screen = over->screen() ? over->screen() : QGuiApplication::primaryScreen();
    const QRect room = screen->availableGeometry();
    const QFontMetrics metrics(m_address->font());
    const int margin = qCeil(m_address->document()->documentMargin());
    const int frame = 2 * m_address->frameWidth() + 2 * margin;
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    // Room for the box's frame, margins and icon beside the address, and its other rows.
    const int besideAddress = frame + scrollBar + iconSize + 80;
    const int otherRows = 5 * metrics.lineSpacing() + m_yes->sizeHint().height() + 120;

    // A little slack for the text cursor, which the field keeps room for at a line's end.
    const int textWidth =
        qMax(qMin(metrics.averageCharWidth() * AddressColumns, room.width() - besideAddress),
             metrics.averageCharWidth() * 10);
    const int lines = LineCount(shown, m_address->font(), textWidth - 4);
    const int roomLines = qMax((room.height() - otherRows) / metrics.lineSpacing(), 2);
    const int shownLines = qMin(lines, qMin(MostAddressLines, roomLines));
    m_address->setFixedSize(textWidth + frame + (lines > shownLines ? scrollBar : 0),
                            shownLines * metrics.lineSpacing() + frame + 2);
    m_address->setVerticalScrollBarPolicy(lines > shownLines ? Qt::ScrollBarAlwaysOn
                                                             : Qt::ScrollBarAlwaysOff);
    m_address->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void AddressBox::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_yes->isEnabled())
        m_hold.start();
}

// The buttons take the user's input from now on; the keyboard stays where it is.
void AddressBox::Release()
{
    m_yes->setEnabled(true);
    m_no->setEnabled(true);
}

bool AddressBox::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        reject();
        return true;
    }
    // While the buttons are held, no key but Esc reaches anything in the box.
    return key != Qt::Key_Escape && !m_yes->isEnabled();
}
