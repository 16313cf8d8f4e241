#include "wait.h"

#include <QAbstractEventDispatcher>
#include <QEventLoop>
#include <QTimer>

namespace Harness {

bool WaitFor(const std::function<bool()> &done, int timeoutMs)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    // Before the loop sleeps, everything that was waiting has been handled.
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                     &loop, [&] {
                         if (done())
                             loop.quit();
                     });
    // Woken now and then too, for what no event of this process tells of (another process).
    QTimer wake;
    wake.start(20);
    deadline.start(timeoutMs);
    loop.exec();
    return done();
}

} // namespace Harness
