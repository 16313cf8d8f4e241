/*
 * Searches the view's page as the user types, presses Enter or clicks a button, and shows which
 * match is current. Find only starts a search; the page reports by signal to ShowResult, which
 * words the count and passes it to ShowCount for both the label and the screen reader. One event
 * filter serves two ends: on the view it keeps the bar in its corner, on the bar's controls it
 * handles the keys.
 */
#include "web/findbar.h"

#include <QAccessible>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWebEngineFindTextResult>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace {

const QString Help =
    QStringLiteral("Invio trova il successivo, Maiusc+Invio il precedente, Esc chiude");

} // namespace

// A child of the view's own parent where it has one: a screen reader sees only the page under
// the view, so a bar inside it would never be heard.
FindBar::FindBar(QWebEngineView *view)
    : QFrame(view->parentWidget() ? view->parentWidget() : view), m_view(view),
      m_caption(new QLabel(QStringLiteral("Trova:"), this)), m_text(new QLineEdit(this)),
      m_previous(new QPushButton(QStringLiteral("Precedente"), this)),
      m_next(new QPushButton(QStringLiteral("Successivo"), this)), m_count(new QLabel(this))
{
    setObjectName(QStringLiteral("barratrova"));
    setAccessibleName(QStringLiteral("Trova nella pagina"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    m_caption->setObjectName(QStringLiteral("lbltrova"));
    m_caption->setBuddy(m_text);
    m_text->setObjectName(QStringLiteral("txttrova"));
    m_text->setAccessibleName(QStringLiteral("Trova"));
    m_text->setAccessibleDescription(Help);
    m_previous->setObjectName(QStringLiteral("cmdprecedente"));
    m_previous->setAccessibleDescription(QStringLiteral("Va al risultato precedente"));
    m_next->setObjectName(QStringLiteral("cmdsuccessivo"));
    m_next->setAccessibleDescription(QStringLiteral("Va al risultato successivo"));
    m_count->setObjectName(QStringLiteral("lblconteggio"));
    m_count->setTextFormat(Qt::PlainText);
    for (QPushButton *button : {m_previous, m_next})
        button->setAutoDefault(false);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(6, 4, 6, 4);
    row->addWidget(m_caption);
    row->addWidget(m_text);
    row->addWidget(m_previous);
    row->addWidget(m_next);
    row->addWidget(m_count);

    // The lambdas fix the direction: connected directly, the bool that clicked carries would be
    // taken as Find's backward argument.
    connect(m_text, &QLineEdit::textEdited, this, [this] { Find(); });
    connect(m_previous, &QPushButton::clicked, this, [this] { Find(true); });
    connect(m_next, &QPushButton::clicked, this, [this] { Find(); });
    connect(view->page(), &QWebEnginePage::findTextFinished, this, &FindBar::ShowResult);
    // Key presses go to the focused control first, so each control that takes the keyboard is
    // filtered, not the bar itself.
    for (QWidget *control : {static_cast<QWidget *>(m_text), static_cast<QWidget *>(m_previous),
                             static_cast<QWidget *>(m_next)})
        control->installEventFilter(this);
    view->installEventFilter(this);
    hide();
}

void FindBar::Open()
{
    // The view's moves and resizes are ignored while the bar is hidden, so its place is worked out
    // anew at each opening.
    Place();
    show();
    raise();
    m_text->setFocus(Qt::ShortcutFocusReason);
    // Typing then replaces the former search text at once.
    m_text->selectAll();
}

void FindBar::Close()
{
    hide();
    m_view->findText(QString()); // no match stays marked
    ShowCount(QString());
    m_view->setFocus(Qt::OtherFocusReason);
}

void FindBar::Find(bool backward)
{
    // An emptied field clears the marks and the count instead of searching.
    if (m_text->text().isEmpty()) {
        m_view->findText(QString());
        ShowCount(QString());
        return;
    }
    m_view->findText(m_text->text(),
                     backward ? QWebEnginePage::FindBackward : QWebEnginePage::FindFlags());
}

void FindBar::ShowResult(const QWebEngineFindTextResult &result)
{
    // The result comes after Find has returned, and the field may have been emptied meanwhile; a
    // late count must not reappear then.
    if (m_text->text().isEmpty())
        ShowCount(QString());
    else if (result.numberOfMatches() == 0)
        ShowCount(QStringLiteral("Nessun risultato"));
    else
        ShowCount(
            QStringLiteral("%1 di %2").arg(result.activeMatch()).arg(result.numberOfMatches()));
}

// The count is told where the keyboard is: as the field's description, which a screen reader
// reads out when it changes on the focused control, and, where Qt has it, as an announcement.
void FindBar::ShowCount(const QString &count)
{
    // Repeated results with the same count stop here, so they are not announced again.
    if (count == m_count->text())
        return;
    m_count->setText(count);
    m_count->setAccessibleName(count);
    // With no count to tell, the field's description goes back to the key help.
    m_text->setAccessibleDescription(count.isEmpty() ? Help : count);
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    if (!count.isEmpty() && m_text->hasFocus()) {
        QAccessibleAnnouncementEvent announcement(m_count, count);
        QAccessible::updateAccessibility(&announcement);
    }
#endif
}

// At the view's top right corner, as wide as it needs, never wider than the view.
void FindBar::Place()
{
    const QSize size = sizeHint().boundedTo(m_view->size());
    // The bar's coordinates are its parent's: inside the view the corner is the origin, beside it
    // the view's own position. With a view 800 wide at x 10 and a bar 300 wide, the bar starts at
    // x 510.
    const QPoint corner = parentWidget() == m_view ? QPoint() : m_view->pos();
    setGeometry(corner.x() + m_view->width() - size.width(), corner.y(), size.width(),
                size.height());
}

bool FindBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view) {
        if ((event->type() == QEvent::Resize || event->type() == QEvent::Move) && isVisible())
            Place();
        // The view's events are only observed and must still reach it.
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    // Enter on the number pad carries the keypad modifier; without dropping it, that key would
    // fail the comparisons below.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    // Ctrl+F inside the bar brings the keyboard back to the text and selects it.
    if (key->key() == Qt::Key_F && modifiers == Qt::ControlModifier) {
        Open();
        return true;
    }
    if (key->key() == Qt::Key_Escape && modifiers == Qt::NoModifier) {
        Close();
        return true;
    }
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
        (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier)) {
        Find(modifiers == Qt::ShiftModifier);
        return true;
    }
    return false;
}
