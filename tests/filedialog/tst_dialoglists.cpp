// The dialog's three lists shown modally and driven by keys and clicks: the first Down, the
// restore after an unreadable drive, one read of the drives and of the folder for all three
// lists, and a folder whose read fails half-way. The disk's faults come from this program's own
// opendir() and readdir(), which stand in front of the C library's.
#include "common/warnings.h"
#include "filedialog/frmfiles.h"
#include "harness.h"
#include "testmain.h"
#include "toolkit/dirlist.h"
#include "toolkit/drivelist.h"
#include "toolkit/drives.h"
#include "toolkit/filelist.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QWindow>

#include <cerrno>
#include <dirent.h>
#include <dlfcn.h>
#include <filesystem>
#include <functional>
#include <sys/stat.h>

using namespace Harness;

namespace {

// A folder watched by its identity, whatever name it is reached by.
struct Watched
{
    dev_t device = 0;
    ino_t inode = 0;

    static Watched Of(const QString &folder)
    {
        struct stat status;
        if (stat(QFile::encodeName(folder).constData(), &status) != 0)
            return {};
        return {status.st_dev, status.st_ino};
    }

    bool Is(DIR *dir) const
    {
        struct stat status;
        return inode != 0 && fstat(dirfd(dir), &status) == 0 && status.st_dev == device &&
               status.st_ino == inode;
    }
};

Watched g_opened;               // every opendir() of it is counted
int g_opens = 0;                //
std::function<void()> g_onOpen; // runs after each counted opendir()
Watched g_failing;              // readdir() fails on it after its first entry
int g_served = 0;

void Write(const QString &path)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write("<html><body>x</body></html>");
}

int OpenFiles()
{
    return int(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                             std::filesystem::directory_iterator()));
}

} // namespace

extern "C" DIR *opendir(const char *name)
{
    static const auto next = reinterpret_cast<DIR *(*)(const char *)>(dlsym(RTLD_NEXT, "opendir"));
    DIR *dir = next(name);
    if (dir && g_opened.Is(dir)) {
        ++g_opens;
        if (g_onOpen)
            g_onOpen();
    }
    return dir;
}

extern "C" struct dirent *readdir(DIR *dir)
{
    static const auto next = reinterpret_cast<dirent *(*)(DIR *)>(dlsym(RTLD_NEXT, "readdir"));
    if (g_failing.Is(dir) && g_served++ > 0) {
        errno = EIO;
        return nullptr;
    }
    return next(dir);
}

class TstDialogLists : public QObject
{
    Q_OBJECT

    QTemporaryDir m_drive; // a drive of its own; the dialog opens on its folder "sotto"
    QString m_missing;     // a drive whose root does not exist, listed right after it
    QString m_nomeFile, m_com;

    QString Sotto(const QString &name = QString()) const
    {
        return m_drive.filePath(QStringLiteral("sotto") + (name.isEmpty() ? "" : "/" + name));
    }

    void AddDrives()
    {
        Drives::ClearRootsForTesting();
        Drives::AddRootForTesting(m_drive.path());
        Drives::AddRootForTesting(m_missing);
    }

    // Opens the dialog modally and runs step inside its loop; the step ends it.
    void Run(const std::function<void(const DialogControls &)> &step)
    {
        m_com = QStringLiteral("html");
        frmfiles dialog(m_nomeFile, m_com);
        qint16 tipo = 1;
        dialog.descrizione_file(tipo);
        bool active = false;
        ModalStep modal(QStringLiteral("frmfiles"), [&](QDialog *shown) {
            active = QTest::qWaitForWindowActive(shown, 5000);
            if (active)
                step(DialogControls(shown));
            else
                shown->reject();
        });
        dialog.exec();
        QVERIFY(modal.Ran());
        QVERIFY(!modal.TimedOut());
        QVERIFY(active);
    }

    // The key goes where a user's would: to the dialog's window, whose focus widget takes it.
    static void Press(const DialogControls &dialog, Qt::Key key,
                      Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(dialog.m_window->windowHandle(), key, modifiers);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_drive.isValid());
        m_missing = m_drive.path() + QStringLiteral("-manca");
        for (const char *folder : {"sotto/uno", "sotto/due", "sotto/rotta"})
            QVERIFY(QDir().mkpath(m_drive.filePath(QLatin1String(folder))));
        for (const char *file : {"a.htm", "b.htm", "rotta/x.htm", "rotta/y.htm", "rotta/z.htm"})
            Write(Sotto(QLatin1String(file)));
        AddDrives();
    }

    void cleanupTestCase() { Drives::ClearRootsForTesting(); }

    void init() { QVERIFY(QDir::setCurrent(Sotto())); }

    // The file list holds the focus when the dialog opens, on a file not yet picked: the first
    // Down picks that file, and Enter confirms it.
    void firstDownPicksTheFirstFile()
    {
        QString focus, picked;
        Run([&](const DialogControls &dialog) {
            focus = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : "";
            Press(dialog, Qt::Key_Down);
            picked = dialog.m_name->text();
            Press(dialog, Qt::Key_Return);
        });
        QCOMPARE(focus, QStringLiteral("filfile"));
        QCOMPARE(picked, QStringLiteral("a.htm"));
        QCOMPARE(m_nomeFile, Sotto(QStringLiteral("a.htm")));
    }

    // The drive list, reached by Shift+Tab, moves by Down to the drive that cannot be read:
    // one warning, the drive list back, and the folder list still on the folder it showed.
    void unreadableDriveKeepsTheFolder()
    {
        WarningCatcher warnings;
        QString focus, folder, drive;
        bool agree = false;
        int folderChanges = -1, files = -1;
        Run([&](const DialogControls &dialog) {
            Press(dialog, Qt::Key_Tab, Qt::ShiftModifier);
            focus = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : "";
            QSignalSpy changes(dialog.m_folders, &DirList::Change);
            Press(dialog, Qt::Key_Down);
            folderChanges = int(changes.count());
            agree = dialog.Agree();
            folder = dialog.m_folders->Path();
            drive = dialog.m_drives->Drive();
            files = dialog.m_files->model()->rowCount();
            Press(dialog, Qt::Key_Escape);
        });
        QCOMPARE(focus, QStringLiteral("drvunita"));
        QCOMPARE(warnings.Texts(), QStringList{Warnings::WrongDrive()});
        QCOMPARE(folder, Sotto());
        QCOMPARE(drive, m_drive.path());
        QVERIFY(agree);
        QCOMPARE(files, 2);
        QCOMPARE(folderChanges, 0);
    }

    // The three lists start from one read of the drives and one of the folder: a volume that
    // appears while the folder is read reaches none of them, so no folder is listed both as a
    // folder and as a drive.
    void openingReadsOnce()
    {
        const QStringList appearing = {Sotto(QStringLiteral("uno")), Sotto(QStringLiteral("due"))};
        g_opened = Watched::Of(Sotto());
        g_opens = 0;
        g_onOpen = [&] { Drives::AddRootForTesting(appearing.value(g_opens - 1)); };
        QStringList folderRows, driveRows;
        Run([&](const DialogControls &dialog) {
            for (int row = 1; row < dialog.m_folders->model()->rowCount(); ++row)
                folderRows << dialog.m_folders->RowPath(row);
            for (int row = 0; row < dialog.m_drives->count(); ++row)
                driveRows << dialog.m_drives->itemText(row);
            dialog.m_window->reject();
        });
        g_opened = {};
        g_onOpen = nullptr;
        AddDrives();
        QCOMPARE(g_opens, 1);
        for (const QString &folder : std::as_const(folderRows))
            QVERIFY2(!driveRows.contains(folder), qPrintable(folder));
        QVERIFY(!driveRows.contains(appearing.first()));
    }

    // A folder whose read fails half-way is not opened with the names read so far: the folder
    // list stays where it was, and the folder's handle is closed.
    void failedReadIsNotTheEnd()
    {
        g_failing = Watched::Of(Sotto(QStringLiteral("rotta")));
        g_served = 0;
        const int openFiles = OpenFiles();
        QString folder;
        int changes = -1, files = -1;
        Run([&](const DialogControls &dialog) {
            QSignalSpy spy(dialog.m_folders, &DirList::Change);
            DoubleClickRow(dialog.m_folders, RowOf(dialog.m_folders, QStringLiteral("rotta")));
            changes = int(spy.count());
            folder = dialog.m_folders->Path();
            files = dialog.m_files->model()->rowCount();
            dialog.m_window->reject();
        });
        g_failing = {};
        QVERIFY(g_served > 1);
        QCOMPARE(folder, Sotto());
        QCOMPARE(changes, 0);
        QCOMPARE(files, 2);
        QCOMPARE(OpenFiles(), openFiles);
    }
};

LINDAVO_TEST_MAIN(TstDialogLists)
#include "tst_dialoglists.moc"
