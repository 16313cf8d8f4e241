#include "figures.h"
#include "fixtures.h"
#include "processes.h"
#include "report.h"

#include <QCoreApplication>
#include <QProcess>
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

// The window painted against the bare program's first page, and our first page against it:
// measured the same way offscreen and on X11.
struct ColdStart
{
    ColdStart(const QString &prefix, const QString &firstPageName)
        : painted{prefix + QStringLiteral(": main window painted"),
                  QStringLiteral("ms"),
                  {},
                  QStringLiteral("bare QtWebEngine, first page"),
                  {},
                  {Goal::RatioAtMost, 0.5, QStringLiteral("<= 0.5x bare first page")}},
          firstPage{prefix + firstPageName,
                    QStringLiteral("ms"),
                    {},
                    QStringLiteral("bare QtWebEngine"),
                    {},
                    {Goal::RatioAtMost, 1.1, QStringLiteral("<= 1.1x bare")}}
    {
    }

    void add(const StartRun &our, const StartRun &peer)
    {
        painted.ours.add(our.paintedMs);
        painted.peer.add(peer.loadedMs);
        firstPage.ours.add(our.loadedMs);
        firstPage.peer.add(peer.loadedMs);
    }

    Figure painted;
    Figure firstPage;
};

// An Xvfb of its own on a free display, stopped by its process id when it goes.
class Xvfb
{
public:
    ~Xvfb()
    {
        m_server.terminate();
        if (!m_server.waitForFinished(5000))
            m_server.kill();
        m_server.waitForFinished();
    }

    // The environment of a program on this display, or an empty one when no server started.
    QProcessEnvironment start()
    {
        // -displayfd: the server picks a free display and writes its number to our stdout.
        m_server.start(QStringLiteral("Xvfb"),
                       {QStringLiteral("-displayfd"), QStringLiteral("1"),
                        QStringLiteral("-screen"), QStringLiteral("0"),
                        QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp")});
        QByteArray number;
        while (!number.contains('\n') && m_server.waitForReadyRead(15000))
            number += m_server.readAllStandardOutput();
        if (!number.contains('\n'))
            return {};
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("DISPLAY"), QLatin1Char(':') + number.trimmed());
        return environment;
    }

private:
    QProcess m_server;
};

// On X11 the window draws through OpenGL where the engine's view does; the two start programs
// alone, on an X server without a window manager.
void MeasureColdStartOnX11(Report &report, const Options &options, const QString &ours,
                           const QString &bare, const QString &page)
{
    ColdStart figures(QStringLiteral("4 cold start on X11"), QStringLiteral(": first page"));
    Xvfb xvfb;
    const QProcessEnvironment environment = xvfb.start();
    if (environment.isEmpty()) {
        std::fprintf(stderr, "cold start on X11: Xvfb did not start\n");
        return;
    }
    const int runs = options.runs(9, 3);
    for (int run = -1; run < runs; ++run) {
        std::fprintf(stderr, "cold start on X11, run %d of %d\n", run + 1, runs);
        StartRun our, peer;
        for (int step = 0; step < 2; ++step) {
            if ((step + run + 2) % 2 == 0)
                our = RunStartProgram(ours, page, environment);
            else
                peer = RunStartProgram(bare, page, environment);
        }
        if (run < 0 || !Keep(our) || !Keep(peer))
            continue;
        figures.add(our, peer);
    }
    report.add(figures.painted);
    report.add(figures.firstPage);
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

    ColdStart figures(QStringLiteral("4 cold start"),
                      QStringLiteral(": first page, AvviaNavigazione"));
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
                our = RunStartProgram(ours, page, QProcessEnvironment::systemEnvironment());
                break;
            case 1:
                peer = RunStartProgram(bare, page, QProcessEnvironment::systemEnvironment());
                break;
            default:
                if (!chromium.isEmpty())
                    chromiumMs = RunChromiumHeadless(chromium, page, chromiumProfile.path());
            }
        }
        if (run < 0 || !Keep(our) || !Keep(peer))
            continue;
        figures.add(our, peer);
        memory.ours.add(our.pssMb);
        memory.peer.add(peer.pssMb);
        versusChromium.ours.add(our.loadedMs);
        if (chromiumMs > 0)
            versusChromium.peer.add(chromiumMs);
    }
    for (const Figure &figure : {figures.painted, figures.firstPage, versusChromium, memory})
        report.add(figure);
    if (options.wants(4))
        MeasureColdStartOnX11(report, options, ours, bare, page);
}

// Figure 6: a page that computes, its script's own time in the system's engine, which runs V8
// without its JIT, and in a bare Qt WebEngine program, whose V8 has it. A figure to show what
// the switch costs, not a goal.
void MeasureScriptPage(Report &report, const Options &options, const Fixtures &fixtures)
{
    const QString folder = QCoreApplication::applicationDirPath();
    const QString ours = folder + QStringLiteral("/bench_start_lindavo");
    const QString bare = folder + QStringLiteral("/bench_start_bare");
    Figure script{QStringLiteral("6 script-heavy page: its script"),
                  QStringLiteral("ms"),
                  {},
                  QStringLiteral("bare QtWebEngine, JIT on"),
                  {},
                  {Goal::None, 0, QStringLiteral("- (shown beside)")}};
    // This process has the engine's switches in its environment: the bare program gets none of
    // them, and the system's start program sets its own.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"),
                       QStringLiteral("--disable-gpu"));
    const int runs = options.runs(7, 3);
    for (int run = 0; run < runs; ++run) {
        std::fprintf(stderr, "script-heavy page, run %d of %d\n", run + 1, runs);
        StartRun our, peer;
        for (int step = 0; step < 2; ++step) {
            if ((step + run) % 2 == 0)
                our = RunStartProgram(ours, fixtures.scriptPage(), environment);
            else
                peer = RunStartProgram(bare, fixtures.scriptPage(), environment);
        }
        if (!Keep(our) || !Keep(peer) || our.scriptMs <= 0 || peer.scriptMs <= 0)
            continue;
        script.ours.add(our.scriptMs);
        script.peer.add(peer.scriptMs);
    }
    report.add(script);
}
