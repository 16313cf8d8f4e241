#include "toolkit/folderscan.h"

#include "toolkit/toolkiterror.h"

#include <algorithm>
#include <QDir>
#include <QFile>

#ifndef Q_OS_WIN
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#endif

namespace FolderScan {

static ToolkitError PathNotFound()
{
    return ToolkitError(76, QStringLiteral("Percorso non trovato"));
}

static int CompareFolded(const QString &a, const QString &b)
{
    const qsizetype common = qMin(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        const char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x == y)
            continue;
        const char16_t fx = Folded(x), fy = Folded(y);
        if (fx != fy)
            return fx < fy ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

void SortByName(QStringList &names)
{
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int order = CompareFolded(a, b);
        return order != 0 ? order < 0 : a < b;
    });
}

#ifdef Q_OS_WIN
QStringList Read(const QString &folder, Kind kind)
{
    QDir dir(folder);
    if (!dir.exists() || !dir.isReadable())
        throw PathNotFound();
    const QDir::Filters filter =
        kind == Kind::Files ? QDir::Files : QDir::Dirs | QDir::NoDotAndDotDot;
    QStringList names = dir.entryList(filter);
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const QString &n) { return n.startsWith(QLatin1Char('.')); }),
                names.end());
    SortByName(names);
    return names;
}
#else
// Symbolic links count as what they point to; a dangling one is neither.
static bool IsKind(DIR *dir, const dirent *entry, Kind kind)
{
    unsigned char type = entry->d_type;
    if (type == DT_UNKNOWN || type == DT_LNK) {
        struct stat info;
        if (fstatat(dirfd(dir), entry->d_name, &info, 0) != 0)
            return false;
        type = S_ISDIR(info.st_mode) ? DT_DIR : S_ISREG(info.st_mode) ? DT_REG : DT_UNKNOWN;
    }
    return kind == Kind::Folders ? type == DT_DIR : type == DT_REG;
}

QStringList Read(const QString &folder, Kind kind)
{
    DIR *dir = opendir(QFile::encodeName(folder).constData());
    if (!dir)
        throw PathNotFound();
    QStringList names;
    while (const dirent *entry = readdir(dir)) {
        if (entry->d_name[0] == '.' || !IsKind(dir, entry, kind))
            continue;
        names.append(QString::fromLocal8Bit(entry->d_name, qsizetype(strlen(entry->d_name))));
    }
    closedir(dir);
    SortByName(names);
    return names;
}
#endif

} // namespace FolderScan
