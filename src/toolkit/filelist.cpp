#include "toolkit/filelist.h"

#include "toolkit/drives.h"
#include "toolkit/folderscan.h"
#include "toolkit/toolkiterror.h"

#include <QDir>
#include <QStringListModel>

FileList::FileList(QWidget *parent) : QListView(parent), m_model(new QStringListModel(this))
{
    setModel(m_model);
    setUniformItemSizes(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &FileList::SelectionChanged);
    connect(this, &QAbstractItemView::doubleClicked, this, &FileList::DblClick);
    // A new list stands on the process's current folder, written as the folder list writes it.
    const QString current = Drives::FolderText(QDir::currentPath(), Drives::Roots());
    try {
        setPath(current);
    } catch (const ToolkitError &) {
        m_path = current; // listed empty
    }
}

void FileList::setPath(const QString &path)
{
    m_files = FolderScan::Read(path, FolderScan::Kind::Files);
    m_path = path;
    Show();
}

void FileList::setPattern(const QString &pattern)
{
    m_pattern = pattern;
    Show();
}

QString FileList::FileName() const
{
    const QModelIndexList selected = selectionModel()->selectedRows();
    return selected.isEmpty() ? QString() : selected.first().data().toString();
}

void FileList::Show()
{
    QStringList shown;
    for (const QString &name : std::as_const(m_files)) {
        if (Matches(name, m_pattern))
            shown.append(name);
    }
    m_model->setStringList(shown);
}

// Only a pick selects: the current row that the view sets when it takes the focus does not.
void FileList::SelectionChanged()
{
    if (selectionModel()->hasSelection())
        emit Click();
}

static bool SameLetter(QChar a, QChar b)
{
    return a == b || FolderScan::Folded(a.unicode()) == FolderScan::Folded(b.unicode());
}

bool FileList::Matches(const QString &name, const QString &pattern)
{
    if (name.startsWith(QLatin1Char('.')))
        return false;
    // Greedy match that backs up to the last "*" on a mismatch: linear in practice.
    qsizetype n = 0, p = 0, starP = -1, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == QLatin1Char('?') || SameLetter(pattern[p], name[n]))) {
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
