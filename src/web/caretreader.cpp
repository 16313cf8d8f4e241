#include "web/caretreader.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

namespace {

// The engine takes the key and the question on different ways: a question that finds the caret
// where it was asks again a little later, a few times, before it tells the text there.
constexpr int Attempts = 8;
constexpr int AttemptInterval = 25;

// Where the caret stands and the text of the unit from there. Run in the program's own world,
// which shares the page's selection but nothing of its scripts; the selection is put back as it
// was before the answer leaves. A link the caret is in takes the focus, so that the screen
// reader names it and Enter follows it, as the user's own key.
const QString Question = QStringLiteral(R"((function (unit) {
    const s = getSelection();
    if (!s.rangeCount || !s.focusNode)
        return null;
    const at = [s.anchorNode, s.anchorOffset, s.focusNode, s.focusOffset];
    let place = ':' + s.focusOffset;
    for (let n = s.focusNode; n.parentNode; n = n.parentNode)
        place = Array.prototype.indexOf.call(n.parentNode.childNodes, n) + '/' + place;
    s.collapse(at[2], at[3]);
    if (unit === 'line') {
        s.modify('move', 'backward', 'lineboundary');
        s.modify('extend', 'forward', 'lineboundary');
    } else {
        s.modify('extend', 'forward', unit);
    }
    const text = s.toString();
    s.setBaseAndExtent(at[0], at[1], at[2], at[3]);
    const element = at[2].nodeType === Node.ELEMENT_NODE ? at[2] : at[2].parentElement;
    const link = element && element.closest('a[href], area[href]');
    if (link && document.activeElement !== link)
        link.focus({preventScroll: true});
    return [place, text];
})('%1'))");

// The unit a caret key moves by, empty for a key that moves no caret.
QString UnitOf(const QKeyEvent &key)
{
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    const bool plain = modifiers == Qt::NoModifier;
    const bool ctrl = modifiers == Qt::ControlModifier;
    switch (key.key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return plain ? QStringLiteral("line") : QString();
    case Qt::Key_Home:
    case Qt::Key_End:
        return plain || ctrl ? QStringLiteral("line") : QString();
    case Qt::Key_Left:
    case Qt::Key_Right:
        return plain ? QStringLiteral("character") : ctrl ? QStringLiteral("word") : QString();
    default:
        return QString();
    }
}

} // namespace

CaretReader::CaretReader(QWebEngineView *view) : QObject(view), m_view(view) {}

// The page answers the questions still open as it goes, which can be after the reader and the
// view's own parts are gone.
CaretReader::~CaretReader()
{
    *m_alive = false;
}

void CaretReader::KeyPressed(const QKeyEvent &key)
{
    const QString unit = UnitOf(key);
    QWidget *input = m_view->focusProxy();
    if (unit.isEmpty() || !input || input->inputMethodQuery(Qt::ImEnabled).toBool())
        return;
    Ask(unit, ++m_question, Attempts);
}

// The caret starts at the page's first letter, where a screen reader starts to read, unless the
// page put it elsewhere.
void CaretReader::PageShown()
{
    m_view->page()->runJavaScript(
        QStringLiteral("(s => s.rangeCount || (s.collapse(document.body || "
                       "document.documentElement, 0), s.modify('move', 'forward', 'character'),"
                       " s.modify('move', 'backward', 'character')))(getSelection())"),
        QWebEngineScript::ApplicationWorld);
    NotePlace();
}

// Notes where the caret stands, telling nothing: after a page is shown, a click, the keyboard
// back in the page, so that the next key's question knows the caret's place before the key.
void CaretReader::NotePlace()
{
    m_view->page()->runJavaScript(Question.arg(QStringLiteral("character")),
                                  QWebEngineScript::ApplicationWorld,
                                  [this, alive = m_alive](const QVariant &answer) {
                                      const QStringList found = answer.toStringList();
                                      if (*alive && found.size() == 2)
                                          m_lastPlace = found[0];
                                  });
}

void CaretReader::Ask(const QString &unit, int question, int attempts)
{
    m_view->page()->runJavaScript(
        Question.arg(unit), QWebEngineScript::ApplicationWorld,
        [this, unit, question, attempts, alive = m_alive](const QVariant &answer) {
            if (!*alive || question != m_question)
                return;
            const QStringList found = answer.toStringList();
            if (found.size() != 2)
                return;
            if (found[0] == m_lastPlace && attempts > 1) {
                QTimer::singleShot(AttemptInterval, this, [this, unit, question, attempts] {
                    if (question == m_question)
                        Ask(unit, question, attempts - 1);
                });
                return;
            }
            m_lastPlace = found[0];
            const QString text = found[1].simplified();
            Tell(text.isEmpty() && !found[1].isEmpty() ? QStringLiteral("spazio") : text);
        });
}

void CaretReader::Tell(const QString &text)
{
    QWidget *input = m_view->focusProxy();
    if (text.isEmpty() || !input)
        return;
    // Told again even when it is the text told last: two lines may read alike.
    input->setAccessibleDescription(QString());
    input->setAccessibleDescription(text);
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QAccessibleAnnouncementEvent announcement(m_view, text);
    QAccessible::updateAccessibility(&announcement);
#endif
}
