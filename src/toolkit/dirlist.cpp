#include "toolkit/dirlist.h"

#include "toolkit/diskname.h"
#include "toolkit/drives.h"
#include "toolkit/folderscan.h"
#include "toolkit/namemodel.h"
#include "toolkit/toolkiterror.h"

#include <QDir>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QStyledItemDelegate>

#include <utility>

namespace {

constexpr int Indent = 8; // pixels per level of the way to the open folder

// Open-folder icons for the way to the path, closed ones for the folders inside it, each
// level indented under the one above.
class FolderDelegate : public QStyledItemDelegate
{
public:
    FolderDelegate(const int &openRows, QWidget *view)
        : QStyledItemDelegate(view), m_openRows(openRows),
          m_open(view->style()->standardIcon(QStyle::SP_DirOpenIcon)),
          m_closed(view->style()->standardIcon(QStyle::SP_DirClosedIcon))
    {
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        QStyleOptionViewItem indented(option);
        indented.rect.setLeft(option.rect.left() + Indent * qMin(index.row(), m_openRows));
        QStyledItemDelegate::paint(painter, indented, index);
    }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->icon = index.row() < m_openRows ? m_open : m_closed;
        option->features |= QStyleOptionViewItem::HasDecoration;
    }

private:
    const int &m_openRows;
    const QIcon m_open; // asked of the style once, not for every row painted
    const QIcon m_closed;
};

} // namespace

DirList::DirList(const FolderScan::Start &start, QWidget *parent)
    : QListView(parent), m_roots(start.roots), m_model(new NameModel(this))
{
    setModel(m_model);
    setItemDelegate(new FolderDelegate(m_openRows, this));
    setUniformItemSizes(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QAbstractItemView::doubleClicked, this, &DirList::OpenRow);
    m_files = start.listing.files;
    FillRows(start.folder, Drives::RootOf(start.folder, m_roots),
             Subfolders(start.folder, start.listing.folders));
}

QString DirList::Path() const
{
    return Drives::FolderText(m_path, m_roots);
}

QString DirList::RowPath(int row) const
{
    return QDir::toNativeSeparators(m_rowPaths.value(row));
}

// A drive letter alone stands for that drive's root.
QString DirList::Absolute(const QString &path)
{
    QString absolute = QDir::fromNativeSeparators(path);
    if (absolute.size() == 2 && absolute.at(1) == QLatin1Char(':'))
        absolute += QLatin1Char('/');
    return QDir::cleanPath(DiskName::Absolute(absolute));
}

FolderScan::Listing DirList::Read(const QString &folder, const QString &root) const
{
    try {
        return FolderScan::Read(folder);
    } catch (const ToolkitError &) {
        if (folder == root)
            throw ToolkitError::DeviceUnavailable();
        throw;
    }
}

// Sorted by name; the root of another listed drive is not a subfolder.
QStringList DirList::Subfolders(const QString &folder, const FolderScan::Names &folders) const
{
    QStringList names;
    names.reserve(folders.Count());
    for (qsizetype i = 0; i < folders.Count(); ++i) {
        const QString name = DiskName::Text(folders.At(i));
        if (!m_roots.contains(DiskName::Join(folder, name)))
            names.append(name);
    }
    FolderScan::SortByName(names);
    return names;
}

void DirList::SetPath(const QString &path)
{
    const QString folder = path.isEmpty() ? QString() : Absolute(path);
    if (m_roots.contains(folder) && Drives::RootOf(m_path, m_roots) == folder) {
        try {
            OpenFolder(m_path);
            return;
        } catch (const ToolkitError &) {
        }
    }
    OpenFolder(folder);
}

// The folder read anew is a change when it is another folder, or when its files are not the
// ones the last read found (a volume unmounted under it, files removed): a file list that
// follows the Change then shows what this read found.
void DirList::OpenFolder(const QString &folder)
{
    const QString root = Drives::RootOf(folder, m_roots);
    if (root.isEmpty())
        throw ToolkitError::PathNotFound();
    const FolderScan::Listing listing = Read(folder, root);
    const bool changed = folder != m_path || listing.files != m_files;
    m_files = listing.files;
    FillRows(folder, root, Subfolders(folder, listing.folders));
    if (!changed)
        return;
    const FolderScan::Names *outer = std::exchange(m_filesFound, &listing.files);
    const auto restore = qScopeGuard([&] { m_filesFound = outer; });
    emit Change();
}

void DirList::FillRows(const QString &folder, const QString &root, const QStringList &subfolders)
{
    m_path = folder;
    QStringList names{QDir::toNativeSeparators(root)};
    m_rowPaths = QStringList{root};
    const QString below = folder.mid(root.size());
    for (const QString &name : below.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        names.append(name);
        m_rowPaths.append(DiskName::Join(m_rowPaths.last(), name));
    }
    m_openRows = int(names.size());
    for (const QString &name : subfolders) {
        names.append(name);
        m_rowPaths.append(DiskName::Join(folder, name));
    }
    m_model->SetNames(names);
    doItemsLayout(); // laid out now, so the new rows show in the next paint
    setCurrentIndex(m_model->index(m_openRows - 1));
}

// A folder that vanished or cannot be read is not opened: the list stays where it is and
// shows that folder's contents anew.
void DirList::OpenRow(const QModelIndex &index)
{
    try {
        OpenFolder(m_rowPaths.value(index.row()));
    } catch (const ToolkitError &) {
        try {
            OpenFolder(m_path);
        } catch (const ToolkitError &) {
        }
    }
}

void DirList::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier &&
        currentIndex().isValid())
        OpenRow(currentIndex());
    else
        QListView::keyPressEvent(event);
}
