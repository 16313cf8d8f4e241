#include "toolkit/namemodel.h"

#include "toolkit/diskname.h"

void NameModel::setNames(const QStringList &names)
{
    beginResetModel();
    m_names = names;
    endResetModel();
}

int NameModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_names.size());
}

// The shown form is made for the rows a view asks about, not for the whole folder.
QVariant NameModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_names.size())
        return QVariant();
    if (role == Qt::DisplayRole)
        return DiskName::Shown(m_names.at(index.row()));
    if (role == NameRole)
        return m_names.at(index.row());
    return QVariant();
}
