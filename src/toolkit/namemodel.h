#pragma once

#include <QAbstractListModel>
#include <QStringList>

// Rows of names as the disk holds them (see DiskName), shown with their marks. The display
// role gives the shown form, NameRole the name itself.
class NameModel : public QAbstractListModel
{
    Q_OBJECT

public:
    static constexpr int NameRole = Qt::UserRole;

    using QAbstractListModel::QAbstractListModel;

    void setNames(const QStringList &names);
    QString Name(int row) const { return m_names.value(row); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QStringList m_names;
};
