/*
 * Builds a list of roots from "/" and the mount points in the kernel's mount table, and matches
 * paths against such a list. Roots reads the table anew at each call and puts the test roots last.
 * RootOf and FolderText work on the list they are given and compare text alone, so paths and roots
 * must share the same "/" form.
 */
#include "toolkit/drives.h"

#include "toolkit/diskname.h"

#include <QDir>
#include <QFile>
#include <QSet>

namespace Drives {

namespace {

QStringList &TestRoots()
{
    static QStringList roots;
    return roots;
}

} // namespace

void AddRootForTesting(const QString &root)
{
    TestRoots().append(root);
}

void ClearRootsForTesting()
{
    TestRoots().clear();
}

namespace {

// mountinfo writes blanks, tabs, newlines and backslashes of a path as \ooo.
QString Unescape(const QByteArray &field)
{
    QByteArray path;
    for (int i = 0; i < field.size(); ++i) {
        // A backslash counts as an escape only with three octal digits after it, otherwise it
        // stays as it is: "/mnt/My\040Disk" has octal 40, which is 32, and gives "/mnt/My Disk".
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                path.append(char(code));
                i += 3;
                continue;
            }
        }
        path.append(field[i]);
    }
    return DiskName::Text(path);
}

bool IsSystemFileSystem(const QByteArray &type)
{
    static const QSet<QByteArray> system = {
        "autofs",     "binfmt_misc", "bpf",      "cgroup",   "cgroup2", "configfs",
        "debugfs",    "devpts",      "devtmpfs", "efivarfs", "fusectl", "hugetlbfs",
        "mqueue",     "nsfs",        "proc",     "pstore",   "ramfs",   "rpc_pipefs",
        "securityfs", "selinuxfs",   "sysfs",    "tmpfs",    "tracefs", "fuse.gvfsd-fuse",
        "fuse.portal"};
    return system.contains(type);
}

bool UnderVolumeFolders(const QString &mountPoint)
{
    static const QStringList bases = {QStringLiteral("/media"), QStringLiteral("/run/media"),
                                      QStringLiteral("/mnt")};
    for (const QString &base : bases) {
        if (mountPoint == base || mountPoint.startsWith(base + QLatin1Char('/')))
            return true;
    }
    return false;
}

} // namespace

QStringList MountedVolumes(const QByteArray &mountInfo)
{
    QStringList volumes;
    for (const QByteArray &line : mountInfo.split('\n')) {
        // id parent major:minor root mount-point options [optional...] - type source options
        const QList<QByteArray> fields = line.split(' ');
        // The number of optional fields varies, so the type is found from the lone "-", sought
        // after the six fixed fields: in "36 35 98:0 / /mnt/a rw shared:1 - ext4 /dev/sdb1 rw" it
        // stands at 7 and the type at 8. The empty piece after the last newline has none and is
        // skipped.
        const qsizetype dash = fields.indexOf("-", 6);
        if (fields.size() < 5 || dash < 0 || dash + 1 >= fields.size())
            continue;
        const QString mountPoint = Unescape(fields[4]);
        if (UnderVolumeFolders(mountPoint) && !IsSystemFileSystem(fields[dash + 1]) &&
            !volumes.contains(mountPoint))
            volumes.append(mountPoint);
    }
    volumes.sort();
    return volumes;
}

namespace {

QStringList MachineRoots()
{
    QStringList roots{QStringLiteral("/")};
    QFile mountInfo(QStringLiteral("/proc/self/mountinfo"));
    // When the table cannot be opened, "/" is still listed.
    if (mountInfo.open(QIODevice::ReadOnly))
        roots += MountedVolumes(mountInfo.readAll());
    return roots;
}

} // namespace

QStringList Roots()
{
    return MachineRoots() + TestRoots();
}

namespace {

bool Holds(const QString &root, const QString &path)
{
    // The separator is part of the test, so "/mnt/a" holds "/mnt/a/x" but not "/mnt/ab".
    if (root.endsWith(QLatin1Char('/')))
        return path.startsWith(root) || path == root.chopped(1);
    return path == root || path.startsWith(root + QLatin1Char('/'));
}

} // namespace

QString RootOf(const QString &path, const QStringList &roots)
{
    QString best;
    for (const QString &root : roots) {
        // For "/mnt/a/x" both "/" and "/mnt/a" match, and the longer one wins whatever the order
        // of the list.
        if (root.size() > best.size() && Holds(root, path))
            best = root;
    }
    return best;
}

QString FolderText(const QString &folder, const QStringList &roots)
{
    const QString clean = QDir::cleanPath(folder);
    // cleanPath drops a closing separator except that of "/" itself, so a root such as "/mnt/a"
    // gets it back as "/mnt/a/", while "/mnt/a/x" stays without.
    const bool bareRoot = roots.contains(clean) && !clean.endsWith(QLatin1Char('/'));
    return QDir::toNativeSeparators(bareRoot ? clean + QLatin1Char('/') : clean);
}

} // namespace Drives
