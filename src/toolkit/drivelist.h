#pragma once

#include "toolkit/folderscan.h"

#include <QComboBox>
#include <QStringList>

// The machine's drives, one of them shown as the list's drive.
class DriveList : public QComboBox
{
    Q_OBJECT

public:
    // A new list holds start's drives and shows the drive of its folder.
    explicit DriveList(const FolderScan::Start &start, QWidget *parent = nullptr);

    // The root of the shown drive, with native separators.
    QString Drive() const;
    // Shows the drive that holds pathOrDrive; throws ToolkitError 68 when no listed drive
    // does. A change raises Change before this returns.
    void SetDrive(const QString &pathOrDrive);

signals:
    void Change();

private:
    QStringList m_roots;
};
