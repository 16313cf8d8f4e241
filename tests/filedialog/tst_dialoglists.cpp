// The dialog's three lists shown modally and driven by keys and clicks: the first Down, the
// restore after an unreadable drive, one read of the drives and of the folder for all three
// lists, a folder whose read fails half-way, a drive that does not answer. The disk's faults
// come from this program's own opendir() and readdir(), which stand in front of the C library's,
// and from a FUSE file system that nobody serves.
#include "common/warnings.h"
#include "filedialog/frmfiles.h"
#include "harness.h"
#include "main/frmprincipale.h"
#include "testmain.h"
#include "toolkit/dirlist.h"
#include "toolkit/drivelist.h"
#include "toolkit/drives.h"
#include "toolkit/filelist.h"
#include "toolkit/folderscan.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QWindow>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <mutex>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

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
Watched g_slow; // readdir() takes SlowEntryMs for each entry of it
constexpr int SlowEntryMs = 40;

int OpenFiles()
{
    return int(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                             std::filesystem::directory_iterator()));
}

// The threads that bear the program's own name: the program's, not the web engine's, whose
// threads come and go with names of their own.
int Threads()
{
    const auto nameOf = [](const std::filesystem::path &task) {
        QFile comm(QString::fromStdString((task / "comm").string()));
        return comm.open(QIODevice::ReadOnly) ? comm.readAll() : QByteArray();
    };
    const QByteArray own = nameOf("/proc/self");
    int count = 0;
    for (const auto &task : std::filesystem::directory_iterator("/proc/self/task"))
        count += nameOf(task.path()) == own ? 1 : 0;
    return count;
}

// A drive that does not answer, as a network share whose server is gone: a FUSE file system
// mounted on a /dev/fuse that nobody reads, so every look into it waits. Ending it aborts the
// connection, which ends every wait, and unmounts it; it ends by itself after a while, so that
// a program that waits for it on its UI thread fails the test rather than hanging it. Mounting
// one needs root.
class SilentDrive
{
public:
    // Mounts on root, a folder it makes and removes again at its end.
    explicit SilentDrive(const QString &root)
        : m_root(QFile::encodeName(root)), m_folderMade(QDir().mkpath(root))
    {
        if (geteuid() != 0) {
            m_failure = QStringLiteral("mounting a FUSE file system without a server needs root");
            return;
        }
        m_fuse = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
        if (m_fuse < 0) {
            m_failure = QStringLiteral("no FUSE here: /dev/fuse: ") + qt_error_string(errno);
            return;
        }
        const QByteArray options =
            "fd=" + QByteArray::number(m_fuse) + ",rootmode=40000,user_id=0,group_id=0,allow_other";
        if (mount("lindavo-silent", m_root.constData(), "fuse.lindavo-silent", MS_NOSUID | MS_NODEV,
                  options.constData()) != 0) {
            m_failure = QStringLiteral("no FUSE mount here: ") + qt_error_string(errno);
            End();
            return;
        }
        m_lifetime = std::thread([this] {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_ended.wait_for(lock, std::chrono::seconds(20), [this] { return m_fuse < 0; });
            EndLocked();
        });
    }
    ~SilentDrive()
    {
        End();
        if (m_lifetime.joinable())
            m_lifetime.join();
        QDir().rmdir(QFile::decodeName(m_root));
    }

    bool FolderMade() const { return m_folderMade; }
    QString failure() const { return m_failure; }

    void End()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        EndLocked();
        m_ended.notify_all();
    }

private:
    void EndLocked()
    {
        if (m_fuse < 0)
            return;
        ::close(m_fuse);
        m_fuse = -1;
        umount2(m_root.constData(), MNT_DETACH);
    }

    QByteArray m_root;
    bool m_folderMade;
    std::mutex m_mutex;
    std::condition_variable m_ended;
    int m_fuse = -1;
    std::thread m_lifetime;
    QString m_failure;
};

// This program's file, named before the namespace below is made: in a chroot, the kernel cannot
// name it from there.
const QString g_self = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));

// As root, the test's mounts stay in a mount namespace of its own where the machine allows one;
// they are undone at the end either way. Made before main, so that the program's disk helper,
// forked first thing, sees them too.
const bool g_ownMounts = [] {
    if (geteuid() != 0 || unshare(CLONE_NEWNS) != 0)
        return false;
    return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}();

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
    if (g_slow.Is(dir))
        std::this_thread::sleep_for(std::chrono::milliseconds(SlowEntryMs));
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

    QString Opening(const QString &name = QString()) const
    {
        return m_drive.filePath(QStringLiteral("sotto") + (name.isEmpty() ? "" : "/" + name));
    }

    static void ListDrives(const QStringList &roots)
    {
        Drives::ClearRootsForTesting();
        for (const QString &root : roots)
            Drives::AddRootForTesting(root);
    }

    void AddDrives() { ListDrives({m_drive.path(), m_missing}); }

    // Opens the dialog modally and runs step inside its loop; the step ends it.
    void Run(const std::function<void(const DialogControls &)> &step)
    {
        m_com = QStringLiteral("html");
        frmfiles dialog(m_nomeFile, m_com);
        dialog.descrizione_file(1);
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
            QVERIFY(Harness::WriteFile(Opening(QLatin1String(file)), "<html></html>"));
        AddDrives();
    }

    void cleanupTestCase() { Drives::ClearRootsForTesting(); }

    void init() { QVERIFY(QDir::setCurrent(Opening())); }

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
        QCOMPARE(m_nomeFile, Opening(QStringLiteral("a.htm")));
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
        QCOMPARE(folder, Opening());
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
        const QStringList appearing = {Opening(QStringLiteral("uno")),
                                       Opening(QStringLiteral("due"))};
        g_opened = Watched::Of(Opening());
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
        g_failing = Watched::Of(Opening(QStringLiteral("rotta")));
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
        QCOMPARE(folder, Opening());
        QCOMPARE(changes, 0);
        QCOMPARE(files, 2);
        QCOMPARE(OpenFiles(), openFiles);
    }

    // The dialog stands on a drive's root when the drive's contents go: its volume lazily
    // unmounted (as root), or its files and folders removed. Opening one of its folders fails and
    // reads the root again, which now holds nothing: the file list shows what that read found.
    void listsAgreeAfterAnEmptyReread_data()
    {
        QTest::addColumn<bool>("unmount");
        QTest::newRow("volume lazily unmounted") << true;
        QTest::newRow("contents removed") << false;
    }

    void listsAgreeAfterAnEmptyReread()
    {
        QFETCH(bool, unmount);
        const QString volume = m_drive.filePath(QStringLiteral("volume"));
        QVERIFY(QDir().mkpath(volume));
        if (unmount) {
            if (geteuid() != 0)
                QSKIP("mounting a volume needs root");
            QVERIFY(mount("lindavo-test", QFile::encodeName(volume).constData(), "tmpfs", 0,
                          nullptr) == 0);
        }
        const auto cleanup = qScopeGuard([&] {
            if (unmount)
                umount2(QFile::encodeName(volume).constData(), MNT_DETACH);
            QDir(volume).removeRecursively();
            AddDrives();
        });
        QVERIFY(QDir().mkpath(volume + QStringLiteral("/cartella")));
        QVERIFY(Harness::WriteFile(volume + QStringLiteral("/pagina.htm"), "<html></html>"));
        Drives::AddRootForTesting(volume);
        QVERIFY(QDir::setCurrent(volume));

        QStringList before, after;
        bool agree = false;
        Run([&](const DialogControls &dialog) {
            QVERIFY(QDir::setCurrent(m_drive.path())); // nothing of the test stays on the volume
            before = Rows(dialog.m_files);
            if (unmount) {
                QVERIFY(umount2(QFile::encodeName(volume).constData(), MNT_DETACH) == 0);
            } else {
                QVERIFY(QDir(volume + QStringLiteral("/cartella")).removeRecursively());
                QVERIFY(QFile::remove(volume + QStringLiteral("/pagina.htm")));
            }
            DoubleClickRow(dialog.m_folders, RowOf(dialog.m_folders, QStringLiteral("cartella")));
            after = Rows(dialog.m_files);
            agree = dialog.Agree() && dialog.m_folders->Path() == volume + QLatin1Char('/');
            dialog.m_window->reject();
        });
        QCOMPARE(before, QStringList{QStringLiteral("pagina.htm")});
        QCOMPARE(after, QStringList());
        QVERIFY(agree);
    }

    // A folder that answers slowly but keeps giving names is read to its end, however much
    // longer than the bound the whole read takes, with the busy cursor up meanwhile.
    void slowFolderIsReadWhole()
    {
        const QString slow = Opening(QStringLiteral("lenta"));
        QVERIFY(QDir().mkpath(slow));
        const auto cleanup = qScopeGuard([&] { QDir(slow).removeRecursively(); });
        constexpr int Files = 2 * FolderScan::ReadBoundMs / SlowEntryMs;
        for (int file = 0; file < Files; ++file)
            QVERIFY(WriteFile(slow + QStringLiteral("/%1.htm").arg(file, 3, 10, QLatin1Char('0')),
                              "<html><body>x</body></html>"));
        g_slow = Watched::Of(slow);
        WarningCatcher warnings;
        bool busySeen = false;
        QTimer look;
        connect(&look, &QTimer::timeout, this, [&] {
            busySeen = busySeen || (QApplication::overrideCursor() &&
                                    QApplication::overrideCursor()->shape() == Qt::BusyCursor);
        });
        QString folder;
        int files = -1;
        qint64 took = -1;
        Run([&](const DialogControls &dialog) {
            look.start(50);
            QElapsedTimer clock;
            clock.start();
            DoubleClickRow(dialog.m_folders, RowOf(dialog.m_folders, QStringLiteral("lenta")));
            took = clock.elapsed();
            look.stop();
            folder = dialog.m_folders->Path();
            files = dialog.m_files->model()->rowCount();
            dialog.m_window->reject();
        });
        g_slow = {};
        QVERIFY2(took > FolderScan::ReadBoundMs, qPrintable(QString::number(took)));
        QCOMPARE(warnings.Texts(), QStringList());
        QCOMPARE(folder, slow);
        QCOMPARE(files, Files);
        QVERIFY(busySeen);
        QVERIFY(!QApplication::overrideCursor());
    }

    // A Down arrow onto a drive that does not answer: warning [3] once the read's bound has
    // passed, the event loop running all along, and the lists where they were. The dialog is
    // not closed meanwhile, as a window behind a modal one is not. Picked again, the drive gets
    // no second thread: the first still waits.
    void driveThatDoesNotAnswer()
    {
        const QString hanging = m_drive.path() + QStringLiteral("-muta");
        SilentDrive silent(hanging);
        QVERIFY(silent.FolderMade());
        if (!silent.failure().isEmpty())
            QSKIP(qPrintable(silent.failure()));
        ListDrives({m_drive.path(), hanging, m_missing});
        const auto restoreDrives = qScopeGuard([&] { AddDrives(); });

        QList<qint64> warningsAt;
        bool visibleAtWarning = false, visibleAfter = false;
        QElapsedTimer clock;
        ModalWatch warnings([](QWidget *window) { return qobject_cast<QMessageBox *>(window); },
                            [&](QWidget *box) {
                                warningsAt << clock.elapsed();
                                visibleAtWarning = box->parentWidget()->isVisible();
                                static_cast<QMessageBox *>(box)->accept();
                            });
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&] { ++ticks; });
        int ticksWhileWaiting = -1, threadsBefore = -1, threadsAfter = -1, files = -1;
        QString folder, drive, label, warning;
        bool agree = false;
        Run([&](const DialogControls &dialog) {
            Press(dialog, Qt::Key_Tab, Qt::ShiftModifier);
            threadsBefore = Threads();
            ticker.start(20);
            clock.start();
            Press(dialog, Qt::Key_Down);
            ticksWhileWaiting = ticks;
            folder = dialog.m_folders->Path();
            drive = dialog.m_drives->Drive();
            label = dialog.m_folderLabel->text();
            files = dialog.m_files->model()->rowCount();
            agree = dialog.Agree();
            for (int again = 0; again < 2; ++again) // from the drive restored, onto it again
                Press(dialog, Qt::Key_Down);
            threadsAfter = Threads();
            QDialog *window = dialog.m_window;
            QTimer::singleShot(300, window, [window] { window->close(); });
            Press(dialog, Qt::Key_Down);
            visibleAfter = window->isVisible();
            Press(dialog, Qt::Key_Escape);
        });
        ticker.stop();
        silent.End();

        QCOMPARE(warningsAt.size(), 4);
        QVERIFY2(warningsAt.first() >= FolderScan::ReadBoundMs - 50 &&
                     warningsAt.first() < FolderScan::ReadBoundMs + 1500,
                 qPrintable(QString::number(warningsAt.first())));
        QVERIFY2(ticksWhileWaiting >= 10, qPrintable(QString::number(ticksWhileWaiting)));
        QCOMPARE(folder, Opening());
        QCOMPARE(drive, m_drive.path());
        QCOMPARE(label, Opening());
        QCOMPARE(files, 2);
        QVERIFY(agree);
        QVERIFY2(threadsAfter <= threadsBefore + 1,
                 qPrintable(
                     QStringLiteral("%1 threads, %2 before").arg(threadsAfter).arg(threadsBefore)));
        QVERIFY(visibleAtWarning && visibleAfter);
    }

    // A name typed into the dialog on a drive that does not answer: "&Apri" shows warning [6]
    // once the length query's bound has passed, the event loop running all along. A second
    // opening with the same name makes no second thread: the first query still waits.
    void typedNameOnADriveThatDoesNotAnswer()
    {
        const QString hanging = m_drive.path() + QStringLiteral("-muta");
        SilentDrive silent(hanging);
        QVERIFY(silent.FolderMade());
        if (!silent.failure().isEmpty())
            QSKIP(qPrintable(silent.failure()));
        FrmPrincipale principale;
        principale.show();
        QVERIFY(WaitExposed(&principale));
        QList<qint64> warningsAt;
        QStringList texts;
        QElapsedTimer clock;
        ModalWatch boxes([](QWidget *window) { return qobject_cast<QMessageBox *>(window); },
                         [&](QWidget *box) {
                             warningsAt << clock.elapsed();
                             texts << static_cast<QMessageBox *>(box)->text();
                             static_cast<QMessageBox *>(box)->accept();
                         });
        qint64 lastTick = 0, longestPause = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&] {
            longestPause = qMax(longestPause, clock.elapsed() - lastTick);
            lastTick = clock.elapsed();
        });
        int threadsAfterFirst = -1;
        for (int opening = 0; opening < 2; ++opening) {
            ModalStep step(QStringLiteral("frmfiles"), [&](QDialog *dialog) {
                QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("txtnomefile")),
                                 hanging + QStringLiteral("/pagina.htm"));
                clock.start();
                lastTick = 0;
                ticker.start(20);
                QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("cmdok")),
                                  Qt::LeftButton);
            });
            QVERIFY(ChooseMenu(principale, Qt::Key_A));
            ticker.stop();
            QVERIFY(!step.TimedOut());
            QCOMPARE(warningsAt.size(), opening + 1);
            QVERIFY2(warningsAt.last() >= FolderScan::ReadBoundMs - 50 &&
                         warningsAt.last() < FolderScan::ReadBoundMs + 1000,
                     qPrintable(QString::number(warningsAt.last())));
            QVERIFY2(longestPause < 1000, qPrintable(QString::number(longestPause)));
            if (opening == 0)
                threadsAfterFirst = Threads();
        }
        silent.End();
        QCOMPARE(texts, QStringList(2, Warnings::FileNotFound()));
        QVERIFY2(Threads() <= threadsAfterFirst,
                 qPrintable(QStringLiteral("%1 threads, %2 after the first opening")
                                .arg(Threads())
                                .arg(threadsAfterFirst)));
    }

    // On X, a click on "&Annulla" while the drive is read is not taken then: the user's input
    // waits for the read, and once the warning is up the dialog behind it takes none, so the
    // drive change ends as it would in a program busy until then. The same click afterwards
    // closes the dialog: it does reach the button.
    void clickWhileADriveIsRead()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs the X server's own input: tst_dialoglists_x11 runs it");
        const QString hanging = m_drive.path() + QStringLiteral("-muta");
        SilentDrive silent(hanging);
        QVERIFY(silent.FolderMade());
        if (!silent.failure().isEmpty())
            QSKIP(qPrintable(silent.failure()));
        ListDrives({m_drive.path(), hanging});
        const auto restoreDrives = qScopeGuard([&] { AddDrives(); });
        // The warning stays up a while, as for a user who reads it; the held click comes in then.
        QStringList warnings;
        ModalWatch boxes([](QWidget *window) { return qobject_cast<QMessageBox *>(window); },
                         [&warnings](QWidget *window) {
                             auto *box = static_cast<QMessageBox *>(window);
                             warnings << box->text();
                             QTimer::singleShot(500, box, &QMessageBox::accept);
                         });
        bool openAfterTheChange = false, closedByTheSameClick = false;
        Run([&](const DialogControls &dialog) {
            QPushButton *cancel = dialog.m_cancel;
            const QPoint point = cancel->mapToGlobal(cancel->rect().center());
            const QStringList click = {QStringLiteral("mousemove"), QString::number(point.x()),
                                       QString::number(point.y()), QStringLiteral("click"),
                                       QStringLiteral("1")};
            Press(dialog, Qt::Key_Tab, Qt::ShiftModifier);
            QTimer::singleShot(300, cancel, [click] {
                QProcess::startDetached(QStringLiteral("xdotool"), click);
            });
            Press(dialog, Qt::Key_Down);
            openAfterTheChange = dialog.m_window->isVisible() && m_com == QLatin1String("html");
            QDialog *window = dialog.m_window;
            QTimer::singleShot(10000, window, &QDialog::reject); // a click that never comes
            QProcess::execute(QStringLiteral("xdotool"), click);
            closedByTheSameClick = WaitFor([window] { return !window->isVisible(); }, 5000);
        });
        QCOMPARE(warnings, QStringList{Warnings::WrongDrive()});
        QVERIFY(openAfterTheChange);
        QVERIFY(closedByTheSameClick);
    }

    // A read that never ends holds up no exit: this program run again picks the drive that does
    // not answer, closes the dialog and ends, while its read still waits.
    void exitWhileADriveHangs()
    {
        const QString hanging = qEnvironmentVariable("LINDAVO_TEST_HANGING_DRIVE");
        if (!hanging.isEmpty()) { // the program run again
            ListDrives({m_drive.path(), hanging});
            WarningCatcher warnings;
            Run([&](const DialogControls &dialog) {
                Press(dialog, Qt::Key_Tab, Qt::ShiftModifier);
                Press(dialog, Qt::Key_Down);
                Press(dialog, Qt::Key_Escape);
            });
            QCOMPARE(warnings.Texts(), QStringList{Warnings::WrongDrive()});
            return;
        }
        const QString root = m_drive.path() + QStringLiteral("-muta");
        SilentDrive silent(root);
        QVERIFY(silent.FolderMade());
        if (!silent.failure().isEmpty())
            QSKIP(qPrintable(silent.failure()));
        QProcess again;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LINDAVO_TEST_HANGING_DRIVE"), root);
        // LeakSanitizer stops every thread at exit to look for leaks, and a thread waiting on
        // the silent drive cannot be stopped: in a sanitized build it would hold the exit up.
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           environment.value(QStringLiteral("ASAN_OPTIONS")) +
                               QStringLiteral(":detect_leaks=0"));
        again.setProcessEnvironment(environment);
        again.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        again.start(g_self, {QStringLiteral("exitWhileADriveHangs")});
        const bool ended = again.waitForFinished(FolderScan::ReadBoundMs + 15000);
        const QByteArray output = again.readAllStandardOutput();
        if (!ended) {
            again.kill();
            again.waitForFinished();
        }
        QVERIFY2(ended,
                 qPrintable("the program did not end while a read waited: " + again.errorString()));
        QVERIFY2(again.exitStatus() == QProcess::NormalExit && again.exitCode() == 0,
                 output.constData());
    }
};

LINDAVO_TEST_MAIN(TstDialogLists)
#include "tst_dialoglists.moc"
