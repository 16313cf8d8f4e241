#include "web/leavingwatch.h"

#include <QApplication>
#include <QEventLoop>
#include <QWebEngineDownloadRequest>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <csignal>

namespace {

constexpr int AskInterval = 100;
constexpr int AnswersInHandover = 2;
constexpr int EndTimeout = 3000; // for an ended renderer to be gone

} // namespace

LeavingWatch::LeavingWatch(QWebEngineView *view) : m_view(view)
{
    // Timers of the watch's own, not single shots: a question still open when the view goes must
    // go with it.
    m_nextQuestion.setSingleShot(true);
    m_nextQuestion.setInterval(AskInterval);
    connect(&m_nextQuestion, &QTimer::timeout, this, &LeavingWatch::Ask);
    m_answerDue.setSingleShot(true);
    connect(&m_answerDue, &QTimer::timeout, this, &LeavingWatch::AnswerOverdue);
}

void LeavingWatch::Start(const QUrl &url)
{
    Follow(m_view->page());
    ++m_start;
    ++m_question;
    m_url = url;
    m_leftEntry = m_view->history()->currentItemIndex();
    m_leftVisit = m_view->history()->currentItem().lastVisited();
    m_leftRenderer = m_page->renderProcessPid();
    m_nextQuestion.stop();
    m_answerDue.stop();
    m_state = m_leftRenderer > 0 ? State::Leaving : State::Idle;
    if (m_state == State::Leaving)
        Ask();
}

// The watch follows the page of the view's last load, whenever the view made it.
void LeavingWatch::Follow(QWebEnginePage *page)
{
    if (page == m_page)
        return;
    if (m_page)
        disconnect(m_page, nullptr, this, nullptr);
    m_page = page;
    connect(page, &QWebEnginePage::renderProcessPidChanged, this, &LeavingWatch::RendererChanged);
    connect(page, &QWebEnginePage::urlChanged, this, &LeavingWatch::CommitSeen);
    connect(page, &QWebEnginePage::loadFinished, this, &LeavingWatch::LoadEnded);
    disconnect(page->profile(), &QWebEngineProfile::downloadRequested, this, nullptr);
    connect(page->profile(), &QWebEngineProfile::downloadRequested, this,
            &LeavingWatch::DownloadAsked);
}

// A box open over the view holds the answer up, not the renderer's page: the question is asked
// once it has closed.
void LeavingWatch::Ask()
{
    if (m_state == State::Idle || !m_page)
        return;
    if (QApplication::activeModalWidget()) {
        m_nextQuestion.start();
        return;
    }
    const quint64 question = ++m_question;
    m_askedRenderer = m_page->renderProcessPid();
    m_page->runJavaScript(QStringLiteral("0"), QWebEngineScript::MainWorld,
                          [this, alive = std::weak_ptr<bool>(m_alive), question](const QVariant &) {
                              if (!alive.expired())
                                  Answered(question);
                          });
    m_answerDue.start(m_state == State::Handover ? HandoverTimeoutMs : AnswerTimeoutMs);
}

void LeavingWatch::Answered(quint64 question)
{
    if (question != m_question || m_state == State::Idle)
        return;
    m_answerDue.stop();
    CommitSeen();
    if (m_state == State::Handover && ++m_answers >= AnswersInHandover)
        m_state = State::Idle;
    if (m_state != State::Idle)
        m_nextQuestion.start();
}

void LeavingWatch::AnswerOverdue()
{
    if (m_state == State::Idle || !m_page)
        return;
    if (QApplication::activeModalWidget() || m_page->renderProcessPid() != m_askedRenderer) {
        ++m_question;
        m_nextQuestion.start();
        return;
    }
    const quint64 start = m_start;
    m_state = State::Idle;
    EndRenderer();
    if (start == m_start) // no other file was asked for meanwhile
        m_view->load(m_url);
}

// The engine names the main frame's renderer when a new page takes the frame over. Only the page
// left's own renderer can still be held by it.
void LeavingWatch::RendererChanged(qint64 pid)
{
    if (m_state != State::Leaving)
        return;
    if (pid != m_leftRenderer) {
        m_state = State::Idle;
        return;
    }
    // The engine sends the page left its unload once this signal has returned: the first
    // question comes after it.
    m_state = State::Handover;
    m_answers = 0;
    ++m_question;
    m_answerDue.stop();
    m_nextQuestion.start();
}

// A new entry with no new frame before it: the page left was unloaded on the way in.
void LeavingWatch::CommitSeen()
{
    if (m_state == State::Leaving && NewEntry())
        m_state = State::Idle;
}

// Before Handover, a load that ends has either put the new page in or left the page as it was.
void LeavingWatch::LoadEnded()
{
    if (m_state == State::Leaving)
        m_state = State::Idle;
}

void LeavingWatch::DownloadAsked(QWebEngineDownloadRequest *download)
{
    if (m_state == State::Leaving && download->page() == m_page)
        m_state = State::Idle;
}

// The page's entry in the history changes when the engine commits the new page: a new entry, or
// the same one visited anew.
bool LeavingWatch::NewEntry() const
{
    return m_view->history()->currentItemIndex() != m_leftEntry ||
           m_view->history()->currentItem().lastVisited() != m_leftVisit;
}

// Waits for the end with the user's input held back, so nothing the user does is handled while
// a renderer is being ended.
void LeavingWatch::EndRenderer()
{
    QEventLoop loop;
    connect(m_page, &QWebEnginePage::renderProcessTerminated, &loop, &QEventLoop::quit);
    QTimer::singleShot(EndTimeout, &loop, &QEventLoop::quit);
    m_endingRenderer = true;
    const qint64 pid = m_page->renderProcessPid();
    if (pid > 0)
        kill(pid_t(pid), SIGKILL);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    m_endingRenderer = false;
}
