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
        QVERIFY(WaitFor([&done] { return done; }, 5000));
        QVERIFY(clock.elapsed() < 4000);
        QVERIFY(!WaitFor([] { return false; }, 50));
    }
};

LINDAVO_TEST_MAIN(TstHarness)
#include "tst_harness.moc"
