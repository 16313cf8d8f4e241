#include "toolkit/boundedwork.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <mutex>
#include <system_error>
#include <thread>

// One piece of work in its thread. The thread holds it too, so work given up on ends whenever
// its disk answers, and touches nothing else then.
struct BoundedWork::Pending
{
    std::mutex mutex;
    bool done = false;
    QEventLoop *waiting = nullptr; // woken when the work ends
    Signs signs;
};

namespace {

// Work that takes longer than this shows the busy cursor.
constexpr int BusyAfterMs = 200;
constexpr int LookInterval = 100;

// No window closes while work is waited for, as none closes behind a modal window: closing the
// dialog in the middle of its drive change would run its Unload there.
class CloseRefusal : public QObject
{
public:
    CloseRefusal() { QCoreApplication::instance()->installEventFilter(this); }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::Close)
            return false;
        event->ignore();
        return true;
    }
};

// The busy cursor while the work runs on, for the program's windows.
class BusyCursor
{
public:
    ~BusyCursor()
    {
        if (m_shown)
            QApplication::restoreOverrideCursor();
    }
    void Show()
    {
        const QCoreApplication *application = QCoreApplication::instance();
        if (m_shown || !qobject_cast<const QApplication *>(application) ||
            QThread::currentThread() != application->thread())
            return;
        m_shown = true;
        QApplication::setOverrideCursor(Qt::BusyCursor);
    }

private:
    bool m_shown = false;
};

std::shared_ptr<BoundedWork::Pending> Start(BoundedWork::Work work)
{
    auto pending = std::make_shared<BoundedWork::Pending>();
    try {
        std::thread([pending, work = std::move(work)] {
            work(pending->signs);
            const std::lock_guard<std::mutex> lock(pending->mutex);
            pending->done = true;
            if (pending->waiting)
                QMetaObject::invokeMethod(pending->waiting, &QEventLoop::quit,
                                          Qt::QueuedConnection);
        }).detach();
    } catch (const std::system_error &) {
        return nullptr;
    }
    return pending;
}

// Whether the work ended before it fell silent for the bound.
bool WaitFor(BoundedWork::Pending &pending)
{
    QEventLoop loop;
    {
        const std::lock_guard<std::mutex> lock(pending.mutex);
        if (pending.done)
            return true;
        pending.waiting = &loop;
    }
    {
        const CloseRefusal refusal;
        BusyCursor busy;
        QElapsedTimer running, silent;
        running.start();
        silent.start();
        unsigned signs = pending.signs.Count();
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, &loop, [&] {
            if (running.elapsed() >= BusyAfterMs)
                busy.Show();
            const unsigned now = pending.signs.Count();
            if (now != signs) {
                signs = now;
                silent.restart();
            } else if (silent.elapsed() >= BoundedWork::SilenceMs) {
                loop.quit();
            }
        });
        look.start(LookInterval);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    const std::lock_guard<std::mutex> lock(pending.mutex);
    pending.waiting = nullptr;
    return pending.done;
}

} // namespace

bool BoundedWork::Run(const QString &key, Work work)
{
    if (const std::shared_ptr<Pending> earlier = m_stuck.value(key)) {
        if (!WaitFor(*earlier))
            return false;
        m_stuck.remove(key);
    }
    const std::shared_ptr<Pending> pending = Start(std::move(work));
    if (!pending)
        return false;
    if (WaitFor(*pending))
        return true;
    m_stuck.insert(key, pending);
    return false;
}
