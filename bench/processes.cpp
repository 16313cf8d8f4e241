/*
 * Times programs that load a page and adds up the memory of a process tree, on Linux's /proc. For
 * a start program, the parent notes the clock, spawns the child and reads its output line by line
 * until "loaded"; the child then blocks on its standard input, and that pause is when the tree's
 * memory is read. A newline releases it afterwards. The child's stamps can be subtracted from the
 * parent's start because both sides read the same monotonic clock. Chromium is simply timed from
 * spawn to exit.
 */
#include "processes.h"

#include "clock.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QUrl>

#include <map>
#include <unistd.h>
#include <vector>

namespace {

constexpr int StartTimeoutMs = 60000;
constexpr int SettleMs = 500; // lets the engine finish what follows the page before PSS

// Looks for a buffered line before waiting, since one read may have brought in several. False
// means that the output ended or stayed silent for the whole timeout; *line is then untouched. The
// timeout starts anew with each chunk of output.
bool ReadLine(QProcess &process, QByteArray *line)
{
    while (!process.canReadLine())
        if (!process.waitForReadyRead(StartTimeoutMs))
            return false;
    *line = process.readLine().trimmed();
    return true;
}

// For "42 (a) b) S 7 ..." the text after the last parenthesis is "S 7 ...", so field 1 gives
// parent 7. A process that has gone meanwhile gives -1.
long long ParentOf(const QString &pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // "pid (name) state ppid ...": the name may hold blanks and parentheses.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() : -1;
}

double PssKb(long long pid)
{
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!rollup.open(QIODevice::ReadOnly))
        return 0;
    // The colon matters: it keeps out longer keys such as "Pss_Anon:". "Pss:   1234 kB" gives
    // 1234.
    for (const QByteArray &line : rollup.readAll().split('\n'))
        if (line.startsWith("Pss:"))
            return line.mid(4).trimmed().split(' ').value(0).toDouble();
    return 0;
}

} // namespace

double TreePssMb(long long pid)
{
    // Parent to children, built in one pass over /proc; the walk below then finds descendants at
    // any depth by key. A process that exits in between adds 0.
    std::multimap<long long, long long> children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        bool numeric = false;
        const long long child = entry.toLongLong(&numeric);
        if (numeric)
            children.emplace(ParentOf(entry), child);
    }
    double kb = 0;
    std::vector<long long> pending{pid};
    while (!pending.empty()) {
        const long long current = pending.back();
        pending.pop_back();
        kb += PssKb(current);
        const auto [first, last] = children.equal_range(current);
        for (auto it = first; it != last; ++it)
            pending.push_back(it->second);
    }
    return kb / 1024;
}

StartRun RunStartProgram(const QString &program, const QString &page,
                         const QProcessEnvironment &environment)
{
    StartRun run;
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProgram(program);
    process.setArguments({page});
    const long long startNs = MonotonicNs();
    process.start();
    QByteArray line;
    while (ReadLine(process, &line)) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.at(0) == "script") {
            run.scriptMs = fields.value(1).toDouble();
            continue;
        }
        const double ms = MsBetween(startNs, fields.value(1).toLongLong());
        if (fields.at(0) == "painted") {
            run.paintedMs = ms;
        } else if (fields.at(0) == "loaded") {
            run.loadedMs = ms;
            // A failed load also ends the loop with loadedMs set, so the program is still measured
            // and released, but ok stays false and the error is filled in.
            run.ok = fields.value(2) == "1";
            break;
        }
    }
    if (run.loadedMs > 0) {
        QThread::msleep(SettleMs);
        // Must come before the newline is written: once released, the program quits and its tree
        // is gone.
        run.pssMb = TreePssMb(process.processId());
        process.write("\n");
        process.closeWriteChannel();
    }
    // Without a "loaded" line nothing releases the program, so it is killed here when the time is
    // up.
    if (!process.waitForFinished(StartTimeoutMs)) {
        process.kill();
        process.waitForFinished();
    }
    if (!run.ok)
        run.error = program + QStringLiteral(": ") +
                    QString::fromLocal8Bit(process.readAllStandardError().right(2000));
    return run;
}

double RunChromiumHeadless(const QString &chromium, const QString &page,
                           const QString &profileFolder)
{
    QStringList arguments{QStringLiteral("--headless"),
                          QStringLiteral("--disable-gpu"),
                          QStringLiteral("--no-first-run"),
                          QStringLiteral("--disable-background-networking"),
                          QStringLiteral("--disable-component-update"),
                          QStringLiteral("--disable-sync"),
                          QStringLiteral("--user-data-dir=") + profileFolder};
    if (geteuid() == 0)
        arguments << QStringLiteral("--no-sandbox"); // it refuses to run sandboxed as root
    arguments << QStringLiteral("--dump-dom") << QUrl::fromLocalFile(page).toString();
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    const long long startNs = MonotonicNs();
    process.start(chromium, arguments);
    if (!process.waitForFinished(StartTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    // The span takes in Chromium's startup and shutdown, not just the page load.
    const long long endNs = MonotonicNs();
    return process.exitCode() == 0 ? MsBetween(startNs, endNs) : -1;
}
