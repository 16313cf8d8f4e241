#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The machine's drives, each named by the root of its folder tree ("/" form separators).
// The one place that knows how they are found.
namespace Drives {

// "/" and then the volumes mounted under /media, /run/media and /mnt. Roots added for testing
// come last.
QStringList Roots();

// The mount points of removable and external volumes in the text of /proc/self/mountinfo,
// pseudo and system file systems left out. Nothing is asked of the volumes themselves, so a
// dead network mount cannot block.
QStringList MountedVolumes(const QByteArray &mountInfo);

// The root in roots that holds path: the longest one that is a prefix of it, folder by
// folder. Empty when none does.
QString RootOf(const QString &path, const QStringList &roots);

// A folder's full path as the lists show it: native separators, ending in a separator only
// at a drive's root.
QString FolderText(const QString &folder, const QStringList &roots);

// A test adds a drive through these, for instance one whose root does not exist.
void AddRootForTesting(const QString &root);
void ClearRootsForTesting();

} // namespace Drives
