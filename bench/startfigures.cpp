#include "figures.h"
#include "fixtures.h"
#include "processes.h"
#include "report.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>

namespace {

bool Keep(const StartRun &run)
{
    if (!run.ok)
        std::fprintf(stderr, "run failed: %s\n", qPrintable(run.error));
    return run.ok;
}

} // namespace

// Figures 4 and 5: each run starts the system's start program, the bare Qt WebEngine program
// and Chromium headless one after the other, the order turning from run to run.
void MeasureColdStart(Report &report, const Options &options, const Fixtures &fixtures)
{
    const QString folder = QCoreApplication::applicationDirPath();
    const QString ours = folder + QStringLiteral("/bench_start_lindavo");
    const QString bare = folder + QStringLiteral("/bench_start_bare");
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    QTemporaryDir chromiumProfile;
    const QString page = fixtures.smallPage();

    Figure painted{QStringLiteral("4 cold start: main window painted"),
                   QStringLiteral("ms"),
                   {},
                   QStringLiteral("bare QtWebEngine, first page"),
                   {},
                   {Goal::RatioAtMost, 0.5, QStringLiteral("<= 0.5x bare first page")}};
    Figure firstPage{QStringLiteral("4 cold start: first page, AvviaNavigazione"),
                     QStringLiteral("ms"),
                     {},
                     QStringLiteral("bare QtWebEngine"),
                     {},
                     {Goal::RatioAtMost, 1.1, QStringLiteral("<= 1.1x bare")}};
    Figure versusChromium{QStringLiteral("4 cold start: first page, AvviaNavigazione"),
                          QStringLiteral("ms"),
                          {},
                          chromium.isEmpty() ? QStringLiteral("Chromium (not installed)")
                                             : QStringLiteral("Chromium headless --dump-dom"),
                          {},
                          {Goal::RatioAtMost, 0.7, QStringLiteral("<= 0.7x Chromium")}};
    Figure memory{QStringLiteral("5 memory: PSS of the tree after first page"),
                  QStringLiteral("MB"),
                  {},
                  QStringLiteral("bare QtWebEngine"),
                  {},
                  {Goal::RatioAtMost, 1.1, QStringLiteral("<= 1.1x bare")}};

    const int runs = options.runs(9, 3);
    for (int run = -1; run < runs; ++run) { // run -1 warms the disk cache up
        std::fprintf(stderr, "cold start, run %d of %d\n", run + 1, runs);
        StartRun our, peer;
        double chromiumMs = -1;
        for (int step = 0; step < 3; ++step) {
            switch ((step + run + 3) % 3) {
            case 0:
                our = RunStartProgram(ours, page);
                break;
            case 1:
                peer = RunStartProgram(bare, page);
                break;
            default:
                if (!chromium.isEmpty())
                    chromiumMs = RunChromiumHeadless(chromium, page, chromiumProfile.path());
            }
        }
        if (run < 0 || !Keep(our) || !Keep(peer))
            continue;
        painted.ours.add(our.paintedMs);
        painted.peer.add(peer.loadedMs);
        firstPage.ours.add(our.loadedMs);
        firstPage.peer.add(peer.loadedMs);
        memory.ours.add(our.pssMb);
        memory.peer.add(peer.pssMb);
        versusChromium.ours.add(our.loadedMs);
        if (chromiumMs > 0)
            versusChromium.peer.add(chromiumMs);
    }
    for (const Figure &figure : {painted, firstPage, versusChromium, memory})
        report.add(figure);
}
