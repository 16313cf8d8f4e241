#include "figures.h"
#include "report.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int FirstCount = 10;
constexpr int RunTimeoutMs = 600000;

struct Memory
{
    double pss = 0, anonymous = 0; // kB
};

// One run of bench_openings: the memory after the first openings and after all of them.
bool RunOpenings(const QString &mode, const QString &folder, int count, Memory *first, Memory *last)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/bench_openings"),
                  {mode, folder, QString::number(FirstCount), QString::number(count)});
    if (!process.waitForFinished(RunTimeoutMs) || process.exitCode() != 0) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    int seen = 0;
    for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() != 4 || fields.at(0) != "pss")
            continue;
        Memory &memory = fields.at(1).toInt() == FirstCount ? *first : *last;
        memory = {fields.at(2).toDouble(), fields.at(3).toDouble()};
        ++seen;
    }
    return seen == 2;
}

Figure GrowthFigure(const QString &what, int count, const Goal &goal)
{
    return {QStringLiteral("7 memory: %1, growth from %2 to %3 openings")
                .arg(what)
                .arg(FirstCount)
                .arg(count),
            QStringLiteral("MB"),
            {},
            QStringLiteral("bare QWebEngineView, as many loads"),
            {},
            goal};
}

} // namespace

// Figure 7: the main process's memory over long use, the system's whole road against a bare
// view loading the same two pages as often, each in a process of its own.
void MeasureLongUse(Report &report, const Options &options)
{
    QTemporaryDir folder;
    for (const char *name : {"uno", "due"}) {
        QFile page(folder.filePath(QLatin1String(name) + QStringLiteral(".htm")));
        if (!page.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "cannot write the pages of the openings\n");
            return;
        }
        page.write(QByteArray("<html><body><p>Pagina ") + name + "</p></body></html>\n");
    }
    const int count = options.runs(1000, 300);
    // The whole PSS holds the process's share of the libraries it maps, which moves as other
    // programs of the machine start and end: shown; the goal is on its anonymous part.
    Figure pss = GrowthFigure(QStringLiteral("main process PSS"), count,
                              {Goal::None, 0, QStringLiteral("none, shown beside")});
    Figure anonymous = GrowthFigure(QStringLiteral("main process PSS, anonymous"), count,
                                    {Goal::RatioAtMost, 1.1, QStringLiteral("<= 1.1x bare")});
    for (int run = 0; run < options.runs(3, 1); ++run) {
        Memory ours[2], peer[2];
        std::fprintf(stderr, "long use, run %d\n", run + 1);
        if (!RunOpenings(QStringLiteral("lindavo"), folder.path(), count, &ours[0], &ours[1]) ||
            !RunOpenings(QStringLiteral("bare"), folder.path(), count, &peer[0], &peer[1])) {
            std::fprintf(stderr, "bench_openings failed\n");
            return;
        }
        pss.ours.add((ours[1].pss - ours[0].pss) / 1024);
        pss.peer.add((peer[1].pss - peer[0].pss) / 1024);
        anonymous.ours.add((ours[1].anonymous - ours[0].anonymous) / 1024);
        anonymous.peer.add((peer[1].anonymous - peer[0].anonymous) / 1024);
        std::fprintf(stderr,
                     "  ours %.1f -> %.1f MB PSS, %.1f -> %.1f MB anonymous; bare %.1f -> "
                     "%.1f MB PSS, %.1f -> %.1f MB anonymous\n",
                     ours[0].pss / 1024, ours[1].pss / 1024, ours[0].anonymous / 1024,
                     ours[1].anonymous / 1024, peer[0].pss / 1024, peer[1].pss / 1024,
                     peer[0].anonymous / 1024, peer[1].anonymous / 1024);
    }
    report.add(pss);
    report.add(anonymous);
}
