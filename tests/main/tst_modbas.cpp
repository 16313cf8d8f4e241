/*
 * Checks ModBas::FileEsiste against real file system entries: it must answer true only for a name
 * that leads to a regular file with at least one byte. initTestCase builds the entries once in a
 * temporary folder and makes it the current one, so the rows can use absolute and relative names
 * alike. The table then pairs names with answers, and a separate test shows that a FIFO does not
 * block the call. Entries whose names Qt would reinterpret are made through the C library.
 */
#include "main/modbas.h"
#include "testmain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
// The cast on the first factor makes the whole product 64-bit; 4 * 1024 * 1024 * 1024 = 4294967296
// does not fit a 32-bit int.
constexpr qint64 QuattroGiB = qint64(4) * 1024 * 1024 * 1024;
}

// One folder holding a file system entry of every kind that FileEsiste must tell apart.
class TstModBas : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_previousFolder = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_dir.path()));
        Write(QStringLiteral("vuoto.htm"), QByteArray());
        Write(QStringLiteral("uno.htm"), "x");
        Write(QStringLiteral("pagina.htm"), "<html><body>ciao</body></html>");
        // What a lone surrogate could be mangled into on its way to a file name.
        Write(QStringLiteral("\uFFFD.htm"), "x");
        Write(QStringLiteral("?.htm"), "x");
        QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("cartella")));
        // The owner may read it, so an attempt to open it would wait for a writer instead of being
        // refused; fifoIsNeverOpened depends on that.
        QVERIFY(mkfifo(Percorso("fifo").constData(), 0600) == 0);
        MakeSocket();
        // Link targets are relative to the folder that holds the link. "manca" is never created,
        // so this one dangles, and the next two point at each other and never resolve.
        QVERIFY(symlink("manca", Percorso("rotto").constData()) == 0);
        QVERIFY(symlink("giro2", Percorso("giro1").constData()) == 0);
        QVERIFY(symlink("giro1", Percorso("giro2").constData()) == 0);
        QVERIFY(symlink("pagina.htm", Percorso("link-file").constData()) == 0);
        QVERIFY(symlink("cartella", Percorso("link-cartella").constData()) == 0);
        MakeSparseFile();
        // Names that Qt would take for its resources, and one whose bytes are not UTF-8.
        WriteRaw(":due.htm", "<html>2</html>");
        // The leading "./" keeps the path from beginning with ":/", which Qt would read as the
        // root of its resources.
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("./:/icone")));
        WriteRaw(":/icone/pagina.htm", "x");
        // Byte E9 followed by '.' is not valid UTF-8, so the name has to be written as raw bytes.
        WriteRaw("caf\xe9.htm", "x");
    }

    void cleanupTestCase()
    {
        // The descriptor is still -1 if setup failed before the socket was made.
        if (m_socket >= 0)
            close(m_socket);
        // Leaves the temporary folder before m_dir removes it on destruction.
        QDir::setCurrent(m_previousFolder);
    }

    void fileEsiste_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("expected");
        const QString folder = m_dir.path() + QLatin1Char('/');

        QTest::newRow("empty name") << QString() << false;
        // A C call would stop at the NUL and find "uno.htm", which exists and has content, so a
        // name cut short would wrongly give true.
        QTest::newRow("embedded NUL")
            << folder + QStringLiteral("uno.htm") + QChar(0) + "x" << false;
        // U+D800 alone has no UTF-8 form. Replaced by U+FFFD or '?', it would match one of the two
        // files created for this row.
        QTest::newRow("lone surrogate") << folder + QChar(0xD800) + QStringLiteral(".htm") << false;
        QTest::newRow("folder") << folder + QStringLiteral("cartella") << false;
        QTest::newRow("missing file") << folder + QStringLiteral("manca.htm") << false;
        // This row and the next fix the limit: 0 bytes is no, 1 byte is yes.
        QTest::newRow("0-byte file") << folder + QStringLiteral("vuoto.htm") << false;
        QTest::newRow("1-byte file") << folder + QStringLiteral("uno.htm") << true;
        QTest::newRow("relative, present") << QStringLiteral("pagina.htm") << true;
        QTest::newRow("relative, missing") << QStringLiteral("manca.htm") << false;
        QTest::newRow("relative, in a subfolder") << QStringLiteral("cartella/../uno.htm") << true;
        QTest::newRow("/dev/null") << QStringLiteral("/dev/null") << false;
        QTest::newRow("/dev/zero") << QStringLiteral("/dev/zero") << false;
        QTest::newRow("FIFO") << folder + QStringLiteral("fifo") << false;
        QTest::newRow("Unix socket") << folder + QStringLiteral("socket") << false;
        QTest::newRow("dangling link") << folder + QStringLiteral("rotto") << false;
        QTest::newRow("link loop") << folder + QStringLiteral("giro1") << false;
        QTest::newRow("link to a file") << folder + QStringLiteral("link-file") << true;
        QTest::newRow("link to a folder") << folder + QStringLiteral("link-cartella") << false;
        QTest::newRow("4 GiB sparse file") << folder + QStringLiteral("grande.htm") << true;
        QTest::newRow(": first, relative") << QStringLiteral(":due.htm") << true;
        QTest::newRow(": first, in a folder") << folder + QStringLiteral(":due.htm") << true;
        QTest::newRow("Qt resource")
            << QStringLiteral(":/qt-project.org/qmessagebox/images/qtlogo-64.png") << false;
        QTest::newRow("the program's resource") << QStringLiteral(":/icons/lindavo.png") << false;
        // Same ":/" beginning as the resources above, but here the file is on the disk, so the
        // answer turns on the disk alone.
        QTest::newRow("a folder named ':'") << QStringLiteral(":/icone/pagina.htm") << true;
        QTest::newRow("resource address") << QStringLiteral("qrc:/icons/lindavo.png") << false;
        // Taken as a path, the text would start in a folder named "file:", which does not exist.
        QTest::newRow("file address") << QStringLiteral("file://") + folder + "uno.htm" << false;
        // An undecodable byte is held as 0xDC00 plus its value, so E9 becomes U+DCE9 and names the
        // raw file. The next row uses U+FFFD, which encodes to other bytes and matches nothing.
        QTest::newRow("Latin-1 byte") << folder + "caf" + QChar(0xDCE9) + ".htm" << true;
        QTest::newRow("Latin-1 byte, shown form")
            << folder + QStringLiteral("caf\uFFFD.htm") << false;
    }

    void fileEsiste()
    {
        QFETCH(QString, name);
        QFETCH(bool, expected);
        // Kept to show that the call leaves the caller's string as it was.
        const QString first = name;
        QCOMPARE(ModBas::FileEsiste(name), expected);
        QCOMPARE(name, first);
    }

    // Opening a FIFO for reading waits for a writer: a prompt answer shows that only the
    // file's status is asked.
    void fifoIsNeverOpened()
    {
        const QString fifo = m_dir.filePath(QStringLiteral("fifo"));
        // The launch policy forces a separate thread; a deferred call would run only inside get(),
        // and the timed wait could not observe it.
        auto answer = std::async(std::launch::async, [fifo] { return ModBas::FileEsiste(fifo); });
        if (answer.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            // Release the blocked reader so the test can end.
            const int writer = open(Percorso("fifo").constData(), O_WRONLY | O_NONBLOCK);
            // A non-blocking open for writing fails when no reader is there, hence the check.
            // Freeing the reader matters because the future's destructor waits for the thread.
            if (writer >= 0)
                close(writer);
            QFAIL("FileEsiste blocked on a FIFO: it opened the file");
        }
        QCOMPARE(answer.get(), false);
    }

private:
    // The result is a temporary that lives to the end of the full expression, long enough for the
    // C calls that take its constData().
    QByteArray Percorso(const char *name) const
    {
        return QFile::encodeName(m_dir.filePath(QString::fromUtf8(name)));
    }

    void Write(const QString &name, const QByteArray &content)
    {
        QFile file(m_dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), content.size());
    }

    // Through the C library: QFile takes a name that begins with ':' for a resource.
    void WriteRaw(const char *name, const char *content)
    {
        const int fd = open((QFile::encodeName(m_dir.path()) + '/' + name).constData(),
                            O_WRONLY | O_CREAT | O_TRUNC, 0600);
        QVERIFY(fd >= 0);
        const ssize_t written = write(fd, content, strlen(content));
        // Closed before the check, since a failing QCOMPARE returns at once and would leave the
        // descriptor open.
        close(fd);
        QCOMPARE(written, ssize_t(strlen(content)));
    }

    void MakeSocket()
    {
        m_socket = socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(m_socket >= 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = Percorso("socket");
        // Strictly smaller, so at least one zero of the cleared structure remains after the path
        // as its terminator.
        QVERIFY(size_t(path.size()) < sizeof(address.sun_path));
        memcpy(address.sun_path, path.constData(), size_t(path.size()));
        // It is bind() that creates the entry in the folder; no one needs to listen on it.
        QVERIFY(bind(m_socket, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0);
    }

    // Exactly 4 GiB, all holes: a 32-bit length of it would read 0.
    void MakeSparseFile()
    {
        const int fd = open(Percorso("grande.htm").constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        QVERIFY(fd >= 0);
        // Extends the empty file without writing data. The result is stored so that the descriptor
        // is closed before the check can return.
        const bool done = ftruncate(fd, QuattroGiB) == 0;
        close(fd);
        QVERIFY(done);
        QCOMPARE(QFileInfo(m_dir.filePath(QStringLiteral("grande.htm"))).size(), QuattroGiB);
    }

    QTemporaryDir m_dir;
    QString m_previousFolder;
    int m_socket = -1;
};

LINDAVO_TEST_MAIN(TstModBas)
#include "tst_modbas.moc"
