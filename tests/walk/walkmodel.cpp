/*
 * Predicts what a file dialog and the window behind it should show after each user action, by
 * applying the action to plain fields that callers can read. Apri sets up the dialog's folder,
 * drive and selection, which the other dialog methods then build on. Confirm turns the name box
 * into NomeFile, and both it and Cancel end in Close, which attempts a navigation. File and folder
 * lists are not stored but read from disk at each call. Warnings are appended to m_warnings, which
 * no method here empties.
 */
#include "walkmodel.h"

#include "common/warnings.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <sys/stat.h>

namespace {

// An empty name just gives the folder a trailing slash, which DriveOf relies on.
QString Join(const QString &folder, const QString &name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

void SortByName(QStringList &names)
{
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int order = a.compare(b, Qt::CaseInsensitive);
        // Names differing only in case fall back to an exact comparison, so "A.htm" comes before
        // "a.htm" whatever order the disk gave.
        return order != 0 ? order < 0 : a < b;
    });
}

QStringList Visible(const QStringList &names)
{
    QStringList shown;
    for (const QString &name : names)
        if (!name.startsWith(QLatin1Char('.')))
            shown << name;
    return shown;
}

} // namespace

// Pattern cuts the wildcard out of the parentheses, so each entry needs one pair.
const QStringList WalkModel::TypeEntries = {QStringLiteral("File Internet (*.htm)"),
                                            QStringLiteral("File Internet (*.html)")};

WalkModel::WalkModel(QStringList driveRoots) : m_drives(std::move(driveRoots)) {}

void WalkModel::Apri()
{
    Com = QStringLiteral("html");
    m_window = Window::Dialog;
    // A new dialog: the lists on the process's current folder, the first type picked.
    m_path = QDir::cleanPath(QDir::currentPath());
    // Needs m_path already set, since the drive is derived from it.
    m_drive = DriveOf(m_path);
    m_selected.clear();
    m_nameBox.clear();
    m_hint.clear();
    m_typeIndex = 0;
    m_typeText = TypeEntries.at(0);
}

void WalkModel::DrivesRead(const QStringList &before, const QStringList &after,
                           const QStringList &shown)
{
    // When shown equals neither reading, before is kept.
    m_drives = shown == after ? after : before;
    m_drive = DriveOf(m_path);
}

void WalkModel::Info()
{
    Com = QStringLiteral("info");
    m_window = Window::Info;
}

void WalkModel::CloseInfo()
{
    m_window = Window::Main;
}

void WalkModel::PickFile(const QString &name)
{
    // Text typed into the name box since then also stays, whereas ClickFile overwrites it.
    if (name == m_selected)
        return; // already the selection: nothing changes, nothing is raised
    m_selected = name;
    m_nameBox = name;
}

void WalkModel::ClickFile(const QString &name)
{
    m_selected = name;
    m_nameBox = name; // a click picks, even the file already selected
}

void WalkModel::DoubleClickFile(const QString &name)
{
    ClickFile(name);
    Confirm();
}

void WalkModel::Confirm()
{
    if (m_nameBox.isEmpty()) {
        m_warnings << Warnings::NothingEntered();
        return;
    }
    QString folder = PathText();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    // With "/home/u" open and "a.htm" both selected and in the box, this gives "/home/u/a.htm".
    // Any other text is taken as typed, so a relative name is later resolved against the process's
    // current folder, not the one shown.
    const QString full = m_nameBox == m_selected ? folder + m_selected : m_nameBox;
    // Info changes Com, for example; confirming then warns and leaves the dialog open.
    if (Com != QLatin1String("html")) {
        m_warnings << Warnings::CommunicationFailed(Com);
        return;
    }
    NomeFile = full;
    Close();
}

void WalkModel::Cancel()
{
    // NomeFile is left alone, so Close navigates again to the earlier file, or warns if there is
    // none.
    Com = QStringLiteral("frmprincipale");
    Close();
}

void WalkModel::Close()
{
    Com = QStringLiteral("frmprincipale");
    m_window = Window::Main;
    AvviaNavigazione();
}

void WalkModel::AvviaNavigazione()
{
    if (FileHasBytes(NomeFile)) {
        m_lastNavigation = QDir::cleanPath(QDir::current().absoluteFilePath(NomeFile));
        ++m_navigations;
    } else {
        m_warnings << Warnings::FileNotFound();
    }
}

void WalkModel::SetPath(const QString &folder)
{
    if (folder == m_path)
        return; // no change, so the file list is not read again
    m_path = folder;
    // The name box keeps its text, which Confirm then treats as typed because it no longer equals
    // the selection.
    m_selected.clear();
}

void WalkModel::OpenFolder(const QString &folder)
{
    SetPath(QDir::cleanPath(folder));
}

// The folder list opens a drive at its root; a drive that cannot be read is reported and the
// drive list goes back to the drive of the folder list, which keeps its folder.
void WalkModel::PickDrive(const QString &root)
{
    // Picking the current drive does not go back to its root, even from a subfolder.
    if (root == m_drive)
        return;
    if (Readable(root)) {
        m_drive = root;
        SetPath(QDir::cleanPath(root));
        return;
    }
    m_warnings << Warnings::WrongDrive();
    m_drive = DriveOf(m_path);
}

void WalkModel::PickType(int index)
{
    // The index must be valid for TypeEntries. Filtering follows it, not the text set by
    // TypeInTypeList.
    m_typeIndex = index;
    m_typeText = TypeEntries.at(index);
    m_selected.clear(); // the file list is shown anew with the entry's pattern
}

void WalkModel::PointerTo(const QString &control, const QPoint &point)
{
    // An unset m_pointer equals no point, so the first move always counts.
    if (m_pointer == point)
        return;
    m_pointer = point;
    static const QHash<QString, QString> hints = {
        {QStringLiteral("cmdannulla"), QStringLiteral("Chiudi o Esci dalla Finestra")},
        {QStringLiteral("cmdok"), QStringLiteral("Conferma la Scelta")},
        {QStringLiteral("dirdirectory"), QStringLiteral("Elenco delle Directory")},
        {QStringLiteral("filfile"), QStringLiteral("Elenco dei Files della Directory attiva")},
        {QStringLiteral("lblnomedir"), QStringLiteral("Nome della Directory")},
        {QStringLiteral("txtnomefile"), QStringLiteral("Nome del File Selezionato")},
        {QStringLiteral("frmfiles"), QString()},
        {QStringLiteral("lblunita"), QString()},
        {QStringLiteral("lbldirectory"), QString()},
        {QStringLiteral("lbltipofile"), QString()},
        {QStringLiteral("lblnomefile"), QString()},
    };
    // Controls listed with an empty text clear the hint, while unlisted ones leave it unchanged.
    if (hints.contains(control))
        m_hint = hints.value(control);
}

QString WalkModel::Pattern() const
{
    const QString &entry = TypeEntries.at(m_typeIndex);
    const qsizetype open = entry.indexOf(QLatin1Char('('));
    // For "File Internet (*.htm)" the parentheses are at 14 and 20, so 5 characters from 15 give
    // "*.htm".
    return entry.mid(open + 1, entry.indexOf(QLatin1Char(')')) - open - 1);
}

QStringList WalkModel::Files() const
{
    // The expression is anchored at both ends, so "*.htm" accepts "A.HTM" but not "a.html".
    const QRegularExpression match(QRegularExpression::wildcardToRegularExpression(Pattern()),
                                   QRegularExpression::CaseInsensitiveOption);
    QStringList names;
    const QStringList all = QDir(m_path).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : Visible(all))
        if (match.match(name).hasMatch() && QFileInfo(Join(m_path, name)).isFile())
            names << name;
    SortByName(names);
    return names;
}

QString WalkModel::DriveOf(const QString &folder) const
{
    QString best;
    for (const QString &root : m_drives) {
        // The closing slash stops "/media/usb" from claiming "/media/usb2".
        const QString base = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
        const bool holds = folder == root || Join(folder, QString()).startsWith(base);
        // The longest root wins: "/media/usb/x" lies under both "/" and "/media/usb" and gets the
        // latter. If no root holds the folder, the result is empty.
        if (holds && root.size() > best.size())
            best = root;
    }
    return best;
}

QString WalkModel::PathText() const
{
    // A drive root such as "/media/usb" is shown as "/media/usb/", while deeper folders get no
    // slash.
    return m_path == m_drive && !m_path.endsWith(QLatin1Char('/')) ? m_path + QLatin1Char('/')
                                                                   : m_path;
}

// The root, the folders on the way down to the path, then the path's own folders less those
// that are roots of other drives.
QStringList WalkModel::FolderRows() const
{
    QStringList rows{m_drive};
    // Relies on m_drive being a prefix of m_path. Drive "/media/usb" with path "/media/usb/a/b"
    // leaves "/a/b", giving the rows "/media/usb", "a" and "b".
    const QString below = m_path.mid(m_drive.size());
    rows += below.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QStringList subfolders = Visible(
        QDir(m_path).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System));
    subfolders.removeIf(
        [this](const QString &name) { return m_drives.contains(Join(m_path, name)); });
    // Only the subfolders are sorted, as the rows above them must keep their path order.
    SortByName(subfolders);
    return rows + subfolders;
}

QStringList WalkModel::FolderRowPaths() const
{
    QStringList paths{m_drive};
    const QString below = m_path.mid(m_drive.size());
    for (const QString &name : below.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        paths << Join(paths.last(), name);
    const QStringList rows = FolderRows();
    // The rows before this index are the chain already built, so the rest are subfolders of
    // m_path. Both methods must keep the same row order for the indexes to match.
    for (qsizetype row = paths.size(); row < rows.size(); ++row)
        paths << Join(m_path, rows.at(row));
    return paths;
}

bool WalkModel::Readable(const QString &folder)
{
    return QFileInfo(folder).isDir() && QDir(folder).isReadable();
}

// Exists, is a file (links followed) and holds at least one byte.
bool WalkModel::FileHasBytes(const QString &name)
{
    struct stat info;
    // A relative name is looked up from the process's current folder, the same base
    // AvviaNavigazione uses for the absolute name.
    if (name.isEmpty() || ::stat(QFile::encodeName(name).constData(), &info) != 0)
        return false;
    return S_ISREG(info.st_mode) && info.st_size > 0;
}
