/*
 * Checks the folder, file and drive lists against real folders in temporary directories, and with
 * them the drive lookup and disk-name conversion they rest on. One folder tree is built at the
 * start, registered as a drive and made the current folder; lists created later take their first
 * folder or drive from it. Changes are checked by comparing a list's state with a count of its
 * Change signals. Refusals are checked by catching ToolkitError and then making sure that the
 * state has not moved. Where keys and clicks are sent, a window is shown first.
 */
#include "harness.h"
#include "testmain.h"
#include "toolkit/dirlist.h"
#include "toolkit/diskname.h"
#include "toolkit/drivelist.h"
#include "toolkit/drives.h"
#include "toolkit/filelist.h"
#include "toolkit/folderscan.h"
#include "toolkit/toolkiterror.h"

#include <QDir>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

using namespace Harness;

// QtTest runs the private slots in the order they are declared, between initTestCase and
// cleanupTestCase, and fills the rows for a test from the slot with the same name plus _data. The
// tree under m_drive is shared and several tests compare exact rows, so a folder that a test adds
// there has to be gone when it ends.
class TstLists : public QObject
{
    Q_OBJECT

    QTemporaryDir m_drive; // a drive of its own, added through the drives seam
    QString m_missing;     // a drive whose root does not exist
    // The process's folder before the tests moved it, needed to go back at the end.
    QString m_startFolder;

private slots:
    void initTestCase()
    {
        QVERIFY(m_drive.isValid());
        // A sibling of the temporary folder, not a child: it shares all of m_drive's path as
        // leading text and yet is a different root.
        m_missing = m_drive.path() + QStringLiteral("-missing");
        QVERIFY(QDir().mkpath(m_drive.filePath(QStringLiteral("a/b/c"))));
        // Zeta beside c shows the sort order: by byte value Z comes before c, but folderPaths
        // expects c first.
        QVERIFY(QDir().mkpath(m_drive.filePath(QStringLiteral("a/b/Zeta"))));
        // Hidden folder, which has to stay out of the rows that folderPaths compares. The file
        // made below has to stay out of them too.
        QVERIFY(QDir().mkpath(m_drive.filePath(QStringLiteral("a/b/.nascosta"))));
        QVERIFY(QDir().mkpath(m_drive.filePath(QStringLiteral("a/altra"))));
        QVERIFY(Harness::WriteFile(m_drive.filePath(QStringLiteral("a/b/file.htm")), "x"));
        Drives::AddRootForTesting(m_drive.path());
        // A root inside another root. Paths under a/altra belong to this nearer one, and the
        // folder list of a must not offer altra as a subfolder.
        Drives::AddRootForTesting(m_drive.filePath(QStringLiteral("a/altra")));
        Drives::AddRootForTesting(m_missing);
        m_startFolder = QDir::currentPath();
        // folderPaths, unreadableFolders and drives expect a new list to start from this folder,
        // so they fail if the process stands elsewhere.
        QVERIFY(QDir::setCurrent(m_drive.filePath(QStringLiteral("a"))));
    }

    // Moves the process out of the tree before m_drive's destructor deletes it. The added roots
    // live outside this object, so they are cleared by hand.
    void cleanupTestCase()
    {
        QDir::setCurrent(m_startFolder);
        Drives::ClearRootsForTesting();
    }

    void mountedVolumes()
    {
        // Of these ten mounts three are volumes. Left out are the system's own mounts, the tmpfs
        // and autofs ones even though they lie under /mnt, the second mount of CHIAVE on the same
        // folder, and /mediateca, which merely begins with the letters of /media. The table writes
        // a space in a path as the octal escape \040, which has to come back as a space.
        const QByteArray mountInfo =
            "28 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n"
            "22 28 0:21 / /proc rw - proc proc rw\n"
            "60 28 8:17 / /media/anna/CHIAVE rw,nosuid shared:1 - vfat /dev/sdb1 rw\n"
            "61 28 8:33 / /run/media/anna/DISCO\\040DUE rw - ext4 /dev/sdc1 rw\n"
            "62 28 0:50 / /mnt/rete rw - nfs4 server:/export rw\n"
            "63 28 0:51 / /mnt/ram rw - tmpfs tmpfs rw\n"
            "64 28 8:49 / /home rw - ext4 /dev/sdd1 rw\n"
            "65 28 0:52 / /mnt/auto rw - autofs systemd-1 rw\n"
            "66 28 8:17 / /media/anna/CHIAVE rw - vfat /dev/sdb1 rw\n"
            "67 28 0:53 / /mediateca rw - ext4 /dev/sde1 rw\n";
        // The result does not follow the table: /mnt/rete comes before /run/media, though it is
        // mounted after it.
        QCOMPARE(Drives::MountedVolumes(mountInfo),
                 QStringList({QStringLiteral("/media/anna/CHIAVE"), QStringLiteral("/mnt/rete"),
                              QStringLiteral("/run/media/anna/DISCO DUE")}));
        // The root drive stays first even with the roots that initTestCase added.
        QCOMPARE(Drives::Roots().first(), QStringLiteral("/"));
    }

    void rootOf_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("root");
        QTest::newRow("inside a volume") << "/media/u/USB/x/y"
                                         << "/media/u/USB";
        QTest::newRow("the volume itself") << "/media/u/USB"
                                           << "/media/u/USB";
        // USB2 begins with the text of USB, so comparing leading characters is not enough: the
        // match has to end at a separator or at the end of the path.
        QTest::newRow("a longer name beside it") << "/media/u/USB2"
                                                 << "/";
        QTest::newRow("the root drive") << "/home"
                                        << "/";
        // A relative path lies on no drive, and the answer is empty rather than the root.
        QTest::newRow("relative") << "home"
                                  << "";
    }

    void rootOf()
    {
        QFETCH(QString, path);
        QFETCH(QString, root);
        // The roots are passed in, so the result does not depend on what is mounted on the
        // machine.
        const QStringList roots = {QStringLiteral("/"), QStringLiteral("/media/u/USB")};
        QCOMPARE(Drives::RootOf(path, roots), root);
    }

    // Every name has its own text, which gives back its very bytes; only the bytes that are
    // not part of valid UTF-8 become escapes, and the shown form marks each of them.
    void diskNames_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        // Byte b becomes the lone low surrogate U+DC00 + b, for example 0xE9 becomes U+DCE9. Valid
        // UTF-8 never decodes to a surrogate, so an escape cannot be mistaken for a character of
        // the name.
        const auto escape = [](uchar byte) { return QString(QChar(char16_t(0xDC00 + byte))); };
        const QString mark = QStringLiteral("\uFFFD");
        QTest::newRow("ASCII") << QByteArray("a b.htm") << "a b.htm"
                               << "a b.htm";
        QTest::newRow("UTF-8 letters")
            << QByteArray("caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80")
            << QStringLiteral("café € \U0001F600") << QStringLiteral("café € \U0001F600");
        // A real U+FFFD looks the same as a marked byte in the shown form but not in the text. For
        // this reason the bytes can be recovered from the text and not from what is shown.
        QTest::newRow("U+FFFD itself") << QByteArray("\xef\xbf\xbd") << mark << mark;
        QTest::newRow("Latin-1") << QByteArray("caf\xe9") << "caf" + escape(0xE9) << "caf" + mark;
        // The first two bytes of a three-byte sequence whose last is absent. Each gets an escape
        // and a mark of its own, not one for the pair.
        QTest::newRow("cut at the end")
            << QByteArray("a\xe2\x82") << "a" + escape(0xE2) + escape(0x82) << "a" + mark + mark;
        QTest::newRow("continuation alone")
            << QByteArray("\x80x") << escape(0x80) + "x" << mark + "x";
        // A lax decoder would read these two bytes as a slash and so put a separator inside a
        // name. UTF-8 forbids the longer spelling, so both are escaped.
        QTest::newRow("overlong slash")
            << QByteArray("\xc0\xaf") << escape(0xC0) + escape(0xAF) << mark + mark;
        QTest::newRow("overlong three")
            << QByteArray("\xe0\x80\xaf") << escape(0xE0) + escape(0x80) + escape(0xAF)
            << mark + mark + mark;
        // These bytes would spell U+D800, and UTF-8 does not allow surrogates.
        QTest::newRow("encoded surrogate")
            << QByteArray("\xed\xa0\x80") << escape(0xED) + escape(0xA0) + escape(0x80)
            << mark + mark + mark;
        // Would decode to U+110000, one past the last code point.
        QTest::newRow("above U+10FFFF") << QByteArray("\xf4\x90\x80\x80")
                                        << escape(0xF4) + escape(0x90) + escape(0x80) + escape(0x80)
                                        << mark + mark + mark + mark;
        // Decoding resumes right after the bad byte, so the two bytes of the letter that follows
        // are still read together.
        QTest::newRow("letter after a stray byte")
            << QByteArray("\xff\xc3\xa9") << escape(0xFF) + QStringLiteral("é")
            << mark + QStringLiteral("é");
    }

    void diskNames()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(DiskName::Text(bytes), text);
        // The way back has to be exact, since a file can be opened only by the bytes of its name.
        QCOMPARE(DiskName::Bytes(text), std::optional<QByteArray>(bytes));
        QCOMPARE(DiskName::Shown(text), shown);
    }

    // Texts that no name on the disk gives.
    void textsOfNoName()
    {
        // A high surrogate is no escape. U+DC41 would stand for byte 0x41, but that is plain ASCII
        // and is never escaped, so accepting it would give one name two texts. A NUL cannot be
        // part of a file name.
        for (const QString &text :
             {QString(QChar(0xD800)) + "x", QString(QChar(0xDC41)), QStringLiteral("a") + QChar(0)})
            QCOMPARE(DiskName::Bytes(text), std::nullopt);
    }

    void matches_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("matched");
        QTest::newRow("case does not count") << "PAGE.HTM"
                                             << "*.htm" << true;
        QTest::newRow("accented letters") << "ÀBC.HTM"
                                          << "àbc.*" << true;
        // The pattern has to cover the whole name: the l left over after .htm is enough to refuse
        // it.
        QTest::newRow("longer extension") << "a.html"
                                          << "*.htm" << false;
        QTest::newRow("shorter extension") << "a.htm"
                                           << "*.html" << false;
        QTest::newRow("question mark") << "a1c"
                                       << "a?c" << true;
        QTest::newRow("question mark needs one") << "ac"
                                                 << "a?c" << false;
        // If the star stops at the first a, .htm matches and a second .htm is left over. The
        // matcher has to go back and let the star take a.htm.
        QTest::newRow("star backs up") << "a.htm.htm"
                                       << "*.htm" << true;
        QTest::newRow("hidden name") << ".x.htm"
                                     << "*.htm" << false;
        // Hidden names stay out even when the pattern itself begins with a dot.
        QTest::newRow("hidden name, dot pattern") << ".x.htm"
                                                  << ".*" << false;
        // An empty pattern lists nothing; it does not stand for every file.
        QTest::newRow("empty pattern") << "a.htm"
                                       << "" << false;
        QTest::newRow("everything") << "a"
                                    << "*" << true;
    }

    // Whether the list shows a file of that name under that pattern.
    void matches()
    {
        QFETCH(QString, name);
        QFETCH(QString, pattern);
        QFETCH(bool, matched);
        QTemporaryDir dir;
        // The name goes through the disk and the list, so the reading of the folder is tested
        // along with the pattern rule.
        QVERIFY(Harness::WriteFile(dir.filePath(name), "x"));
        FileList list(FolderScan::ReadStart());
        list.SetPath(dir.path());
        list.SetPattern(pattern);
        QCOMPARE(Rows(&list).contains(name), matched);
    }

    void fileListing()
    {
        QTemporaryDir dir;
        for (const char *name : {"b.htm", "A.htm", "c.HTM", ".h.htm", "d.html", "e.txt"})
            QVERIFY(Harness::WriteFile(dir.filePath(QLatin1String(name)), "x"));
        // A folder whose name fits the pattern: it must not appear among the files.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("cartella.htm")));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("b.htm")), dir.filePath("l.htm")));
        // The link's target is never created. A link to a file is listed as l.htm is, a dangling
        // one is not.
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("manca")), dir.filePath("rotto.htm")));

        FileList list(FolderScan::ReadStart());
        list.SetPath(dir.path());
        list.SetPattern(QStringLiteral("*.htm"));
        QCOMPARE(list.Path(), dir.path());
        // Sorted without regard to case, with the names spelled as on the disk.
        QCOMPARE(Rows(&list), QStringList({"A.htm", "b.htm", "c.HTM", "l.htm"}));
        list.SetPattern(QStringLiteral("*"));
        QCOMPARE(Rows(&list), QStringList({"A.htm", "b.htm", "c.HTM", "d.html", "e.txt", "l.htm"}));

        // An unreadable folder: the error, and the list as it was.
        try {
            // SetPath has to throw before it changes anything: the path and the six rows checked
            // below are those from before the call.
            list.SetPath(dir.filePath(QStringLiteral("non-esiste")));
            QFAIL("no error");
        } catch (const ToolkitError &error) {
            QCOMPARE(error.Number(), 76);
            QVERIFY(!error.Description().isEmpty());
        }
        QCOMPARE(list.Path(), dir.path());
        QCOMPARE(Rows(&list).size(), 6);
    }

    // Names that are not plain ASCII are matched on their letters, case folded; bytes that
    // are not UTF-8 are listed, not dropped.
    void fileListingOtherNames()
    {
        QTemporaryDir dir;
        for (const QString &name : {QStringLiteral("ÀBC.HTM"), QStringLiteral("àbd.htm"),
                                    QStringLiteral("\u212A.htm"), QStringLiteral("b.txt")})
            QVERIFY(Harness::WriteFile(dir.filePath(name), "x"));
        // Byte 0xFF never occurs in UTF-8, so the name is put together as bytes and the file made
        // with open.
        const QByteArray raw = QFile::encodeName(dir.path()) + "/x\xff.htm";
        const int fd = ::open(raw.constData(), O_CREAT | O_WRONLY, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
        // QTemporaryDir cannot remove a name that is not UTF-8.
        const auto removeRaw = qScopeGuard([&] { ::unlink(raw.constData()); });

        FileList list(FolderScan::ReadStart());
        list.SetPath(dir.path());
        // The question mark stands for one letter, C in one name and d in the other, and À matches
        // à.
        list.SetPattern(QStringLiteral("àb?.*"));
        QCOMPARE(Rows(&list), QStringList({"ÀBC.HTM", "àbd.htm"}));
        list.SetPattern(QStringLiteral("k.HTM")); // the Kelvin sign folds to k
        QCOMPARE(Rows(&list), QStringList({"\u212A.htm"}));
        // The stray byte counts as one character for the question mark, and its row shows the
        // replacement mark.
        list.SetPattern(QStringLiteral("x?.htm"));
        QCOMPARE(Rows(&list), QStringList({QStringLiteral("x\uFFFD.htm")}));
    }

    // The folder list hands the files of its read to its Change, and only there.
    void filesFoundInChange()
    {
        QTemporaryDir dir;
        for (const char *name : {"b.htm", "a.txt", ".nascosto"})
            QVERIFY(Harness::WriteFile(dir.filePath(QLatin1String(name)), "x"));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("cartella")));
        DirList folders(FolderScan::ReadStart());
        FileList files(FolderScan::ReadStart());
        // FilesFound is null again once Change is over, so the handler uses the result at once and
        // keeps no pointer to it.
        connect(&folders, &DirList::Change, this, [&] {
            QVERIFY(folders.FilesFound());
            files.SetPath(folders.Path(), *folders.FilesFound());
        });
        folders.SetPath(dir.path());
        QCOMPARE(folders.FilesFound(), nullptr);
        QCOMPARE(files.Path(), folders.Path());
        QCOMPARE(Rows(&files), QStringList({"a.txt", "b.htm"}));
        // The names handed over are filtered again here, so they have to be all the folder's files
        // and not just those one pattern lets through.
        files.SetPattern(QStringLiteral("*.htm"));
        QCOMPARE(Rows(&files), QStringList({"b.htm"}));
        QCOMPARE(Rows(&folders).last(), QStringLiteral("cartella"));
    }

    void filePicks()
    {
        QTemporaryDir dir;
        for (const char *name : {"a.htm", "b.htm", "c.htm"})
            QVERIFY(Harness::WriteFile(dir.filePath(QLatin1String(name)), "x"));
        QWidget window;
        // Declared after the window so that it is destroyed first. The other way round, the window
        // would try to delete a child that lives on the stack.
        FileList list(FolderScan::ReadStart(), &window);
        list.setGeometry(0, 0, 200, 200);
        list.SetPath(dir.path());
        QSignalSpy clicks(&list, &FileList::Click);
        QSignalSpy doubleClicks(&list, &FileList::DblClick);
        window.show();
        QVERIFY(WaitExposed(&window));
        list.setFocus();
        // Keys sent before the focus has arrived would blur what is tested next, whether the focus
        // alone makes a pick.
        QVERIFY(WaitFor([&list] { return list.hasFocus(); }));

        // The current row that the focus brings is not a pick; the first Down picks it, the
        // next moves on.
        QCOMPARE(clicks.count(), 0);
        QCOMPARE(list.FileName(), QString());
        QTest::keyClick(&list, Qt::Key_Down);
        QCOMPARE(clicks.count(), 1);
        QCOMPARE(list.FileName(), QStringLiteral("a.htm"));
        QTest::keyClick(&list, Qt::Key_Down);
        QCOMPARE(clicks.count(), 2);
        QCOMPARE(list.FileName(), QStringLiteral("b.htm"));

        ClickRow(&list, 2);
        QCOMPARE(clicks.count(), 3);
        QCOMPARE(list.FileName(), QStringLiteral("c.htm"));

        // Clicking the selected file picks it again; Ctrl never takes the pick away.
        ClickRow(&list, 2);
        QCOMPARE(clicks.count(), 4);
        ClickRow(&list, 2, Qt::ControlModifier);
        QTest::keyClick(&list, Qt::Key_Space, Qt::ControlModifier);
        QCOMPARE(list.FileName(), QStringLiteral("c.htm"));

        DoubleClickRow(&list, 0);
        QCOMPARE(doubleClicks.count(), 1);
        QCOMPARE(list.FileName(), QStringLiteral("a.htm"));

        // A new pattern drops the pick; the first Up then picks the file under the focus frame.
        list.SetPattern(QStringLiteral("*"));
        QCOMPARE(list.FileName(), QString());
        QTest::keyClick(&list, Qt::Key_Up);
        // Waits on the condition instead of comparing at once, so the pick may also arrive through
        // the event loop.
        QVERIFY(WaitFor([&list] { return list.FileName() == QLatin1String("a.htm"); }));
    }

    void folderPaths()
    {
        DirList list(FolderScan::ReadStart());
        QCOMPARE(list.Path(), m_drive.filePath(QStringLiteral("a"))); // the current folder
        QSignalSpy changes(&list, &DirList::Change);
        QString pathInChange;
        // Reads the path inside the signal: it must already be the new one when handlers run.
        connect(&list, &DirList::Change, this, [&] { pathInChange = list.Path(); });

        list.SetPath(m_drive.filePath(QStringLiteral("a/b/")));
        QCOMPARE(list.Path(), m_drive.filePath(QStringLiteral("a/b")));
        QCOMPARE(changes.count(), 1);
        QCOMPARE(pathInChange, list.Path());
        // The drive's root, the way to the folder, then the folders inside it by name.
        QCOMPARE(Rows(&list), QStringList({m_drive.path(), "a", "b", "c", "Zeta"}));
        // Row 0 is the drive, rows 1 and 2 are the way down through a and b, and the subfolders
        // start at row 3, which makes Zeta row 4.
        QCOMPARE(list.RowPath(1), m_drive.filePath(QStringLiteral("a")));
        QCOMPARE(list.RowPath(4), m_drive.filePath(QStringLiteral("a/b/Zeta")));

        list.SetPath(m_drive.filePath(QStringLiteral("a/b")));
        QCOMPARE(changes.count(), 1); // the same path is no change
        // The root of the drive the list stands on names the drive: the list keeps its folder.
        list.SetPath(m_drive.path());
        QCOMPARE(list.Path(), m_drive.filePath(QStringLiteral("a/b")));
        QCOMPARE(changes.count(), 1);

        // From another drive, its root is the root folder.
        list.SetPath(QStringLiteral("/"));
        // Two changes, to the root folder and then to the drive, which bring the count from 1 to
        // 3.
        list.SetPath(m_drive.path());
        QCOMPARE(list.Path(), m_drive.path() + QLatin1Char('/')); // a drive's root
        QCOMPARE(Rows(&list), QStringList({m_drive.path(), "a"}));
        QCOMPARE(changes.count(), 3);

        // The root of another listed drive is not a subfolder.
        list.SetPath(m_drive.filePath(QStringLiteral("a")));
        QCOMPARE(Rows(&list), QStringList({m_drive.path(), "a", "b"}));
        QCOMPARE(changes.count(), 4);

        // A relative path is a folder of the current one, whatever its first character.
        const QString colon = m_drive.filePath(QStringLiteral("a/:punti"));
        QVERIFY(QDir().mkpath(colon));
        // The guard runs also when a failed comparison returns early, so the folder does not stay
        // behind in the shared tree.
        const auto removeColon = qScopeGuard([&] { QDir().rmdir(colon); });
        list.SetPath(QStringLiteral(":punti"));
        QCOMPARE(list.Path(), colon);
    }

    // Both lists start on the same drive root when the current folder has gone.
    void startWithoutCurrentFolder()
    {
        const QString gone = m_drive.filePath(QStringLiteral("via"));
        QVERIFY(QDir().mkpath(gone));
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(gone));
        // Unix lets a process's current folder be removed; from then on asking for its path fails,
        // which is the state the two lists have to start in.
        QVERIFY(QDir().rmdir(gone));
        DirList folders(FolderScan::ReadStart());
        FileList files(FolderScan::ReadStart());
        // Put back before the checks, because a failed check returns and the tests after this one
        // need the current folder.
        QDir::setCurrent(before);
        QVERIFY(Drives::Roots().contains(QDir::fromNativeSeparators(folders.Path())));
        QCOMPARE(files.Path(), folders.Path());
    }

    void unreadableFolders_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("number");
        // A missing folder on a drive that exists and an empty path give one number, a drive whose
        // root is missing gives another.
        QTest::newRow("missing folder") << m_drive.filePath(QStringLiteral("a/manca")) << 76;
        QTest::newRow("missing drive root") << m_missing << 68;
        QTest::newRow("empty path") << QString() << 76;
    }

    void unreadableFolders()
    {
        QFETCH(QString, path);
        QFETCH(int, number);
        DirList list(FolderScan::ReadStart());
        // Taken before the failing call, to show that the listing is left as it was and not
        // emptied or read again from elsewhere.
        const QStringList rows = Rows(&list);
        QSignalSpy changes(&list, &DirList::Change);
        try {
            list.SetPath(path);
            QFAIL("no error");
        } catch (const ToolkitError &error) {
            QCOMPARE(error.Number(), number);
        }
        QCOMPARE(list.Path(), m_drive.filePath(QStringLiteral("a")));
        QCOMPARE(Rows(&list), rows);
        QCOMPARE(changes.count(), 0);
    }

    void folderDoubleClicks()
    {
        // Made before the list reads a/b, so that it gets a row and can vanish while that row is
        // still shown.
        QVERIFY(QDir().mkpath(m_drive.filePath(QStringLiteral("a/b/sparita"))));
        QWidget window;
        DirList list(FolderScan::ReadStart(), &window);
        list.setGeometry(0, 0, 200, 300);
        list.SetPath(m_drive.filePath(QStringLiteral("a/b")));
        QSignalSpy changes(&list, &DirList::Change);
        window.show();
        QVERIFY(WaitExposed(&window));

        DoubleClickRow(&list, RowOf(&list, "c"));
        QCOMPARE(list.Path(), m_drive.filePath(QStringLiteral("a/b/c")));
        // The list now stands on a/b/c, so row 1 is a, the first folder on the way down: a double
        // click also goes upwards.
        DoubleClickRow(&list, 1);
        QCOMPARE(list.Path(), m_drive.filePath(QStringLiteral("a")));
        DoubleClickRow(&list, 0); // the root's row opens the root itself
        QCOMPARE(list.Path(), m_drive.path() + QLatin1Char('/'));
        QCOMPARE(changes.count(), 3);

        // A folder removed meanwhile is not opened and leaves the listing.
        list.SetPath(m_drive.filePath(QStringLiteral("a/b")));
        const int row = RowOf(&list, "sparita");
        QVERIFY(row > 0);
        QVERIFY(QDir(m_drive.filePath(QStringLiteral("a/b/sparita"))).removeRecursively());
        // The path stays and no Change is sent, the fourth being that of the SetPath above, yet
        // the folder is read again and the row goes.
        DoubleClickRow(&list, row);
        QCOMPARE(list.Path(), m_drive.filePath(QStringLiteral("a/b")));
        QCOMPARE(RowOf(&list, "sparita"), -1);
        QCOMPARE(changes.count(), 4);
    }

    void drives()
    {
        DriveList list(FolderScan::ReadStart());
        QCOMPARE(list.itemText(0), QStringLiteral("/"));
        // A root that does not exist is listed all the same; opening it is what fails. Index 0 is
        // the root drive and -1 would mean not found.
        QVERIFY(list.findText(m_missing) > 0);
        QCOMPARE(list.Drive(), m_drive.path()); // the drive of the current folder
        QSignalSpy changes(&list, &DriveList::Change);
        QString driveInChange;
        connect(&list, &DriveList::Change, this, [&] { driveInChange = list.Drive(); });

        // Lies under both m_drive and a/altra, and the nearer root wins. The folders x and y do
        // not exist, so the drive is found from the path's text alone.
        list.SetDrive(m_drive.filePath(QStringLiteral("a/altra/x/y")));
        QCOMPARE(list.Drive(), m_drive.filePath(QStringLiteral("a/altra")));
        QCOMPARE(changes.count(), 1);
        QCOMPARE(driveInChange, list.Drive());

        list.SetDrive(m_drive.filePath(QStringLiteral("a/altra")));
        QCOMPARE(changes.count(), 1);
        list.SetDrive(QStringLiteral("/usr/share"));
        QCOMPARE(list.Drive(), QStringLiteral("/"));
        QCOMPARE(changes.count(), 2);

        try {
            // An empty path is a missing drive here, while the folder list reports it as a missing
            // folder.
            list.SetDrive(QString());
            QFAIL("no error");
        } catch (const ToolkitError &error) {
            QCOMPARE(error.Number(), 68);
        }
        QCOMPARE(list.Drive(), QStringLiteral("/"));
    }
};

// Widgets need a QApplication, which the macro creates before the test object. The moc file comes
// last because it needs the class declared above it.
LINDAVO_TEST_MAIN(TstLists)
#include "tst_lists.moc"
