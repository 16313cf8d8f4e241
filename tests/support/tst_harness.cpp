// The harness itself: its waits end on the event they wait for, and its X server comes up on a
// free display and is gone when stopped.
#include "harness.h"
#include "testmain.h"
#include "xserver.h"

#include <QElapsedTimer>

#include <csignal>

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

    void xServerOnAFreeDisplay()
    {
        XServer first;
        XServer second;
        QString why;
        QVERIFY2(first.start(QStringLiteral("openbox"), &why), qPrintable(why));
        QVERIFY2(second.start(QString(), &why), qPrintable(why));
        QVERIFY(first.display() != second.display());
        QVERIFY(first.run(QStringLiteral("xprop"), {QStringLiteral("-root")})
                    .contains("_NET_SUPPORTING_WM_CHECK"));
        QVERIFY(second.run(QStringLiteral("xprop"), {QStringLiteral("-root")}).contains("("));

        const qint64 server = first.serverPid();
        QVERIFY(server > 0);
        first.stop();
        QCOMPARE(::kill(pid_t(server), 0), -1); // no such process any more
        QVERIFY(first.run(QStringLiteral("xprop"), {QStringLiteral("-root")}).isEmpty());
    }
};

LINDAVO_TEST_MAIN(TstHarness)
#include "tst_harness.moc"
