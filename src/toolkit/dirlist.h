#pragma once

#include "toolkit/folderscan.h"

#include <QListView>
#include <QStringList>

class NameModel;

// The folders on the way from the drive's root to the list's path, then the folders inside
// it. A double click opens a folder. The list never leaves its drive: nothing above the
// root is shown, nor the root of another drive, which the drive list reaches.
class DirList : public QListView
{
    Q_OBJECT

public:
    // A new list stands on start's folder and knows start's drives.
    explicit DirList(const FolderScan::Start &start, QWidget *parent = nullptr);

    // A full path with native separators, ending in a separator only at a drive's root.
    QString Path() const;
    // Opens path and lists it anew; a relative path is taken in the current folder. The root
    // of the drive that the list stands on names that drive: the list keeps its folder, and
    // opens the root only when that folder cannot be read; a row opens the root itself.
    // Throws ToolkitError 68 when the drive's root cannot be read, 76 for another folder; the
    // list then stays as it was. A change of path raises Change before this returns, and so
    // does a read of the same path that finds other files than the last one.
    void SetPath(const QString &path);

    // The folder that a row opens, with native separators.
    QString RowPath(int row) const;

    // While Change runs: the regular files that this change's read of the new folder found,
    // for a file list to show without reading the folder again. Null at any other time.
    const FolderScan::Names *FilesFound() const { return m_filesFound; }

signals:
    void Change();

protected:
    // Space opens the current folder, as a double click does.
    void keyPressEvent(QKeyEvent *event) override;

private:
    static QString Absolute(const QString &path);
    // Reads the folder and lists it; raises Change when that changed the list (see there).
    void OpenFolder(const QString &folder);
    FolderScan::Listing Read(const QString &folder, const QString &root) const;
    QStringList Subfolders(const QString &folder, const FolderScan::Names &folders) const;
    void FillRows(const QString &folder, const QString &root, const QStringList &subfolders);
    void OpenRow(const QModelIndex &index);

    QStringList m_roots;
    QString m_path; // "/" form
    QStringList m_rowPaths;
    FolderScan::Names m_files; // the regular files that the last read of m_path found
    int m_openRows = 0;
    const FolderScan::Names *m_filesFound = nullptr;
    NameModel *m_model;
};
