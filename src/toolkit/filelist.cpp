#include "toolkit/filelist.h"

#include "toolkit/diskname.h"
#include "toolkit/drives.h"
#include "toolkit/namemodel.h"

#include <QKeyEvent>
#include <QMouseEvent>

FileList::FileList(const FolderScan::Start &start, QWidget *parent)
    : QListView(parent), m_model(new NameModel(this))
{
    setModel(m_model);
    setUniformItemSizes(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &FileList::SelectionChanged);
    connect(this, &QAbstractItemView::doubleClicked, this, &FileList::DblClick);
    SetPath(Drives::FolderText(start.folder, start.roots), start.listing.files);
}

// A pick always selects the row under it: the user cannot leave the list without the file
// picked last while the name box still holds it.
QItemSelectionModel::SelectionFlags FileList::selectionCommand(const QModelIndex &index,
                                                               const QEvent *event) const
{
    if (index.isValid())
        return QItemSelectionModel::ClearAndSelect;
    return QListView::selectionCommand(index, event);
}

void FileList::SetPath(const QString &path)
{
    SetPath(path, FolderScan::Read(path).files);
}

void FileList::SetPath(const QString &path, const FolderScan::Names &files)
{
    m_files = files;
    m_path = path;
    FillRows();
}

void FileList::SetPattern(const QString &pattern)
{
    m_pattern = pattern;
    FillRows();
}

QString FileList::FileName() const
{
    const QModelIndexList selected = selectionModel()->selectedRows();
    return selected.isEmpty() ? QString() : m_model->Name(selected.first().row());
}

namespace {

char16_t Letter(char c)
{
    return uchar(c);
}

char16_t Letter(QChar c)
{
    return c.unicode();
}

bool SameLetter(QChar a, char16_t b)
{
    return a == b || FolderScan::Folded(a.unicode()) == FolderScan::Folded(b);
}

// Greedy match that backs up to the last "*" on a mismatch: linear in practice.
template <typename Char> bool Match(const Char *name, qsizetype size, const QString &pattern)
{
    qsizetype n = 0, p = 0, starP = -1, starN = 0;
    while (n < size) {
        if (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == QLatin1Char('?') || SameLetter(pattern[p], Letter(name[n])))) {
            ++p;
            ++n;
        } else if (starP >= 0) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == QLatin1Char('*'))
        ++p;
    return p == pattern.size();
}

// Only the matching names become text and are sorted. A plain ASCII name is matched on its
// bytes, which are then its letters one for one.
QStringList Matching(const FolderScan::Names &files, const QString &pattern)
{
    QStringList shown;
    for (qsizetype i = 0; i < files.Count(); ++i) {
        const QByteArrayView name = files.At(i);
        if (DiskName::IsAscii(name)) {
            if (Match(name.data(), name.size(), pattern))
                shown.append(QString::fromLatin1(name));
        } else {
            const QString text = DiskName::Text(name);
            if (Match(text.constData(), text.size(), pattern))
                shown.append(text);
        }
    }
    FolderScan::SortByName(shown);
    return shown;
}

} // namespace

// The rows are made when first asked for: a new list given its folder and then its pattern
// matches and sorts the folder once, under the pattern it shows.
void FileList::FillRows()
{
    m_model->SetNames([files = m_files, pattern = m_pattern] { return Matching(files, pattern); });
    if (isVisible())
        doItemsLayout(); // laid out now, so the new rows show in the next paint
}

// Only a pick selects: the current row that the view sets when it takes the focus does not.
void FileList::SelectionChanged()
{
    if (selectionModel()->hasSelection()) {
        m_clickRaised = true;
        emit Click();
    }
}

// Before the first pick the focus frame stands on a file that is not selected: the first step
// up or down picks that file rather than passing over it.
void FileList::keyPressEvent(QKeyEvent *event)
{
    const bool step = event->key() == Qt::Key_Down || event->key() == Qt::Key_Up;
    if (step && event->modifiers() == Qt::NoModifier && currentIndex().isValid() &&
        !selectionModel()->hasSelection()) {
        selectionModel()->select(currentIndex(), QItemSelectionModel::ClearAndSelect);
        // The row stays the current one, so the view tells no one of it: as if it had just
        // become current, a screen reader reads it now that it is picked.
        currentChanged(currentIndex(), QModelIndex());
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

// A click on the file that is already selected picks it again.
void FileList::mousePressEvent(QMouseEvent *event)
{
    m_clickRaised = false;
    QListView::mousePressEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!m_clickRaised && event->button() == Qt::LeftButton && index.isValid() &&
        selectionModel()->isSelected(index))
        emit Click();
}
