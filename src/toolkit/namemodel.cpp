/*
 * Serves a flat list of names, either stored at once or built by a pending function that the first
 * count, lookup or data request runs.
 */
#include "toolkit/namemodel.h"

#include "toolkit/diskname.h"

void NameModel::SetNames(const QStringList &names)
{
    beginResetModel();
    m_names = names;
    // Without this a function still pending would replace these names at the next read.
    m_make = nullptr;
    endResetModel();
}

void NameModel::SetNames(std::function<QStringList()> make)
{
    beginResetModel();
    m_names.clear();
    m_make = std::move(make);
    endResetModel();
}

const QStringList &NameModel::Names() const
{
    if (m_make) {
        m_names = m_make();
        // Cleared only after the function returns: if it throws, the next read runs it again.
        m_make = nullptr;
    }
    return m_names;
}

int NameModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(Names().size());
}

// The shown form is made for the rows a view asks about, not for the whole folder.
QVariant NameModel::data(const QModelIndex &index, int role) const
{
    const QStringList &names = Names();
    if (!index.isValid() || index.row() >= names.size())
        return QVariant();
    if (role == Qt::DisplayRole)
        return DiskName::Shown(names.at(index.row()));
    if (role == NameRole)
        return names.at(index.row());
    return QVariant();
}
