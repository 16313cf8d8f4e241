// The harness itself: its waits end on the event they wait for.
#include "harness.h"
#include "testmain.h"

#include <QElapsedTimer>

using namespace Harness;

class TstHarness : public QObject
{
    Q_OBJECT

private slots:
    void waitForEndsOnTheEvent()
    {
        bool done = false;
        QTimer::singleShot(20, this, [&done] { done = true; });
        QElapsedTimer clock;
        clock.start();
        QVERIFY(WaitFor([&done] { return done; }, 10000));
        // The event's 20 ms, and a margin for a loaded machine: far from the deadline.
        QVERIFY2(clock.elapsed() < 500, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!WaitFor([] { return false; }, 50));
    }
};

LINDAVO_TEST_MAIN(TstHarness)
#include "tst_harness.moc"
