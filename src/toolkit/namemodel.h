#pragma once

#include <QAbstractListModel>
#include <QStringList>

#include <functional>

// Rows of names as the disk holds them (see DiskName), shown with their marks. The display
// role gives the shown form, NameRole the name itself.
class NameModel : public QAbstractListModel
{
    Q_OBJECT

public:
    static constexpr int NameRole = Qt::UserRole;

    using QAbstractListModel::QAbstractListModel;

    void SetNames(const QStringList &names);
    // The rows that make() gives, made only once they are first asked for: a list not shown
    // yet pays for its last change only.
    void SetNames(std::function<QStringList()> make);
    QString Name(int row) const { return Names().value(row); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    const QStringList &Names() const;

    mutable QStringList m_names;
    mutable std::function<QStringList()> m_make;
};
