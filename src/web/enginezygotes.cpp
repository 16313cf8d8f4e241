#include "web/enginezygotes.h"

#include <QDirIterator>
#include <QFile>

namespace EngineZygotes {

namespace {

// An ended zygote that nobody has waited for yet is a zombie, whose command line is empty.
bool IsZygote(pid_t pid)
{
    QFile command(QStringLiteral("/proc/%1/cmdline").arg(pid));
    return command.open(QIODevice::ReadOnly) && command.readAll().contains("--type=zygote");
}

} // namespace

// The children of each of this process's threads: the engine starts its zygotes from one of its
// own.
QList<pid_t> Running()
{
    QList<pid_t> zygotes;
    QDirIterator threads(QStringLiteral("/proc/self/task"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (threads.hasNext()) {
        QFile children(threads.next() + QStringLiteral("/children"));
        if (!children.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &child : children.readAll().split(' ')) {
            const pid_t pid = pid_t(child.trimmed().toInt());
            if (pid > 0 && IsZygote(pid))
                zygotes << pid;
        }
    }
    return zygotes;
}

bool AnyGone(const QList<pid_t> &zygotes)
{
    for (const pid_t zygote : zygotes)
        if (!IsZygote(zygote))
            return true;
    return false;
}

} // namespace EngineZygotes
