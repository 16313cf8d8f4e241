// Pages that name files on a share that never answers, in the real view: the program answers all
// along, the page the user opens next gets its own files, and a page that keeps navigating there
// holds a bounded number of threads.
#include "harness.h"
#include "testmain.h"
#include "web/browserview.h"
#include "web/diskpool.h"
#include "web/localscheme.h"

#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEnginePage>

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

namespace {

constexpr int LoadTimeout = 30000;

int Threads()
{
    return int(std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                             std::filesystem::directory_iterator()));
}

} // namespace

class TstDeadShare : public QObject
{
    Q_OBJECT

    QTemporaryDir m_pages;
    Harness::SlowShare m_share{QFINDTESTDATA("slowshare.py")};

    QString Page(const QString &name) const { return m_pages.filePath(name); }
    QString m_given; // the share, when the caller serves one

    QString OnShare(const QString &name) const
    {
        return (m_given.isEmpty() ? m_share.Path() : m_given) + QLatin1Char('/') + name;
    }

private slots:
    // A share whose every look-up of a name waits an hour: for these tests, for ever. Ending its
    // server at the end ends every wait.
    void initTestCase()
    {
        QVERIFY(m_pages.isValid());
        QImage dot(4, 4, QImage::Format_RGB32);
        dot.fill(Qt::darkGreen);
        QVERIFY(dot.save(Page(QStringLiteral("dot.png")), "PNG"));
        // One served by root for a test run as a normal user, which may not open /dev/fuse.
        m_given = qEnvironmentVariable("LINDAVO_SILENT_SHARE");
        if (!m_given.isEmpty())
            return;
        START_SLOW_SHARE(m_share, Page(QStringLiteral("dot.png")), 3600);
    }

    void cleanupTestCase() { m_share.Stop(); }

    // A page naming 200 images on the share holds every thread its loads get; the page the user
    // opens next loads its own image, style sheet and script all the same, and the event loop
    // never stands still meanwhile.
    void deadShareStarvesNoOtherPage()
    {
        QString many;
        for (int n = 0; n < 200; ++n)
            many += QStringLiteral("<img src=\"%1\">")
                        .arg(OnShare(QStringLiteral("absent-%1.png").arg(n)));
        QVERIFY(
            Harness::WriteFile(Page(QStringLiteral("many.htm")),
                               ("<!DOCTYPE html><html><body>" + many + "</body></html>").toUtf8()));
        QVERIFY(Harness::WriteFile(Page(QStringLiteral("own.css")), "p { color: rgb(1, 2, 3); }"));
        QVERIFY(Harness::WriteFile(Page(QStringLiteral("own.js")), "window.ownScript = 'ran';"));
        QVERIFY(Harness::WriteFile(Page(QStringLiteral("own.htm")),
                                   "<!DOCTYPE html><html><head><link rel=stylesheet href=own.css>"
                                   "<script src=own.js></script></head><body><p>own</p>"
                                   "<img id=dot src=dot.png></body></html>"));

        BrowserView view;
        view.resize(777, 537);
        view.show();
        QElapsedTimer sinceTick;
        qint64 longest = 0;
        QTimer ticks;
        connect(&ticks, &QTimer::timeout, this,
                [&] { longest = qMax(longest, sinceTick.restart()); });
        ticks.start(20);
        sinceTick.start();
        const int threadsBefore = Threads();
        view.Navigate(Page(QStringLiteral("many.htm")));
        // The first page's threads all wait on the share.
        QVERIFY(Harness::WaitFor([&] { return Threads() >= threadsBefore + 8; }, LoadTimeout));
        QTest::qWait(200);
        QSignalSpy loads(&view, &QWebEngineView::loadFinished);
        view.Navigate(Page(QStringLiteral("own.htm")));
        QVERIFY(Harness::WaitForLoad(loads, LoadTimeout));
        const QString seen =
            Harness::RunScript(view.page(),
                               "[window.ownScript, getComputedStyle(document.querySelector('p'))"
                               ".color, document.getElementById('dot').naturalWidth].join(' ')")
                .toString();
        ticks.stop();
        QCOMPARE(seen, QStringLiteral("ran rgb(1, 2, 3) 4"));
        QVERIFY2(longest < 1000, qPrintable(QString::number(longest)));
    }

    // A page that navigates to the share again and again: each navigation waits there and the
    // next one gives it up; the threads they hold stay few, and the program goes on.
    void navigationLoopHoldsFewThreads()
    {
        QVERIFY(Harness::WriteFile(
            Page(QStringLiteral("loop.htm")),
            QStringLiteral("<!DOCTYPE html><html><body><p>looping</p><script>let n = 0; "
                           "setInterval(() => { location.href = '%1' + (n++) + '.htm'; }, 2);"
                           "</script></body></html>")
                .arg(LocalScheme::Address(OnShare(QStringLiteral("absent-"))).toString())
                .toUtf8()));
        BrowserView view;
        view.resize(777, 537);
        view.show();
        const int threadsBefore = Threads();
        QVERIFY(Harness::LoadSync(&view, Page(QStringLiteral("loop.htm")), LoadTimeout));
        int most = 0;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 3000) {
            QTest::qWait(50);
            most = qMax(most, Threads() - threadsBefore);
        }
        QCOMPARE(Harness::PageText(&view), QStringLiteral("looping"));
        QVERIFY2(most <= 16, qPrintable(QString::number(most)));
    }

    // Past the program's bound of disk threads, a pool with none of its own refuses work rather
    // than queueing it where nothing will run it; one that has a thread queues it.
    void threadsPastTheBoundRefuseWork()
    {
        // Held by the work too: the pools' threads end after the test has.
        struct Gate
        {
            std::mutex mutex;
            std::condition_variable released;
            bool release = false;
        };
        const auto gate = std::make_shared<Gate>();
        const auto hold = [gate] {
            std::unique_lock<std::mutex> lock(gate->mutex);
            gate->released.wait(lock, [&] { return gate->release; });
        };
        std::vector<std::unique_ptr<DiskPool>> pools;
        int taken = 0, refused = 0;
        for (int n = 0; n < DiskPool::ProgramMaxThreads + 8; ++n) {
            pools.push_back(std::make_unique<DiskPool>(1));
            (pools.back()->Run(hold) ? taken : refused) += 1;
        }
        const bool queuedBehind = pools.front()->Run(hold);
        {
            const std::lock_guard<std::mutex> lock(gate->mutex);
            gate->release = true;
        }
        gate->released.notify_all();
        QVERIFY2(taken <= DiskPool::ProgramMaxThreads, qPrintable(QString::number(taken)));
        QVERIFY(refused >= 8);
        QVERIFY(queuedBehind);
    }
};

LINDAVO_TEST_MAIN(TstDeadShare)
#include "tst_deadshare.moc"
