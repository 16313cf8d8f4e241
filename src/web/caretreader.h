#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QKeyEvent;
class QWebEngineView;

// Tells a screen reader what the page's caret passes over: the line for Up, Down, Page Up, Page
// Down, Home and End, the word for Ctrl+Left and Ctrl+Right, the letter for Left and Right. The
// engine's tree gives the page's text no text interface a screen reader could follow, so the
// text is told on the page's control that holds the focus (its description, which a screen
// reader reads when it changes) and, where Qt has them, as an announcement. Keys in a field of
// the page are left to the field, which a screen reader follows itself.
class CaretReader : public QObject
{
public:
    explicit CaretReader(QWebEngineView *view);
    ~CaretReader() override;

    // The view calls this for each key that the page gets.
    void KeyPressed(const QKeyEvent &key);
    // The view calls this for each new page it shows.
    void PageShown();
    // The view calls this when the caret may have moved otherwise: a click, the keyboard back in
    // the page.
    void NotePlace();

private:
    void Ask(const QString &unit, int question, int attempts);
    void Tell(const QString &text);

    QWebEngineView *m_view;
    QString m_lastPlace; // where the caret was when it was last told
    int m_question = 0;  // the latest key's: answers to earlier keys are dropped
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true); // for the page's late answers
};
