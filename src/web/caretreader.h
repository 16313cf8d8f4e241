#pragma once

#include <QAccessible>
#include <QObject>
#include <QString>

#include <memory>

class QKeyEvent;
class QWebEnginePage;
class QWebEngineView;
class QWidget;

// Reading a page by arrow keys (caret browsing, switched with F7): the program's own caret in the
// page's text, moved by the line for Up, Down, Page Up, Page Down, Home and End, by the word for
// Ctrl+Left and Ctrl+Right, by the letter for Left and Right, with Shift selecting. The caret is
// the page's selection, moved by the program's own scripts, which no page script can reach; the
// engine draws no caret outside a field, so the program draws it over the view. A link the caret
// enters takes the focus, so that Enter follows it. What the caret passes over is told on the
// page's control that holds the focus (its description, which a screen reader reads when it
// changes) and, where Qt has them, as an announcement: the engine's tree gives the page's text no
// text interface a screen reader could follow. Keys in a field of the page are left to the field.
class CaretReader : public QObject, private QAccessible::ActivationObserver
{
public:
    // The caret is on from the start where an assistive technology reads the program (Qt's
    // accessibility is active), and comes on when one starts to, until the user switches it.
    explicit CaretReader(QWebEngineView *view);
    ~CaretReader() override;

    // The view's page, once it has one: the caret asks for none before.
    void SetPage(QWebEnginePage *page) { m_page = page; }

    bool On() const { return m_on; }
    // Switches the caret, and tells the screen reader so.
    void Toggle();
    // The view calls this for each key that the page would get: true if the caret took it.
    bool KeyPressed(const QKeyEvent &key);
    // The view calls this for each new page it shows: the caret starts at its first letter.
    void PageShown();
    // The view calls this when the caret may have moved or the page has: a click, a scroll.
    void NotePlace();
    // The view calls this when a page starts loading: the caret of the page left goes.
    void PageLeft();

private:
    void Move(const QString &alter, const QString &direction, const QString &granularity,
              const QString &unit, const QKeyEvent &key);
    void Show(const QVariantList &place);
    void Tell(const QString &text);
    void GiveBack(const QKeyEvent &key);
    void accessibilityActiveChanged(bool active) override;

    QWebEngineView *m_view;
    QWebEnginePage *m_page = nullptr;
    QWidget *m_mark; // the caret, drawn over the page
    bool m_on;
    bool m_switched = false;   // by the user, with F7
    bool m_givingBack = false; // a key the caret left to the page is on its way there
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true); // for the page's late answers
};
