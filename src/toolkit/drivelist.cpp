/*
 * Offers the drives found at start as a combo box, where an item's position is also its root's
 * index in m_roots. The captions may hold replacement marks, so paths are read from m_roots, never
 * from the items.
 */
#include "toolkit/drivelist.h"

#include "toolkit/diskname.h"
#include "toolkit/drives.h"
#include "toolkit/toolkiterror.h"

#include <QDir>

DriveList::DriveList(const FolderScan::Start &start, QWidget *parent)
    : QComboBox(parent), m_roots(start.roots)
{
    for (const QString &root : std::as_const(m_roots))
        addItem(DiskName::Shown(QDir::toNativeSeparators(root)));
    setCurrentIndex(int(m_roots.indexOf(Drives::RootOf(start.folder, m_roots))));
    // Connected last, so filling the list raises no Change.
    connect(this, &QComboBox::currentIndexChanged, this, &DriveList::Change);
}

QString DriveList::Drive() const
{
    const int index = currentIndex();
    return index < 0 ? QString() : QDir::toNativeSeparators(m_roots.at(index));
}

void DriveList::SetDrive(const QString &pathOrDrive)
{
    const QString path = QDir::cleanPath(QDir::fromNativeSeparators(pathOrDrive));
    // An empty path is stopped here because RootOf would match it to "/".
    const QString root = path.isEmpty() ? QString() : Drives::RootOf(path, m_roots);
    if (root.isEmpty())
        throw ToolkitError::DeviceUnavailable();
    setCurrentIndex(int(m_roots.indexOf(root)));
}
