#pragma once

#include "toolkit/folderscan.h"

#include <QListView>
#include <QStringList>

class NameModel;

// The files of one folder whose names match a wildcard pattern, sorted by name. Letter case
// does not count in the match; names that begin with a dot are hidden and never listed.
class FileList : public QListView
{
    Q_OBJECT

public:
    // A new list stands on start's folder and shows its files.
    explicit FileList(const FolderScan::Start &start, QWidget *parent = nullptr);

    QString Path() const { return m_path; }
    // Reads the folder anew. Throws ToolkitError 76 when it cannot be read; the list then
    // stays as it was.
    void SetPath(const QString &path);
    // The same with files, the regular files that a read of path has just found, so that
    // the folder is not read a second time.
    void SetPath(const QString &path, const FolderScan::Names &files);

    QString Pattern() const { return m_pattern; }
    // "*" stands for any run of characters, "?" for any one.
    void SetPattern(const QString &pattern);

    // The selected file's bare name as the disk holds it (see DiskName); empty when none is
    // selected.
    QString FileName() const;

signals:
    void Click();
    void DblClick();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event) const override;

private:
    void FillRows();
    void SelectionChanged();

    QString m_path;
    QString m_pattern = QStringLiteral("*");
    FolderScan::Names m_files; // every visible file of the folder, as read
    NameModel *m_model;
    bool m_clickRaised = false;
};
