/*
 * Checks ModBas::FileEsiste against real entries on disk, made once for the whole class in a
 * temporary folder. initTestCase fills that folder and makes it the current one, and it stays
 * current until cleanupTestCase because the relative rows depend on it. The table pairs names with
 * expected answers: true only where the name, taken as a path on disk and with links followed,
 * leads to a regular file of at least one byte. A separate test asks about a FIFO from another
 * thread, so that a call that blocks can be noticed and released.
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
// 4294967296 bytes, which is 2 to the 32nd. The cast comes first so that the product is worked out
// in 64 bits; as int it would overflow.
constexpr qint64 QuattroGiB = qint64(4) * 1024 * 1024 * 1024;
}

// One folder holding a file system entry of every kind that FileEsiste must tell apart.
class TstModBas : public QObject
{
    Q_OBJECT

private slots:
    // The helpers' checks return only from the helpers, so the steps after a failed one still run;
    // Qt Test then skips the test functions, because this one has failed.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Must be read before the folder changes, as cleanupTestCase goes back to it.
        m_vecchiaCartella = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_dir.path()));
        Scrivi(QStringLiteral("vuoto.htm"), QByteArray());
        Scrivi(QStringLiteral("uno.htm"), "x");
        Scrivi(QStringLiteral("pagina.htm"), "<html><body>ciao</body></html>");
        // What a lone surrogate could be mangled into on its way to a file name.
        Scrivi(QStringLiteral("\uFFFD.htm"), "x");
        Scrivi(QStringLiteral("?.htm"), "x");
        QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("cartella")));
        QVERIFY(mkfifo(Percorso("fifo").constData(), 0600) == 0);
        CreaSocket();
        QVERIFY(symlink("manca", Percorso("rotto").constData()) == 0);
        // The two links point at each other, so following either one never reaches a file.
        QVERIFY(symlink("giro2", Percorso("giro1").constData()) == 0);
        QVERIFY(symlink("giro1", Percorso("giro2").constData()) == 0);
        QVERIFY(symlink("pagina.htm", Percorso("link-file").constData()) == 0);
        QVERIFY(symlink("cartella", Percorso("link-cartella").constData()) == 0);
        CreaFileSparso();
        // Names that Qt would take for its resources, and one whose bytes are not UTF-8.
        ScriviGrezzo(":due.htm", "<html>2</html>");
        // The leading "./" keeps the path from beginning with ':'. The folder has to be there
        // before the next line, since open() creates the file but not its folders.
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("./:/icone")));
        ScriviGrezzo(":/icone/pagina.htm", "x");
        ScriviGrezzo("caf\xe9.htm", "x");
    }

    void cleanupTestCase()
    {
        // Still -1 when the socket was never created.
        if (m_socket >= 0)
            close(m_socket);
        QDir::setCurrent(m_vecchiaCartella);
    }

    void fileEsiste_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<bool>("atteso");
        const QString cartella = m_dir.path() + QLatin1Char('/');

        QTest::newRow("empty name") << QString() << false;
        // "uno.htm" exists, so a name cut at the NUL, as a C string would be, would wrongly give
        // true.
        QTest::newRow("embedded NUL")
            << cartella + QStringLiteral("uno.htm") + QChar(0) + "x" << false;
        QTest::newRow("lone surrogate")
            << cartella + QChar(0xD800) + QStringLiteral(".htm") << false;
        QTest::newRow("folder") << cartella + QStringLiteral("cartella") << false;
        QTest::newRow("missing file") << cartella + QStringLiteral("manca.htm") << false;
        QTest::newRow("0-byte file") << cartella + QStringLiteral("vuoto.htm") << false;
        QTest::newRow("1-byte file") << cartella + QStringLiteral("uno.htm") << true;
        QTest::newRow("relative, present") << QStringLiteral("pagina.htm") << true;
        QTest::newRow("relative, missing") << QStringLiteral("manca.htm") << false;
        // The system resolves ".." through "cartella", which initTestCase has made.
        QTest::newRow("relative, in a subfolder") << QStringLiteral("cartella/../uno.htm") << true;
        QTest::newRow("/dev/null") << QStringLiteral("/dev/null") << false;
        QTest::newRow("/dev/zero") << QStringLiteral("/dev/zero") << false;
        QTest::newRow("FIFO") << cartella + QStringLiteral("fifo") << false;
        QTest::newRow("Unix socket") << cartella + QStringLiteral("socket") << false;
        QTest::newRow("dangling link") << cartella + QStringLiteral("rotto") << false;
        QTest::newRow("link loop") << cartella + QStringLiteral("giro1") << false;
        QTest::newRow("link to a file") << cartella + QStringLiteral("link-file") << true;
        QTest::newRow("link to a folder") << cartella + QStringLiteral("link-cartella") << false;
        QTest::newRow("4 GiB sparse file") << cartella + QStringLiteral("grande.htm") << true;
        QTest::newRow(": first, relative") << QStringLiteral(":due.htm") << true;
        QTest::newRow(": first, in a folder") << cartella + QStringLiteral(":due.htm") << true;
        QTest::newRow("Qt resource")
            << QStringLiteral(":/qt-project.org/qmessagebox/images/qtlogo-64.png") << false;
        QTest::newRow("the program's resource") << QStringLiteral(":/icons/lindavo.png") << false;
        // The same form as the resource names above, but this path really exists under the current
        // folder, and the disk is what counts.
        QTest::newRow("a folder named ':'") << QStringLiteral(":/icone/pagina.htm") << true;
        QTest::newRow("resource address") << QStringLiteral("qrc:/icons/lindavo.png") << false;
        QTest::newRow("file address") << QStringLiteral("file://") + cartella + "uno.htm" << false;
        // 0xDCE9 is 0xDC00 + 0xE9: it carries the raw byte 0xE9 of the name written by
        // ScriviGrezzo.
        QTest::newRow("Latin-1 byte") << cartella + "caf" + QChar(0xDCE9) + ".htm" << true;
        // U+FFFD is what such a byte is shown as; no file here has that character after "caf", so
        // the shown form must not find the other one.
        QTest::newRow("Latin-1 byte, shown form")
            << cartella + QStringLiteral("caf\uFFFD.htm") << false;
    }

    void fileEsiste()
    {
        QFETCH(QString, nome);
        QFETCH(bool, atteso);
        const QString prima = nome;
        QCOMPARE(ModBas::FileEsiste(nome), atteso);
        // The call must leave the caller's name as it was.
        QCOMPARE(nome, prima);
    }

    // Opening a FIFO for reading waits for a writer: a prompt answer shows that only the
    // file's status is asked.
    void fifoIsNeverOpened()
    {
        const QString fifo = m_dir.filePath(QStringLiteral("fifo"));
        // launch::async forces a thread of its own. The future's destructor waits for that thread,
        // so a reader still blocked would hang the test on its way out; the branch below releases
        // it first.
        auto risposta = std::async(std::launch::async, [fifo] { return ModBas::FileEsiste(fifo); });
        if (risposta.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            // Release the blocked reader so the test can end.
            const int scrittore = open(Percorso("fifo").constData(), O_WRONLY | O_NONBLOCK);
            // With O_NONBLOCK the open fails at once if nobody is reading. If it succeeds, the
            // waiting reader has been let through and the descriptor is no longer needed.
            if (scrittore >= 0)
                close(scrittore);
            QFAIL("FileEsiste blocked on a FIFO: it opened the file");
        }
        QCOMPARE(risposta.get(), false);
    }

private:
    // The bytes are returned by value: constData() on the result lasts until the end of the
    // calling statement, which is enough for the system calls made here.
    QByteArray Percorso(const char *nome) const
    {
        return QFile::encodeName(m_dir.filePath(QString::fromUtf8(nome)));
    }

    void Scrivi(const QString &nome, const QByteArray &contenuto)
    {
        QFile file(m_dir.filePath(nome));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(contenuto), contenuto.size());
    }

    // Through the C library: QFile takes a name that begins with ':' for a resource.
    void ScriviGrezzo(const char *nome, const char *contenuto)
    {
        // Only the folder is encoded by Qt; the name is appended as raw bytes, so "caf\xe9.htm"
        // reaches the disk unconverted.
        const int fd = open((QFile::encodeName(m_dir.path()) + '/' + nome).constData(),
                            O_WRONLY | O_CREAT | O_TRUNC, 0600);
        QVERIFY(fd >= 0);
        const ssize_t scritti = write(fd, contenuto, strlen(contenuto));
        // Closed before the check, which may return early.
        close(fd);
        QCOMPARE(scritti, ssize_t(strlen(contenuto)));
    }

    void CreaSocket()
    {
        // Stays open until cleanupTestCase. It is bind() below that makes the entry in the folder.
        m_socket = socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(m_socket >= 0);
        sockaddr_un indirizzo{};
        indirizzo.sun_family = AF_UNIX;
        const QByteArray percorso = Percorso("socket");
        // Strictly smaller, so that at least one zero from the initialization above remains after
        // the path as its terminator.
        QVERIFY(size_t(percorso.size()) < sizeof(indirizzo.sun_path));
        memcpy(indirizzo.sun_path, percorso.constData(), size_t(percorso.size()));
        QVERIFY(bind(m_socket, reinterpret_cast<sockaddr *>(&indirizzo), sizeof(indirizzo)) == 0);
    }

    // Exactly 4 GiB, all holes: a 32-bit length of it would read 0.
    void CreaFileSparso()
    {
        const int fd = open(Percorso("grande.htm").constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        QVERIFY(fd >= 0);
        // Extends the new file without writing data, so the result is kept until the descriptor is
        // closed and only then checked.
        const bool fatto = ftruncate(fd, QuattroGiB) == 0;
        close(fd);
        QVERIFY(fatto);
        QCOMPARE(QFileInfo(m_dir.filePath(QStringLiteral("grande.htm"))).size(), QuattroGiB);
    }

    QTemporaryDir m_dir;
    QString m_vecchiaCartella;
    int m_socket = -1;
};

LINDAVO_TEST_MAIN(TstModBas)
#include "tst_modbas.moc"
