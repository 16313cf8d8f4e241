#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <memory>

class QWebEngineDownloadRequest;
class QWebEnginePage;
class QWebEngineView;

// Watches the page the user leaves when opening a file, and ends its renderer if it does not let
// go (its leave handlers loop, or a script never yields), so that the file shows. It watches only
// that page: once the new page is in, what the new page does (loading, laying out, its own boxes)
// is its own affair. The renderer is asked a bare literal in the page's main world; a renderer
// that does not answer in time is ended and the file is loaded again in a new one.
//
// States, and what ends each:
// - Idle: nothing is watched. Start() goes to Leaving when a renderer shows the page left.
// - Leaving: the page left is still the view's page. A question every tenth of a second, one
//   second for each answer; none in time: the renderer is ended, the file loaded again, Idle.
//   It ends when
//   - the engine puts the new page in the main frame (it names the frame's renderer): in a
//     renderer of its own, the page left holds nothing up any more: Idle; in the renderer of the
//     page left: Handover;
//   - the engine commits the new page in the frame of the page left (the history's entry): it has
//     run the page left's leave handlers inside the commit: Idle;
//   - the load ends without a new page, or the file is handed over as a download (a file the view
//     does not show): the page left stays as it was: Idle.
// - Handover: the new page shares the renderer of the page left, whose unload handlers the
//   engine runs after the commit, even after the new page has loaded. Two answers to questions
//   asked after the commit (the first asked once the engine has sent its unload): Idle; five
//   seconds without one, since the new page may be busy there: ended and loaded again, Idle.
// In Leaving and Handover an open box (a page's alert, the box of a refused file, any modal
// window) stops the clock: the renderer or the engine's messages wait on the user. The question
// asked before it counts no more; the next one is asked once the box has closed.
class LeavingWatch : public QObject
{
public:
    // How long the watch waits for the renderer's answer: while the page left is the view's,
    // and once the new page is in a renderer it shares with the page left.
    static constexpr int AnswerTimeoutMs = 1000;
    static constexpr int HandoverTimeoutMs = 5000;

    explicit LeavingWatch(QWebEngineView *view);

    // The view is about to load `url`, which the user opened.
    void Start(const QUrl &url);
    // While the watch ends a renderer: its end is no news to the user.
    bool EndingRenderer() const { return m_endingRenderer; }

private:
    enum class State { Idle, Leaving, Handover };

    void Follow(QWebEnginePage *page);
    void Ask();
    void Answered(quint64 question);
    void AnswerOverdue();
    void RendererChanged(qint64 pid);
    void CommitSeen();
    void LoadEnded();
    void DownloadAsked(QWebEngineDownloadRequest *download);
    bool NewEntry() const;
    void EndRenderer();

    QWebEngineView *m_view;
    QPointer<QWebEnginePage> m_page; // the page whose signals the watch follows
    State m_state = State::Idle;
    QUrl m_url;
    quint64 m_start = 0;    // counts the files asked for
    quint64 m_question = 0; // the last question; earlier answers count no more
    int m_answers = 0;      // in Handover
    int m_leftEntry = -1;   // the history entry of the page left, and its visit
    QDateTime m_leftVisit;
    qint64 m_leftRenderer = 0;
    qint64 m_askedRenderer = 0;
    bool m_endingRenderer = false;
    QTimer m_nextQuestion;
    QTimer m_answerDue;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true); // for the page's late answers
};
