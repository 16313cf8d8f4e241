/*
 * Moves a caret through a page by keys, draws it as a thin widget over the view and tells the text
 * it lands on. A key goes from KeyPressed through MotionOf to Move, which runs Script in the page.
 * The answer arrives later and feeds Show for the mark and Tell for the words, or GiveBack when a
 * control of the page wants the key. NotePlace runs the same script with nothing to move, just to
 * set the mark. Since answers come late, their handlers check the shared m_alive before they touch
 * the reader, and m_on before they show anything.
 */
#include "web/caretreader.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <memory>

namespace {

// In pixels of the view; Show scales the caret's height with the zoom, but not this.
constexpr int MarkWidth = 2;

// Moves the caret (unless `alter` is empty) and answers where it stands: the text of the unit
// from there (the whole line for a line), its place in the view and the colour of its text. Run
// in the program's own world, which shares the page's selection but nothing of its scripts. The
// selection is put back as it was before the answer leaves. "page" when the page's focus is in a
// control that takes the arrow keys itself.
const QString Script = QStringLiteral(R"((function (alter, direction, granularity, unit) {
    const s = getSelection();
    const active = document.activeElement;
    if (alter && active && (active.isContentEditable ||
            active.matches('input, textarea, select, iframe, frame, object, embed, audio, video')))
        return 'page';
    if (!s.rangeCount || !s.focusNode) {
        s.collapse(document.body || document.documentElement, 0);
        s.modify('move', 'forward', 'character');
        s.modify('move', 'backward', 'character');
    }
    // Where a place shows: by the letter after it, which is on the line where a line break
    // leaves it, else by the place itself, else by the element at it.
    const rectAt = (node, offset) => {
        const at = document.createRange();
        at.setStart(node, offset);
        if (node.nodeType === Node.TEXT_NODE && offset < node.length) {
            at.setEnd(node, offset + 1);
            const letter = at.getClientRects()[0];
            if (letter)
                return new DOMRect(letter.left, letter.top, 0, letter.height);
            at.collapse(true);
        }
        const rect = at.getClientRects()[0];
        if (rect)
            return rect;
        const element = node.childNodes[offset] || node;
        return (element.nodeType === Node.ELEMENT_NODE ? element : element.parentElement)
            .getBoundingClientRect();
    };
    const box = () => rectAt(s.focusNode, s.focusOffset);
    // The first place of text that shows at x from the page's height y on, downward or upward,
    // beyond the line from `top` to `bottom` (in the page's heights too); scrolled to.
    // Left of a line's text (an indented list, say) the engine finds no text: looked for
    // rightward, by growing steps.
    const textAt = (x, y, down, top, bottom) => {
        const start = scrollY, end = down ? document.documentElement.scrollHeight : 0;
        const step = Math.max(2, (bottom - top) / 2);
        let budget = 20000;
        for (; budget > 0 && (down ? y < end : y > end); y += down ? step : -step) {
            if (y < scrollY || y >= scrollY + innerHeight)
                scrollTo({left: scrollX, top: y - innerHeight / 2, behavior: 'instant'});
            for (let across = x, gap = 16; across < innerWidth && budget > 0;
                 across += gap, gap *= 2, --budget) {
                const at = document.caretRangeFromPoint(across, y - scrollY);
                if (!at || at.startContainer.nodeType !== Node.TEXT_NODE)
                    continue;
                const rect = rectAt(at.startContainer, at.startOffset);
                if (down ? rect.top + scrollY >= bottom - 1 : rect.bottom + scrollY <= top + 1)
                    return at;
                break;
            }
        }
        scrollTo({left: scrollX, top: start, behavior: 'instant'});
        return null;
    };
    // Lines as they show, whatever the page's structure: the engine's own line steps stop at
    // the edge of many a block.
    let to = null;
    if (granularity === 'line') {
        const from = box();
        const x = globalThis.caretColumn ?? from.left + 1;
        globalThis.caretColumn = x;
        const down = direction === 'forward';
        to = textAt(x, (down ? from.bottom + 1 : from.top - 1) + scrollY, down,
                    from.top + scrollY, from.bottom + scrollY);
        if (!to)
            s.modify(alter, direction, 'lineboundary');
    } else if (granularity === 'page') {
        const from = box();
        const y = scrollY;
        scrollBy({top: (direction === 'forward' ? 0.9 : -0.9) * innerHeight, behavior: 'instant'});
        to = scrollY !== y && textAt(from.left + 1, from.top + scrollY, true, -Infinity, -Infinity);
        if (!to)
            s.modify(alter, direction, 'documentboundary');
    } else if (alter) {
        s.modify(alter, direction, granularity);
    }
    if (granularity !== 'line')
        delete globalThis.caretColumn;
    if (to && alter === 'move')
        s.collapse(to.startContainer, to.startOffset);
    else if (to)
        s.extend(to.startContainer, to.startOffset);
    const at = [s.anchorNode, s.anchorOffset, s.focusNode, s.focusOffset];
    let text = '';
    if (unit) {
        s.collapse(at[2], at[3]);
        if (unit === 'line') {
            s.modify('move', 'backward', 'lineboundary');
            s.modify('extend', 'forward', 'lineboundary');
        } else {
            s.modify('extend', 'forward', unit);
        }
        text = s.toString();
        s.setBaseAndExtent(at[0], at[1], at[2], at[3]);
    }
    let rect = box();
    const by = (low, high, size) => low < 0 ? low : high > size ? Math.min(high - size, low) : 0;
    const dx = by(rect.left, rect.right, innerWidth), dy = by(rect.top, rect.bottom, innerHeight);
    if (alter && (dx || dy)) {
        scrollBy({left: dx, top: dy, behavior: 'instant'});
        rect = box();
    }
    const element = at[2].nodeType === Node.ELEMENT_NODE ? at[2] : at[2].parentElement;
    const link = element && element.closest('a[href], area[href]');
    if (alter && link && active !== link)
        link.focus({preventScroll: true});
    else if (alter && !link && active && active.matches('a[href], area[href]'))
        active.blur();
    const colour = element ? getComputedStyle(element).color : '';
    return [text, rect.left, rect.top, rect.height, colour];
})('%1', '%2', '%3', '%4'))");

// These strings go into Script as they are, so they must be words that its branches or the
// engine's Selection.modify know. "page" is the script's own: modify has no such step.
struct Motion
{
    QString direction;
    QString granularity;
    QString unit; // what is told where the caret stops
};

// How a key moves the caret; an empty direction for a key that moves no caret.
Motion MotionOf(int key, Qt::KeyboardModifiers modifiers)
{
    const bool plain = modifiers == Qt::NoModifier;
    const bool ctrl = modifiers == Qt::ControlModifier;
    const QString line = QStringLiteral("line");
    const QString forward = QStringLiteral("forward");
    const QString backward = QStringLiteral("backward");
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        // With Ctrl or Alt held these keys fall through to the empty Motion, and KeyPressed leaves
        // them alone.
        if (plain)
            return {key == Qt::Key_Down ? forward : backward, line, line};
        break;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        if (plain)
            return {key == Qt::Key_PageDown ? forward : backward, QStringLiteral("page"), line};
        break;
    case Qt::Key_Home:
    case Qt::Key_End:
        // Ctrl+End gives forward, "documentboundary", "line": the caret goes to the end of the
        // page, and the whole line there is told.
        if (plain || ctrl)
            return {key == Qt::Key_End ? forward : backward,
                    ctrl ? QStringLiteral("documentboundary") : QStringLiteral("lineboundary"),
                    line};
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
        // The step and the text told are the same unit: Ctrl+Right moves by a word, then tells the
        // word from the new place on. Alt+Left is neither plain nor Ctrl, so it moves no caret.
        if (plain || ctrl) {
            const QString unit = ctrl ? QStringLiteral("word") : QStringLiteral("character");
            return {key == Qt::Key_Right ? forward : backward, unit, unit};
        }
        break;
    default:
        break;
    }
    return {};
}

// "rgb(r, g, b)" or "rgba(r, g, b, a)", as a computed style gives a colour.
QColor ColourOf(const QString &css)
{
    // The pattern is tied only at its start, so an alpha is ignored: "rgba(255, 0, 0, 0.5)" gives
    // opaque red. Any other notation, or the empty string the script sends when it has no element,
    // gives black.
    const QRegularExpressionMatch parts =
        QRegularExpression(QStringLiteral("^rgba?\\((\\d+), (\\d+), (\\d+)")).match(css);
    if (!parts.hasMatch())
        return Qt::black;
    return QColor(parts.captured(1).toInt(), parts.captured(2).toInt(), parts.captured(3).toInt());
}

} // namespace

// The view is the parent of both the reader and the mark, so both go with it at the latest.
CaretReader::CaretReader(QWebEngineView *view)
    : QObject(view), m_view(view), m_mark(new QWidget(view)), m_on(QAccessible::isActive())
{
    // An assistive technology may start after the program; accessibilityActiveChanged then turns
    // the reader on.
    QAccessible::installActivationObserver(this);
    m_mark->setObjectName(QStringLiteral("cursorepagina"));
    // The mark lies over the page, so clicks must go through it to the text beneath, and it must
    // never take the focus from the page.
    m_mark->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_mark->setFocusPolicy(Qt::NoFocus);
    m_mark->setAutoFillBackground(true);
    m_mark->hide();
}

// The page answers the questions still open as it goes, which can be after the reader and the
// view's own parts are gone.
CaretReader::~CaretReader()
{
    // Qt keeps a bare pointer to the observer, so it has to be taken out before the object is
    // gone.
    QAccessible::removeActivationObserver(this);
    *m_alive = false;
}

void CaretReader::accessibilityActiveChanged(bool active)
{
    // Once the user has pressed the switch, their choice stands, even if an assistive technology
    // starts later. One that stops does not turn the reader off.
    if (!active || m_on || m_switched)
        return;
    m_on = true;
    NotePlace();
}

void CaretReader::Toggle()
{
    m_switched = true;
    m_on = !m_on;
    // Told before the page is asked, so the new state is announced even when no page can answer.
    Tell(m_on ? QStringLiteral("Lettura con il cursore attiva")
              : QStringLiteral("Lettura con il cursore disattivata"));
    // Switching on needs the caret's place from the page; switching off hides the mark at once,
    // and an answer still under way finds m_on false.
    if (m_on)
        PageShown();
    else
        m_mark->hide();
}

bool CaretReader::KeyPressed(const QKeyEvent &key)
{
    // While GiveBack sends a key again it must not be taken a second time, or it would go round
    // without end.
    if (!m_on || m_givingBack)
        return false;
    // Arrows of the numeric pad carry an extra modifier, dropped here so that they count as plain
    // ones.
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    // Shift is kept from MotionOf and only chooses between moving and selecting: Ctrl+Shift+Right
    // becomes "extend", forward, by "word".
    const Motion motion = MotionOf(key.key(), modifiers & ~Qt::ShiftModifier);
    // The focus proxy is the widget inside the view that takes its keys. When it accepts text
    // input, the user is typing in the page, and the arrows belong to that field.
    QWidget *input = m_view->focusProxy();
    if (motion.direction.isEmpty() || !m_page || !input ||
        input->inputMethodQuery(Qt::ImEnabled).toBool())
        return false;
    Move(modifiers & Qt::ShiftModifier ? QStringLiteral("extend") : QStringLiteral("move"),
         motion.direction, motion.granularity, motion.unit, key);
    // The key is claimed before the page has answered; if the page turns out to want it, GiveBack
    // delivers it afterwards.
    return true;
}

void CaretReader::PageShown()
{
    if (m_on)
        NotePlace();
}

void CaretReader::NotePlace()
{
    if (!m_on || !m_page)
        return;
    // Four empty arguments: no step, no scrolling, no change of focus and no text, only the place
    // and colour. A page without a selection gets its caret at the start. The column remembered
    // for steps by line is forgotten.
    m_page->runJavaScript(Script.arg(QString(), QString(), QString(), QString()),
                          QWebEngineScript::ApplicationWorld,
                          [this, alive = m_alive](const QVariant &answer) {
                              // A failed script gives an empty list, for which Show hides the
                              // mark.
                              if (*alive && m_on)
                                  Show(answer.toList());
                          });
}

// Hides the mark but leaves m_on as it is, so PageShown can bring the mark back on the next page.
void CaretReader::PageLeft()
{
    m_mark->hide();
}

void CaretReader::Move(const QString &alter, const QString &direction, const QString &granularity,
                       const QString &unit, const QKeyEvent &key)
{
    // The caller's event will not outlive the call, while the answer comes later, so the handler
    // holds its own copy. It is shared because a std::function must be copyable.
    std::shared_ptr<QKeyEvent> copy(key.clone());
    m_page->runJavaScript(
        Script.arg(alter, direction, granularity, unit), QWebEngineScript::ApplicationWorld,
        [this, copy, alive = m_alive](const QVariant &answer) {
            if (!*alive)
                return;
            // The script gives this word before it moves anything, so the key can still go to the
            // control as if it had never been taken.
            if (answer.toString() == QLatin1String("page")) {
                GiveBack(*copy);
                return;
            }
            const QVariantList place = answer.toList();
            // The reader may have been switched off while the page was working. A good answer has
            // five parts: text, left, top, height and colour.
            if (!m_on || place.size() != 5)
                return;
            Show(place);
            const QString told = place[0].toString();
            const QString text = told.simplified();
            // Blank text would leave nothing to read out, so "spazio" is told in its place. Text
            // that was empty from the start, as at the end of a page, stays empty, and Tell says
            // nothing.
            Tell(text.isEmpty() && !told.isEmpty() ? QStringLiteral("spazio") : text);
        });
}

// At the caret's place in the view, as tall as its line, in the colour of its text.
void CaretReader::Show(const QVariantList &place)
{
    if (place.size() != 5) {
        m_mark->hide();
        return;
    }
    // The script measures in the page's own pixels, the mark is placed in the view's. At a zoom of
    // 1.5, left 100, top 40 and height 18 become 150, 60 and 27. A height of zero still gives one
    // pixel.
    const qreal zoom = m_view->zoomFactor();
    const QRect at(qRound(place[1].toDouble() * zoom), qRound(place[2].toDouble() * zoom),
                   MarkWidth, qMax(1, qRound(place[3].toDouble() * zoom)));
    // NotePlace never scrolls, so the caret may stand outside what the view shows.
    if (!m_view->rect().intersects(at)) {
        m_mark->hide();
        return;
    }
    QPalette palette = m_mark->palette();
    // The mark paints nothing itself: its automatic background fill, set in the constructor, uses
    // this colour.
    palette.setColor(QPalette::Window, ColourOf(place[4].toString()));
    m_mark->setPalette(palette);
    m_mark->setGeometry(at);
    m_mark->raise();
    m_mark->show();
}

void CaretReader::Tell(const QString &text)
{
    QWidget *input = m_view->focusProxy();
    if (text.isEmpty() || !input)
        return;
    // Told again even when it is the text told last: two lines may read alike.
    input->setAccessibleDescription(QString());
    // The description goes on the widget that has the keyboard focus, the one a screen reader
    // follows.
    input->setAccessibleDescription(text);
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    // Announcement events exist from Qt 6.8 on; with an older Qt the description alone carries the
    // text.
    QAccessibleAnnouncementEvent announcement(m_view, text);
    QAccessible::updateAccessibility(&announcement);
#endif
}

// The page's own control has the key, as if the caret were off.
void CaretReader::GiveBack(const QKeyEvent &key)
{
    QWidget *input = m_view->focusProxy();
    if (!input)
        return;
    std::unique_ptr<QKeyEvent> again(key.clone());
    // sendEvent returns only after the key is handled, so the flag covers this one key and no
    // later one.
    m_givingBack = true;
    QApplication::sendEvent(input, again.get());
    m_givingBack = false;
}
