#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>

#include <optional>

// What the user should see after each step of the walk, from the program's rules alone: the
// coordination fields, the warnings, the last navigation and the dialog's controls. It asks
// the file system only what a user could see in a file manager.
class WalkModel
{
public:
    enum class Window { Main, Dialog, Info };

    explicit WalkModel(QStringList drives);

    // Main window.
    void Apri();
    // The drives the dialog shows, read by it between `before` and `after`: the one of the two
    // readings it matches (a volume may come or go in between).
    void DrivesRead(const QStringList &before, const QStringList &after, const QStringList &shown);
    void Info();
    void CloseInfo();

    // Dialog.
    void PickFile(const QString &name);  // a selection moved by the keys
    void ClickFile(const QString &name); // a click on a file
    void DoubleClickFile(const QString &name);
    void SetNameBox(const QString &text) { m_nameBox = text; }
    void Confirm(); // "&OK", or Enter away from "&Annulla"
    void Cancel();  // "&Annulla" or Esc
    void OpenFolder(const QString &folder);
    void PickDrive(const QString &root);
    void PickType(int index);
    void TypeInTypeList(const QString &text) { m_typeText = text; }
    // The pointer moved to a point of the screen over control. A move to where the pointer
    // already stands is none: no MouseMove comes, not even to a dialog that has opened under the
    // still pointer since, and the hint stays as it is.
    void PointerTo(const QString &control, const QPoint &point);

    // The folder list's rows and the folder each opens.
    QStringList FolderRows() const;
    QStringList FolderRowPaths() const;
    // The file list's names, in the order shown.
    QStringList Files() const;
    QString Pattern() const;
    QString DriveOf(const QString &path) const;
    QString PathText() const; // the folder list's path as the controls show it

    static const QStringList TypeEntries;

    Window m_window = Window::Main;
    QString NomeFile;
    QString Com;
    QStringList m_warnings;   // shown during the last step
    QString m_lastNavigation; // absolute file name of the last navigation
    int m_navigations = 0;

    // Dialog state.
    QStringList m_drives;
    QString m_path; // the folder list's folder, "/" form, no trailing separator except "/"
    QString m_drive;
    QString m_selected; // the file list's selected name, empty when none
    QString m_nameBox;
    QString m_hint;
    int m_typeIndex = 0;
    QString m_typeText;

    std::optional<QPoint> m_pointer; // on the screen, once the walk has moved it

private:
    void Close();
    void AvviaNavigazione();
    void SetPath(const QString &folder);
    static bool Readable(const QString &folder);
    static bool FileHasBytes(const QString &name);
};
