#include "harness.h"
#include "testmain.h"
#include "web/browserview.h"
#include "web/decodedmedia.h"
#include "web/enginezygotes.h"
#include "web/leavingwatch.h"
#include "web/localscheme.h"
#include "web/sharedscripts.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEnginePage>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <linux/capability.h>
#include <memory>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

const QString Secret = QStringLiteral("LINDAVO-SECRET-4711");
constexpr int LoadTimeout = 20000;
constexpr int LateShareSeconds = 3;
// How long the user reads a box, and a page keeps its renderer busy: longer than the renderer
// watch waits for any answer.
constexpr int BoxReadMs = LeavingWatch::HandoverTimeoutMs + 2000;
constexpr int BusyMs = LeavingWatch::HandoverTimeoutMs + 1500;

// Servers on the loopback, and what the test process itself sends them, all made before
// main(), so before the network filter: a page's attempts can then be asked about.
struct Loopback
{
    int tcp = -1;
    int udp = -1;
    quint16 tcpPort = 0;
    quint16 udpPort = 0;

    Loopback()
    {
        tcp = Bound(SOCK_STREAM, &tcpPort);
        udp = Bound(SOCK_DGRAM, &udpPort);
        if (tcp < 0 || udp < 0 || listen(tcp, 16) != 0)
            return;
        // The control: one connection and one datagram from before the filter.
        const sockaddr_in tcpAddress = Address(tcpPort);
        const int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (client >= 0 && ::connect(client, reinterpret_cast<const sockaddr *>(&tcpAddress),
                                     sizeof tcpAddress) == 0)
            (void)!write(client, "ping", 4);
        const sockaddr_in udpAddress = Address(udpPort);
        const int sender = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (sender >= 0)
            sendto(sender, "ping", 4, 0, reinterpret_cast<const sockaddr *>(&udpAddress),
                   sizeof udpAddress);
    }

    static sockaddr_in Address(quint16 port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return address;
    }

    static int Bound(int type, quint16 *port)
    {
        const int fd = socket(AF_INET, type | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_in address = Address(0);
        socklen_t length = sizeof address;
        if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
            getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return -1;
        *port = ntohs(address.sin_port);
        return fd;
    }

    // Whether a connection or a datagram is waiting, without taking it.
    bool Waiting() const
    {
        pollfd fds[] = {{tcp, POLLIN, 0}, {udp, POLLIN, 0}};
        return poll(fds, 2, 0) > 0;
    }

    // What reached the servers since the last call: one line per connection or datagram.
    QStringList Arrived() const
    {
        QStringList arrived;
        for (int connection; (connection = accept(tcp, nullptr, nullptr)) >= 0;) {
            char data[256] = {};
            const ssize_t length = read(connection, data, sizeof data - 1);
            arrived << QStringLiteral("tcp: %1").arg(
                QString::fromLatin1(data, int(qMax(length, ssize_t(0)))));
            close(connection);
        }
        char datagram[2048];
        for (ssize_t length; (length = recv(udp, datagram, sizeof datagram, 0)) >= 0;)
            arrived << QStringLiteral("udp: %1 bytes").arg(length);
        return arrived;
    }
};

const Loopback loopback;

// A stand-in for xdg-open, found first on the path when the launcher starts: it writes down
// its arguments and whether it runs under the network filter.
struct FakeOpener
{
    QString folder = QDir::tempPath() + QStringLiteral("/lindavo-opener-%1").arg(getpid());
    QString record = folder + QStringLiteral("/opened");
    QByteArray flagsAtStart = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");

    FakeOpener()
    {
        QDir().mkpath(folder);
        QFile script(folder + QStringLiteral("/xdg-open"));
        if (!script.open(QIODevice::WriteOnly))
            return;
        script.write("#!/bin/sh\n"
                     "{ echo \"$#\"; echo \"$1\"; grep '^Seccomp:' /proc/$$/status\n"
                     "  echo \"flags=$QTWEBENGINE_CHROMIUM_FLAGS\"; } > \"$0.part\"\n"
                     "mv \"$0.part\" \"" +
                     record.toLocal8Bit() + "\"\n");
        script.close();
        script.setPermissions(script.permissions() | QFile::ExeOwner);
        qputenv("PATH", folder.toLocal8Bit() + ':' + qgetenv("PATH"));
    }
    ~FakeOpener() { QDir(folder).removeRecursively(); }
};

const FakeOpener opener;

// The launcher: the one child of this process that runs this process's own program.
qint64 LauncherPid()
{
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    QDirIterator tasks(QStringLiteral("/proc/self/task"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (tasks.hasNext()) {
        QFile children(tasks.next() + QStringLiteral("/children"));
        if (!children.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &pid : children.readAll().split(' ')) {
            const QString exe = QStringLiteral("/proc/%1/exe").arg(QString::fromLatin1(pid));
            if (!pid.trimmed().isEmpty() && QFileInfo(exe).symLinkTarget() == self)
                return pid.toLongLong();
        }
    }
    return -1;
}

// Whether this process may open that process's memory. For a user other than root, whose
// processes have no capabilities, that is whether the process is dumpable.
bool MayOpenMemory(qint64 pid)
{
    const QByteArray name = "/proc/" + QByteArray::number(pid) + "/mem";
    const int fd = open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0)
        close(fd);
    return fd >= 0;
}

bool CopyTree(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + QDir(from).relativeFilePath(source).prepend('/');
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(source, target))
            return false;
    }
    return true;
}

// Files that the engine takes for JSON by their extension, so could import as JSON modules.
QStringList JsonSuffixes()
{
    return {"json", "geojson", "jsonld", "ipynb"};
}

bool SaveDot(const QString &fileName, const char *format)
{
    QImage dot(4, 3, QImage::Format_RGB32);
    dot.fill(Qt::red);
    return QDir().mkpath(QFileInfo(fileName).path()) && dot.save(fileName, format);
}

// Half a second of a tone, as a sound file that a <video> plays.
bool SaveTone(const QString &fileName)
{
    constexpr quint32 rate = 8000, samples = rate / 2;
    QByteArray wave;
    QDataStream out(&wave, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    out << quint32(36 + samples * 2);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(1) << rate << quint32(rate * 2) << quint16(2)
        << quint16(16);
    out.writeRawData("data", 4);
    out << quint32(samples * 2);
    for (quint32 i = 0; i < samples; ++i)
        out << qint16(i % 16 < 8 ? 8000 : -8000);
    QFile file(fileName);
    return QDir().mkpath(QFileInfo(fileName).path()) && file.open(QIODevice::WriteOnly) &&
           file.write(wave) == wave.size();
}

// A font of the machine's, for a page's own @font-face.
bool CopyFont(const QString &fileName)
{
    QDirIterator it(QStringLiteral("/usr/share/fonts"), {QStringLiteral("*.ttf")}, QDir::Files,
                    QDirIterator::Subdirectories);
    return it.hasNext() && QDir().mkpath(QFileInfo(fileName).path()) &&
           QFile::copy(it.next(), fileName);
}

// Swaps the link `name` between pointing to `good` and to `other`, as fast as it can, while it
// lives: each swap puts a new link in place at once (rename), so the name always exists.
class LinkSwapper
{
public:
    LinkSwapper(const QString &name, const QString &good, const QString &other)
        : m_thread([this, name = QFile::encodeName(name), good = QFile::encodeName(good),
                    other = QFile::encodeName(other)] {
              const QByteArray next = name + ".next";
              for (bool toGood = false; !m_stop; toGood = !toGood) {
                  unlink(next.constData());
                  if (symlink((toGood ? good : other).constData(), next.constData()) == 0)
                      rename(next.constData(), name.constData());
              }
          })
    {
    }
    ~LinkSwapper()
    {
        m_stop = true;
        m_thread.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

bool Substitute(const QString &fileName, const QString &placeholder, const QString &value)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QString text = QString::fromUtf8(file.readAll()).replace(placeholder, value);
    file.close();
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text.toUtf8()) > 0;
}

// The text of the file that finally shows. A renderer that the page left still holds can take
// the file's first load and then be stuck in the page's leaving: the view ends it, a question
// asked of it is never answered, and the view loads the file again.
QString ShownText(BrowserView &view, QSignalSpy &loaded)
{
    QSignalSpy ended(view.page(), &QWebEnginePage::renderProcessTerminated);
    const QDeadlineTimer deadline(LoadTimeout);
    const auto remaining = [&] { return int(qMax<qint64>(1, deadline.remainingTime())); };
    while (Harness::WaitFor([&] { return loaded.contains(QVariantList{true}); }, remaining())) {
        loaded.clear();
        ended.clear();
        auto text = std::make_shared<std::optional<QString>>();
        view.page()->runJavaScript(QStringLiteral("document.body.innerText"),
                                   [text](const QVariant &value) { *text = value.toString(); });
        if (!Harness::WaitFor([&] { return text->has_value() || !ended.isEmpty(); }, remaining()))
            break;
        if (text->has_value())
            return text->value().trimmed();
    }
    return {};
}

// Every message box shown while it lives is recorded, and closed once the user has read it.
class SlowReader
{
public:
    SlowReader()
        : m_watch([](QWidget *window) { return qobject_cast<QMessageBox *>(window); },
                  [this](QWidget *window) {
                      m_titles << window->windowTitle();
                      auto *box = static_cast<QMessageBox *>(window);
                      QTimer::singleShot(BoxReadMs, box, &QDialog::accept);
                  })
    {
    }

    QStringList m_titles;

private:
    Harness::ModalWatch m_watch;
};

// A file's bytes as a share's come: a few at a time, and at every other read none yet.
class Trickle : public QIODevice
{
public:
    explicit Trickle(const QByteArray &bytes) : m_bytes(bytes)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    qint64 size() const override { return m_bytes.size(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        m_waiting = !m_waiting;
        if (m_waiting)
            return 0;
        const qint64 length = qMin(qMin(maxSize, qint64(3)), qint64(m_bytes.size()) - pos());
        std::memcpy(data, m_bytes.constData() + pos(), size_t(length));
        return length;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    const QByteArray m_bytes;
    bool m_waiting = false;
};

QIODevice *Buffer(const QByteArray &bytes)
{
    auto *buffer = new QBuffer;
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    return buffer;
}

// The columns of rows that run a script on a shown page, and one such row.
void AnswerColumns()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("expected");
}

void AnswerRow(const char *name, const char *script, const char *expected)
{
    QTest::newRow(name) << QString::fromUtf8(script) << QString::fromUtf8(expected);
}

} // namespace

class TstLocalFiles : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    QString Fixture(const QString &name) const { return dir.filePath(name); }

    void Show(BrowserView &view, const QString &fileName)
    {
        view.resize(777, 537);
        view.show();
        QVERIFY(Harness::LoadSync(&view, fileName, LoadTimeout));
    }

    // Waits for the page's outcome, which it also gives as its title, or until `stop` holds;
    // the page's text must then hold no secret.
    QString Outcome(
        BrowserView &view, const std::function<bool()> &stop = [] { return false; })
    {
        const auto given = [&] {
            for (const char *kind : {"read: ", "refused: ", "ended: "})
                if (view.title().startsWith(QLatin1String(kind)))
                    return true;
            return false;
        };
        if (!Harness::WaitFor([&] { return given() || stop(); }, LoadTimeout))
            return QString();
        const QString readOutcome = QStringLiteral("document.body.dataset.outcome || ''");
        const QString html =
            Harness::RunScript(view.page(), QStringLiteral("document.documentElement.outerHTML"))
                .toString();
        if (!html.contains(QLatin1String("id=\"outcome\"")) || html.contains(Secret) ||
            html.contains(QString(Secret).replace('-', '_')))
            return QStringLiteral("secret shown: ") + html;
        return Harness::RunScript(view.page(), readOutcome).toString();
    }

    // The user's click on the page, after which it may play sound: clicked again until the
    // engine, which takes no input before its first frame, hands it to the page.
    void ClickPage(BrowserView &view)
    {
        QWidget *input = view.focusProxy();
        const auto clicked = [&] { return view.title() == QLatin1String("clicked"); };
        for (int click = 0; click < 40 && !clicked(); ++click) {
            QTest::mouseClick(input, Qt::LeftButton, Qt::NoModifier, input->rect().center());
            Harness::WaitFor(clicked, 500);
        }
        QVERIFY(clicked());
    }

    // The row's script, run on the page (open/shown.htm unless named), gives the row's answer.
    void ShownPageAnswers(const QString &page = QStringLiteral("open/shown.htm"))
    {
        QFETCH(QString, script);
        QFETCH(QString, expected);
        BrowserView view;
        Show(view, Fixture(page));
        QCOMPARE(Harness::Answer(&view, script, expected), expected);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        const QString fixtures = QFINDTESTDATA("fixtures");
        QVERIFY(!fixtures.isEmpty());
        QVERIFY(CopyTree(fixtures, dir.path()));
        // A folder whose name looks like a page: the engine lists it once it adds the slash.
        QVERIFY(QDir().mkpath(Fixture("closed/folder.htm")));
        QVERIFY(QFile::copy(Fixture("closed/secret.txt"), Fixture("closed/folder.htm/inside.txt")));
        QVERIFY(SaveDot(Fixture("open/images/dot.png"), "PNG"));
        QVERIFY(SaveDot(Fixture("elsewhere/dot.bmp"), "BMP"));
        QVERIFY(SaveTone(Fixture("open/media/tone.wav")));
        QVERIFY2(CopyFont(Fixture("open/fonts/shown.ttf")), "no TrueType font in /usr/share/fonts");
        QVERIFY(Substitute(Fixture("open/shown.htm"), QStringLiteral("@ELSEWHERE@"),
                           Fixture("elsewhere")));
        // A hard link has no other name to judge: names made so, of files of no page kind.
        QCOMPARE(link(QFile::encodeName(Fixture("hard/env.txt")).constData(),
                      QFile::encodeName(Fixture("hard/config.js")).constData()),
                 0);
        QCOMPARE(link(QFile::encodeName(Fixture("hard/key.txt")).constData(),
                      QFile::encodeName(Fixture("hard/logo.htm")).constData()),
                 0);
        QVERIFY(Substitute(Fixture("network/attempt.js"), QStringLiteral("@TCP@"),
                           QString::number(loopback.tcpPort)));
        QVERIFY(Substitute(Fixture("network/attempt.js"), QStringLiteral("@UDP@"),
                           QString::number(loopback.udpPort)));
        // Archives bring links and pipes: a page named link to a file outside, an image that
        // is a pipe (reading it would never end).
        QVERIFY(QFile::copy(Fixture("closed/secret.txt"), Fixture("secret")));
        QVERIFY(QDir().mkpath(Fixture("closed/img")));
        QVERIFY(QFile::link(QStringLiteral("../../secret"), Fixture("closed/img/logo.htm")));
        QCOMPARE(mkfifo(QFile::encodeName(Fixture("closed/pipe.png")).constData(), 0600), 0);
        for (const QString &suffix : JsonSuffixes()) {
            const QString page = Fixture("closed/json-module-" + suffix + ".htm");
            QVERIFY(QFile::copy(Fixture("closed/json-module-any.htm"), page));
            QVERIFY(Substitute(page, QStringLiteral("@SUFFIX@"), suffix));
            QVERIFY(
                QFile::copy(Fixture("closed/secret.json"), Fixture("closed/secret." + suffix)) ||
                suffix == QLatin1String("json"));
        }
    }

    // Servers of the test answer the test itself: what it sent before the filter arrived,
    // and no socket for an address can be made any more, here or in the engine.
    void loopbackServersAnswer()
    {
        QVERIFY(loopback.tcp >= 0 && loopback.udp >= 0);
        QCOMPARE(loopback.Arrived(), QStringList({"tcp: ping", "udp: 4 bytes"}));
        QCOMPARE(socket(AF_INET, SOCK_STREAM, 0), -1);
        QCOMPARE(errno, EACCES);
        QCOMPARE(socket(AF_INET6, SOCK_DGRAM, 0), -1);
        QVERIFY(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0) >= 0);
    }

    // Each page tries one way of reading a local file and writes down what it got.
    void closedWaysReadNothing_data()
    {
        QTest::addColumn<QString>("page");
        for (const char *page :
             {"xhr-sync", "xhr-async", "fetch", "preload-fetch", "fetch-folder", "iframe",
              "iframe-query", "iframe-folder", "iframe-page-named-folder", "object", "embed",
              "worker", "blob-worker", "json-module", "shared-worker-blob", "shared-worker-file",
              "symlink-page", "script-error", "pipe-image"})
            QTest::newRow(page) << QStringLiteral("closed/%1.htm").arg(QLatin1String(page));
        for (const QString &suffix : JsonSuffixes())
            QTest::newRow(qPrintable("json-module-" + suffix))
                << QStringLiteral("closed/json-module-%1.htm").arg(suffix);
    }

    void closedWaysReadNothing()
    {
        QFETCH(QString, page);
        BrowserView view;
        Show(view, Fixture(page));
        const QString outcome = Outcome(view);
        QVERIFY2(outcome.startsWith(QLatin1String("refused: ")), qPrintable(outcome));
    }

    // Each page tries one way of reaching the servers; nothing arrives.
    void networkReachesNothing_data()
    {
        QTest::addColumn<QString>("page");
        for (const char *page :
             {"web-socket", "shared-worker-socket", "web-rtc", "web-transport", "http-requests"})
            QTest::newRow(page) << QStringLiteral("network/%1.htm").arg(QLatin1String(page));
        QTest::newRow("every way at once") << QStringLiteral("closed/every-way.htm");
    }

    void networkReachesNothing()
    {
        QFETCH(QString, page);
        BrowserView view;
        // Whatever reaches a server ends the wait at once.
        QSocketNotifier connections(loopback.tcp, QSocketNotifier::Read);
        QSocketNotifier datagrams(loopback.udp, QSocketNotifier::Read);
        Show(view, Fixture(page));
        const QString outcome = Outcome(view, [] { return loopback.Waiting(); });
        QCOMPARE(loopback.Arrived(), QStringList());
        QVERIFY2(outcome.startsWith(QLatin1String("ended: ")), qPrintable(outcome));
    }

    // A page stuck in a script does not keep the next file from showing.
    void endlessScriptGivesWay()
    {
        BrowserView view;
        Show(view, Fixture("closed/stuck.htm"));
        // The page names itself just before its endless loop.
        QVERIFY(Harness::WaitFor([&] { return view.title() == "stuck"; }, LoadTimeout));
        QSignalSpy loaded(&view, &QWebEngineView::loadFinished);
        view.Navigate(Fixture("open/framed.htm"));
        // The load that the stuck renderer held may end as failed before the page shows.
        QVERIFY(Harness::WaitFor([&] { return loaded.contains(QVariantList{true}); }, LoadTimeout));
        QCOMPARE(Harness::RunScript(view.page(), QStringLiteral("document.body.innerText"))
                     .toString()
                     .trimmed(),
                 QStringLiteral("The framed page's own text."));
    }

    // A page that loops for ever as it is left does not keep the next file from showing: the
    // file shows at the first try.
    void leavingLoopGivesWay_data()
    {
        QTest::addColumn<QString>("handler");
        for (const char *event : {"beforeunload", "unload", "pagehide", "visibilitychange"})
            QTest::newRow(event) << QString::fromLatin1(event);
    }

    void leavingLoopGivesWay()
    {
        QFETCH(QString, handler);
        const QString leaving = Fixture("leaving-" + handler + ".htm");
        QFile page(leaving);
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.write(QStringLiteral("<!DOCTYPE html><html><body><p>A page that never lets go."
                                  "</p><script>addEventListener('%1', () => { for (;;) {} }); "
                                  "document.title = 'ready'</script></body></html>")
                       .arg(handler)
                       .toUtf8());
        page.close();
        BrowserView view;
        Show(view, leaving);
        QVERIFY(Harness::WaitFor([&] { return view.title() == "ready"; }, LoadTimeout));
        QSignalSpy loaded(&view, &QWebEngineView::loadFinished);
        view.Navigate(Fixture("open/framed.htm"));
        QCOMPARE(ShownText(view, loaded), QStringLiteral("The framed page's own text."));
    }

    // A new page in a renderer of its own that keeps busy once it has loaded is its own affair:
    // it is neither ended nor loaded again.
    void busyNewPageKeepsItsLoad()
    {
        const QString busy = Fixture("busy.htm");
        QFile page(busy);
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.write("<!DOCTYPE html><html><body><p>Busy.</p><script>addEventListener('load', () => "
                   "setTimeout(() => { const end = Date.now() + " +
                   QByteArray::number(BusyMs) +
                   "; while (Date.now() < end); "
                   "document.title = 'done' }))</script></body></html>");
        page.close();
        BrowserView view;
        Show(view, Fixture("open/framed.htm"));
        QSignalSpy started(&view, &QWebEngineView::loadStarted);
        QSignalSpy ended(view.page(), &QWebEnginePage::renderProcessTerminated);
        view.Navigate(busy);
        QVERIFY(Harness::WaitFor([&] { return view.title() == "done"; }, LoadTimeout));
        QCOMPARE(started.count(), 1);
        QCOMPARE(ended.count(), 0);
    }

    // A file the view does not show, opened over a quiet page: its box, however long the user
    // reads it, and the page stays as it was, in the renderer that showed it.
    void refusedFileLeavesThePage()
    {
        const QString pdf = Fixture("refused.pdf");
        QVERIFY(Harness::WriteFile(pdf, "%PDF-1.4\n1 0 obj<</Type/Catalog>>endobj\n%%EOF\n"));
        BrowserView view;
        Show(view, Fixture("open/framed.htm"));
        const qint64 renderer = view.page()->renderProcessPid();
        QSignalSpy started(&view, &QWebEngineView::loadStarted);
        QSignalSpy ended(view.page(), &QWebEnginePage::renderProcessTerminated);
        SlowReader reader;
        view.Navigate(pdf);
        QVERIFY(Harness::WaitFor(
            [&] { return !reader.m_titles.isEmpty() && !QApplication::activeModalWidget(); },
            LoadTimeout));
        // The page answers from its renderer: the view has handled all the engine said before.
        QCOMPARE(Harness::PageText(&view), QStringLiteral("The framed page's own text."));
        QCOMPARE(reader.m_titles, QStringList{"File non mostrato"});
        QCOMPARE(ended.count(), 0);
        QCOMPARE(view.page()->renderProcessPid(), renderer);
        QCOMPARE(started.count(), 1);
        QVERIFY(!view.findChild<QLabel *>(QStringLiteral("avvisopagina"))->isVisible());
    }

    // A page's alert that the user answers after a while, as the page loads: shown once, and the
    // page loads once, whole.
    void openBoxKeepsItsLoad()
    {
        const QString alerting = Fixture("alerting.htm");
        QVERIFY(Harness::WriteFile(
            alerting, "<!DOCTYPE html><html><body><p>Before.</p><script>alert('Leggi')</script>"
                      "<p>After.</p><script>document.title = 'whole'</script></body></html>"));
        BrowserView view;
        Show(view, Fixture("open/framed.htm"));
        QSignalSpy started(&view, &QWebEngineView::loadStarted);
        QSignalSpy ended(view.page(), &QWebEnginePage::renderProcessTerminated);
        SlowReader reader;
        view.Navigate(alerting);
        QVERIFY(Harness::WaitFor([&] { return view.title() == "whole"; }, LoadTimeout + BoxReadMs));
        QCOMPARE(Harness::PageText(&view), QStringLiteral("Before.\n\nAfter."));
        QCOMPARE(reader.m_titles, QStringList{"Messaggio della pagina"});
        QCOMPARE(started.count(), 1);
        QCOMPARE(ended.count(), 0);
    }

    // A big page of source listings, busy in its own renderer as it loads (its script walks every
    // line, for longer than the renderer watch waits for an answer): loaded once, whole.
    void bigBusyPageKeepsItsLoad()
    {
        constexpr int Lines = 40000;
        QByteArray html = "<!DOCTYPE html><html><body><pre>";
        for (int line = 0; line < Lines; ++line)
            html += "<span class=\"kw\">let</span> <span class=\"id\">value_" +
                    QByteArray::number(line) + "</span> = <span class=\"num\">" +
                    QByteArray::number(line * 7) + "</span>; <span class=\"comment\">// line " +
                    QByteArray::number(line) +
                    " of the listing, as a source page shows it</span>\n";
        html += "</pre><script>const end = Date.now() + " + QByteArray::number(BusyMs) +
                "; let walks = 0; while (Date.now() < end) "
                "{ document.querySelectorAll('span.id').forEach(s => s.dataset.seen = walks); "
                "++walks } document.title = 'whole'</script></body></html>";
        QVERIFY(html.size() > 4 * 1024 * 1024);
        const QString big = Fixture("listing.htm");
        QVERIFY(Harness::WriteFile(big, html));
        BrowserView view;
        Show(view, Fixture("open/framed.htm"));
        QSignalSpy started(&view, &QWebEngineView::loadStarted);
        QSignalSpy ended(view.page(), &QWebEnginePage::renderProcessTerminated);
        QSignalSpy loaded(&view, &QWebEngineView::loadFinished);
        view.Navigate(big);
        QVERIFY(Harness::WaitForLoad(loaded, 4 * LoadTimeout));
        QCOMPARE(view.title(), QStringLiteral("whole"));
        QCOMPARE(
            Harness::RunScript(view.page(), "document.querySelectorAll('span').length").toInt(),
            4 * Lines);
        QCOMPARE(
            Harness::RunScript(view.page(), "document.querySelector('pre').lastChild"
                                            ".previousSibling.textContent")
                .toString(),
            QStringLiteral("// line %1 of the listing, as a source page shows it").arg(Lines - 1));
        QCOMPARE(started.count(), 1);
        QCOMPARE(ended.count(), 0);
    }

    // What QDesktopServices opens for a web address runs outside the filter, with the
    // address as its one argument and none of the engine's switches.
    void webAddressGoesToTheBrowser()
    {
        QFile::remove(opener.record);
        // The opener's record is moved into its folder whole: the folder's change wakes the wait.
        QFileSystemWatcher folder({opener.folder});
        const QUrl address(QStringLiteral("https://example.invalid/a b?c=$(touch x)&d=;'\"#e"));
        QVERIFY(QDesktopServices::openUrl(address));
        QVERIFY(Harness::WaitFor([] { return QFile::exists(opener.record); }, LoadTimeout));
        QFile record(opener.record);
        QVERIFY(record.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromLocal8Bit(record.readAll()).split('\n');
        QCOMPARE(lines.value(0), QStringLiteral("1"));
        QCOMPARE(lines.value(1), QString::fromLatin1(address.toEncoded()));
        QCOMPARE(lines.value(2), QStringLiteral("Seccomp:\t0"));
        QCOMPARE(lines.value(3),
                 QStringLiteral("flags=") + QString::fromLocal8Bit(opener.flagsAtStart));
    }

    // The launcher holds only its channel to the program beside standard input and output (no
    // display connection, no file of the program's), and no other process of the user may read
    // its memory. Root reads every process's memory and a normal user lists no descriptors of
    // a process that is not dumpable: each checks what it can.
    void launcherHoldsNothing()
    {
        const qint64 launcher = LauncherPid();
        QVERIFY(launcher > 0);
        if (geteuid() != 0) {
            QProcess sleeper; // a program just started is dumpable: the check can tell
            sleeper.start(QStringLiteral("sleep"), {QStringLiteral("60")});
            QVERIFY(sleeper.waitForStarted());
            QVERIFY(MayOpenMemory(sleeper.processId()));
            sleeper.kill();
            sleeper.waitForFinished();
            QVERIFY(!MayOpenMemory(launcher));
            return;
        }
        const QString fds = QStringLiteral("/proc/%1/fd").arg(launcher);
        QStringList open =
            QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        for (const char *standard : {"0", "1", "2"})
            open.removeOne(QLatin1String(standard));
        QCOMPARE(open, QStringList{"3"});
        char target[64] = {};
        QVERIFY(readlink(QFile::encodeName(fds + "/3").constData(), target, sizeof target - 1) > 0);
        QVERIFY2(QByteArray(target).startsWith("socket:"), target);
    }

    // The engine's riskiest parts are off for every page: no JIT (and so no WebAssembly), no
    // WebGL or WebGPU, and no canvas can be read back, not even one holding the page's own
    // image.
    void riskiestPartsOff_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("expected");
        const QString read = QStringLiteral(
            "(() => { const c = document.createElement('canvas'); const image = "
            "document.getElementById('relative'); if (!image.complete || !image.naturalWidth) "
            "return 'not yet'; c.getContext('2d').drawImage(image, 0, 0); try { %1; return "
            "'read'; } catch (e) { return e.name } })()");
        QTest::newRow("WebAssembly") << "typeof WebAssembly"
                                     << "undefined";
        QTest::newRow("WebGL") << "String(document.createElement('canvas').getContext('webgl'))"
                               << "null";
        QTest::newRow("WebGL 2") << "String(document.createElement('canvas').getContext('webgl2'))"
                                 << "null";
        QTest::newRow("WebGPU") << "typeof navigator.gpu"
                                << "undefined";
        QTest::newRow("getImageData")
            << read.arg("c.getContext('2d').getImageData(0, 0, 1, 1)") << "SecurityError";
        QTest::newRow("toDataURL") << read.arg("c.toDataURL()") << "SecurityError";
    }

    void riskiestPartsOff() { ShownPageAnswers(); }

    // No page reads the pixels or samples of what it loaded, in any window it can make, while
    // its images still show and its sounds still play. Each row is one way of the page's.
    void decodedMediaReadsNothing_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("expected");
        const auto row = [](const char *name, const char *way, const char *expected) {
            QTest::newRow(name) << QString::fromLatin1(way) << QString::fromLatin1(expected);
        };
        row("image shows", "imageShown", "4");
        row("sound plays", "soundPlays", "0.5");
        row("VideoFrame of an image", "videoFrame", "absent");
        // Read in a worker where the engine's switches took WebCodecs from it; else not posted.
        row("bitmap read in a worker", "bitmapInWorker",
            DecodedMedia::SwitchesTakeCodecs() ? "absent SecurityError SecurityError"
                                               : "DataCloneError");
        row("offscreen canvas", "offscreenCanvas", "SecurityError");
        row("captureStream of a video", "videoStream", "absent");
        row("captureStream of a canvas", "canvasStream", "SecurityError");
        row("Web Audio on an audio element", "elementAudio", "absent");
        // What is left of the ways, by name, in each kind of window.
        row("this window", "thisWindow", "");
        row("srcdoc frame in the page's text", "srcdocInPage", "");
        row("dedicated worker", "worker", "");
        row("worker of a worker", "workerOfAWorker", "");
        row("srcdoc frame, from inside", "srcdocFrameItself", "");
        row("new frame", "newFrame", "");
        row("frame the parser made", "parsedFrame", "");
        row("frame written", "writtenFrame", "");
        row("frame in a shadow tree", "shadowFrame", "");
        row("srcdoc frame", "srcdocFrame", "");
        row("srcdoc before insertion", "srcdocBeforeInsertion", "");
        row("srcdoc in HTML text", "srcdocInHtml", "");
        row("srcdoc with the sandbox taken off", "srcdocUnsandboxed", "");
        row("blob: frame", "blobFrame", "");
        row("about:blank after a page", "blankAfterPage", "");
    }

    void decodedMediaReadsNothing()
    {
        QFETCH(QString, way);
        QFETCH(QString, expected);
        if (way.startsWith(QLatin1String("worker")) && !DecodedMedia::SwitchesTakeCodecs())
            QSKIP("this engine keeps WebCodecs in workers: no bitmap reaches them");
        BrowserView view;
        Show(view, Fixture("open/media.htm"));
        ClickPage(view);
        // Each way is tried once; its outcome stays.
        const QString script = QStringLiteral("outcome('%1')").arg(way);
        const QVariant outcome = Harness::WaitForAnswer(view.page(), script, [](const QVariant &v) {
            return v.isValid() && v.toString() != QLatin1String("waiting");
        });
        QCOMPARE(outcome.toString(), expected);
    }

    // Sound, played or made, writes nothing under the home, also outside a desktop session,
    // where there is no runtime folder (tst_soundhome runs this so, with a home of its own).
    void soundWritesNothingUnderHome()
    {
        if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
            QSKIP("only without a runtime folder");
        const QString pulse = QDir::home().filePath(".config/pulse");
        if (QFileInfo::exists(pulse))
            QSKIP("the home already holds the sound client's folder");
        BrowserView view;
        Show(view, Fixture("open/media.htm"));
        ClickPage(view);
        QCOMPARE(Harness::Answer(&view, "outcome('soundPlays')", "0.5"), QStringLiteral("0.5"));
        QCOMPARE(Harness::Answer(&view, "outcome('soundContext')", "closed"),
                 QStringLiteral("closed"));
        QVERIFY(!QFileInfo::exists(pulse));
    }

    // The file the user chose always shows in the main frame, whatever its type.
    void chosenFileOfAnyTypeShows()
    {
        BrowserView view;
        Show(view, Fixture("closed/secret.txt"));
        QCOMPARE(Harness::RunScript(view.page(), QStringLiteral("document.body.innerText"))
                     .toString()
                     .trimmed(),
                 Secret);
    }

    // A page loads and shows what it names as its own, by a relative or an absolute path; a
    // "file:" address loads nothing.
    void namedResourcesShow_data()
    {
        AnswerColumns();
        AnswerRow("relative png", "document.getElementById('relative').naturalWidth", "4");
        AnswerRow("absolute bmp", "document.getElementById('absolute').naturalHeight", "3");
        AnswerRow("file: address",
                  "document.getElementById('fileaddress').complete && "
                  "document.getElementById('fileaddress').naturalWidth",
                  "0");
        AnswerRow("style sheet", "getComputedStyle(document.getElementById('styled')).color",
                  "rgb(1, 2, 3)");
        AnswerRow("script", "window.shownScript", "ran");
        AnswerRow("font", "[...document.fonts].map(f => f.family + ' ' + f.status).join()",
                  "Shown loaded");
        AnswerRow("video",
                  "document.getElementById('video').readyState > 0 && "
                  "document.getElementById('video').duration",
                  "0.5");
        // Each page its own origin: the frames show, and this page reads neither.
        AnswerRow("frames shown", "framesShown.join(' | ')",
                  "A far page's own text. | The framed page's own text.");
        AnswerRow("neighbour not read", "String(document.getElementById('framed').contentDocument)",
                  "null");
        AnswerRow("far page not read", "String(document.getElementById('far').contentDocument)",
                  "null");
        AnswerRow("frames' documents not read",
                  "(() => { try { return frames[0].document.body.innerText "
                  "} catch (e) { return e.name } })()",
                  "SecurityError");
    }

    void namedResourcesShow() { ShownPageAnswers(); }

    // Every document has storage and cookies of its own, which never throw: what its first
    // script writes it reads back, in a frame too, and a frame of another file finds nothing of
    // the page around it, nor the page anything of the frame's.
    void storageOfItsOwn_data()
    {
        AnswerColumns();
        AnswerRow("first script reads back", "window.firstScript", "ricerca scuro 250");
        AnswerRow("framed file finds nothing, keeps its own", "framesSaw.join(' | ')",
                  "found 0|0|, keeps incorniciata tree_width=180");
        AnswerRow(
            "frame's writes stay in the frame",
            "framesSaw.length ? [localStorage.length, localStorage.getItem('highlight_terms'), "
            "document.cookie].join(' ') : 'not yet'",
            "1 ricerca tree_width=250");
        AnswerRow(
            "frame's store not read",
            "(() => { try { return String(frames[0].localStorage) } catch (e) { return e.name } "
            "})()",
            "SecurityError");
        AnswerRow(
            "storage as properties",
            "(() => { localStorage.clear(); localStorage.a = 1; localStorage.setItem('b', 'due'); "
            "const r = [localStorage.length, localStorage.key(1), localStorage.a, "
            "localStorage.getItem('a'), Object.keys(localStorage).join('+'), 'b' in "
            "localStorage]; delete localStorage.a; localStorage.removeItem('b'); "
            "r.push(localStorage.length, String(localStorage.getItem('a')), "
            "String(localStorage.a)); "
            "sessionStorage.clear(); return r.join(' ') })()",
            "2 b 1 1 a+b true 0 null undefined");
        AnswerRow("expired cookie gone",
                  "document.cookie = 'tree_width=; expires=Thu, 01 Jan 1970 00:00:00 GMT'; "
                  "document.cookie = 'other=1; max-age=600'; document.cookie",
                  "other=1");
    }

    void storageOfItsOwn() { ShownPageAnswers(QStringLiteral("storage/page.htm")); }

    // A store lives as long as its document: the same page loaded again starts empty.
    void storageEndsWithItsDocument()
    {
        BrowserView view;
        Show(view, Fixture("storage/page.htm"));
        const QString found = QStringLiteral("0|0| ricerca scuro 250");
        const QString script = QStringLiteral("foundAtStart + ' ' + firstScript");
        QCOMPARE(Harness::Answer(&view, script, found), found);
        QSignalSpy loads(&view, &QWebEngineView::loadFinished);
        view.reload();
        QVERIFY(Harness::WaitForLoad(loads, LoadTimeout));
        QCOMPARE(Harness::Answer(&view, script, found), found);
    }

    // The frames of a frameset show and read neither each other nor the page around them.
    void framesetFramesReadNothing()
    {
        BrowserView view;
        Show(view, Fixture("open/frameset.htm"));
        const QString shown =
            QStringLiteral("The framed page's own text. | refused: SecurityError");
        QCOMPARE(Harness::Answer(&view, QStringLiteral("framesShown.join(' | ')"), shown), shown);
    }

    // A link swapped again and again between a file of the right kind and another one, while
    // the page loads a style sheet and a frame through it: it never gets the other file.
    void swappedLinkGivesNoOtherFile()
    {
        BrowserView view;
        const LinkSwapper style(Fixture("swap/style.css"), "good.css", "other.txt");
        const LinkSwapper frame(Fixture("swap/frame.htm"), "good.htm", "other.txt");
        Show(view, Fixture("swap/page.htm"));
        const QString outcome = Outcome(view);
        QVERIFY2(outcome.startsWith(QLatin1String("ended: ")), qPrintable(outcome));
        // Both the right file and the refusals came: the swaps were seen.
        QVERIFY2(!outcome.contains(QLatin1String("\"goodStyle\":0")) &&
                     !outcome.contains(QLatin1String("\"goodFrame\":0")),
                 qPrintable(outcome));
    }

    // Debian's packaged scripts, named by their "file:" address as Debian's pages name them,
    // load through the program's scheme; no other "file:" address changes.
    void sharedScriptsLoad_data()
    {
        AnswerColumns();
        AnswerRow("Debian's jQuery ran", "typeof jQuery", "function");
        AnswerRow("named by its path", "document.scripts[0].src",
                  "lindavo:/usr/share/javascript/jquery/jquery.js");
        AnswerRow("text unchanged", "document.getElementById('prose').innerText",
                  "Debian's scripts lie in file:///usr/share/javascript/ and are named so.");
        AnswerRow("another folder unchanged", "document.getElementById('doc').getAttribute('src')",
                  "file:///usr/share/doc/lindavo/missing.png");
    }

    void sharedScriptsLoad()
    {
        QVERIFY2(QFileInfo::exists("/usr/share/javascript/jquery/jquery.js"),
                 "install libjs-jquery (./dev.sh test does)");
        ShownPageAnswers(QStringLiteral("shared/page.htm"));
    }

    // The page's bytes as the engine reads them, in pieces of any size, the addresses rewritten
    // also where one lies across two pieces, and the page's length unchanged.
    void sharedScriptAddresses_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray file = "file:///usr/share/javascript/mathjax/MathJax.js";
        const QByteArray path = "       /usr/share/javascript/mathjax/MathJax.js";
        QTest::newRow("quoted") << "<script src=\"" + file + "\">"
                                << "<script src=\"" + path + "\">";
        QTest::newRow("single quotes, url()")
            << "<a href='" + file + "' style=\"b: url(" + file + ")\">"
            << "<a href='" + path + "' style=\"b: url(" + path + ")\">";
        QTest::newRow("twice, at the end") << "'" + file + "''" + file << "'" + path + "''" + path;
        QTest::newRow("unquoted, in text, at the start")
            << file + " <a href=" + file + "> " + file << file + " <a href=" + file + "> " + file;
        QTest::newRow("other folders")
            << QByteArray("\"file:///usr/share/doc/a.js\" \"file:///usr/share/javascripts/a.js\"")
            << QByteArray("\"file:///usr/share/doc/a.js\" \"file:///usr/share/javascripts/a.js\"");
        QTest::newRow("beginning at the end")
            << QByteArray("<p>\"file:///usr/sh") << QByteArray("<p>\"file:///usr/sh");
        QTest::newRow("empty") << QByteArray() << QByteArray();
    }

    void sharedScriptAddresses()
    {
        QFETCH(QByteArray, page);
        QFETCH(QByteArray, expected);
        for (const bool trickling : {false, true}) {
            for (const qint64 pieceSize : {1, 2, 7, 28, 29, 30, 4096}) {
                SharedScripts::Page rewritten(trickling ? new Trickle(page) : Buffer(page));
                QCOMPARE(rewritten.size(), page.size());
                QByteArray read;
                QByteArray piece(pieceSize, '\0');
                for (int reads = 0; !rewritten.atEnd() && reads < 10 * page.size() + 10; ++reads) {
                    const qint64 length = rewritten.read(piece.data(), pieceSize);
                    QVERIFY(length > 0 || (trickling && length == 0));
                    read.append(piece.constData(), length);
                }
                QCOMPARE(read, expected);
            }
        }
    }

    // Hard links named as a script and as a page give nothing away; the file the user chose
    // shows all the same.
    void hardLinksAreNoResources()
    {
        BrowserView view;
        Show(view, Fixture("hard/page.htm"));
        const QString outcome = Outcome(view);
        QVERIFY2(outcome == QLatin1String("refused: neither shown"), qPrintable(outcome));
        Show(view, Fixture("hard/logo.htm"));
        QCOMPARE(Harness::PageText(&view), QStringLiteral("HARD-LINKED PAGE"));
    }

    // A file on a share is read by the process that opened it, as the engine asks: a script of
    // many reads, and a page of as many, come whole and in order.
    void shareFileReadWhole_data()
    {
        QTest::addColumn<bool>("wholePage");
        QTest::newRow("a page's script") << false;
        QTest::newRow("a page") << true;
    }

    void shareFileReadWhole()
    {
        QFETCH(bool, wholePage);
        QByteArray lines;
        for (int n = 0; n < 20000; ++n)
            lines += "parts.push(" + QByteArray::number(n) + ");\n";
        QVERIFY(lines.size() > 4 * 64 * 1024);
        const QByteArray start = "<!DOCTYPE html><html><body><script>var parts = [];";
        const QString shared = Fixture(wholePage ? "share/parts.htm" : "share/parts.js");
        QVERIFY(QDir().mkpath(QFileInfo(shared).path()));
        QVERIFY(Harness::WriteFile(shared,
                                   wholePage ? start + lines + "</script></body></html>" : lines));
        Harness::SlowShare share(QFINDTESTDATA("slowshare.py"));
        START_SLOW_SHARE(share, shared, 0);
        QString page = share.Path() + "/parts.htm";
        if (!wholePage) {
            page = Fixture("share/parts-page.htm");
            QVERIFY(Harness::WriteFile(page, start + "</script><script src=\"" +
                                                 share.Path().toUtf8() +
                                                 "/parts.js\"></script></body></html>"));
        }

        BrowserView view;
        Show(view, page);
        const QString inOrder = QStringLiteral(
            "parts.length + ' ' + parts.every(function (part, n) { return part === n; })");
        QCOMPARE(Harness::Answer(&view, inOrder, QStringLiteral("20000 true")),
                 QStringLiteral("20000 true"));
    }

    // A read of a file on a share that stops answering halfway holds up that file alone: the
    // engine's loads go on, and the next page the user opens shows with its own image.
    void stuckShareReadHoldsOnlyItsFile()
    {
        Harness::SlowShare share(QFINDTESTDATA("slowshare.py"));
        START_SLOW_SHARE(share, Fixture("open/images/dot.png"), 3600, true);
        const QString stuck = Fixture("stuck-read.htm");
        QVERIFY(Harness::WriteFile(
            stuck, QStringLiteral("<!DOCTYPE html><html><body><img src=\"%1/dot.png\"></body>"
                                  "</html>")
                       .arg(share.Path())
                       .toUtf8()));
        const QString next = Fixture("next-page.htm");
        QVERIFY(Harness::WriteFile(next, "<!DOCTYPE html><html><body><p>NEXT</p>"
                                         "<img id=own src=\"open/images/dot.png\"></body></html>"));

        BrowserView view;
        view.resize(777, 537);
        view.show();
        view.Navigate(stuck);
        QVERIFY(Harness::WaitFor([&] { return share.ReadsBegun() == 1; }, LoadTimeout));
        QSignalSpy loads(&view, &QWebEngineView::loadFinished);
        view.Navigate(next);
        QVERIFY(Harness::WaitFor([&] { return loads.contains(QVariantList{true}); }, LoadTimeout));
        QCOMPARE(Harness::PageText(&view), QStringLiteral("NEXT"));
        QCOMPARE(Harness::Answer(&view,
                                 QStringLiteral("document.getElementById('own').naturalWidth"),
                                 QStringLiteral("4")),
                 QStringLiteral("4"));
    }

    // Each file read from a share has a process of its own, which a share that stops answering
    // keeps: a page cannot make them without bound, and the page opened next still shows.
    void shareReadersAreBounded()
    {
        Harness::SlowShare share(QFINDTESTDATA("slowshare.py"));
        START_SLOW_SHARE(share, Fixture("open/images/dot.png"), 3600, true);
        QString many;
        for (int n = 0; n < 100; ++n)
            many += QStringLiteral("<img src=\"%1/dot.png?%2\">").arg(share.Path()).arg(n);
        const QString stuck = Fixture("stuck-reads.htm");
        QVERIFY(Harness::WriteFile(
            stuck, ("<!DOCTYPE html><html><body>" + many + "</body></html>").toUtf8()));

        BrowserView view;
        view.resize(777, 537);
        view.show();
        view.Navigate(stuck);
        QVERIFY(Harness::WaitFor([&] { return share.ReadsBegun() >= 64; }, LoadTimeout));
        QSignalSpy loads(&view, &QWebEngineView::loadFinished);
        view.Navigate(Fixture("open/framed.htm"));
        QVERIFY(Harness::WaitFor([&] { return loads.contains(QVariantList{true}); }, LoadTimeout));
        QCOMPARE(Harness::PageText(&view), QStringLiteral("The framed page's own text."));
        QCOMPARE(share.ReadsBegun(), 64);
    }

    // A page naming a file on a share that answers late: the program keeps answering, and the
    // file shows once the share answers.
    void lateShareHoldsOnlyItsLoad()
    {
        Harness::SlowShare share(QFINDTESTDATA("slowshare.py"));
        START_SLOW_SHARE(share, Fixture("open/images/dot.png"), LateShareSeconds);
        const QString page = Fixture("late.htm");
        QFile file(page);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("<!DOCTYPE html><html><body><img id=late src=\"%1/dot.png\">"
                                  "</body></html>")
                       .arg(share.Path())
                       .toUtf8());
        file.close();

        BrowserView view;
        view.resize(777, 537);
        view.show();
        QSignalSpy loads(&view, &QWebEngineView::loadFinished);
        // The event loop's longest stand-still while the page waits for the share.
        QElapsedTimer sinceTick, loading;
        qint64 longest = 0;
        QTimer ticks;
        QObject::connect(&ticks, &QTimer::timeout,
                         [&] { longest = qMax(longest, sinceTick.restart()); });
        ticks.start(20);
        sinceTick.start();
        loading.start();
        view.Navigate(page);
        QVERIFY(Harness::WaitForLoad(loads, LoadTimeout));
        const qint64 took = loading.elapsed();
        longest = qMax(longest, sinceTick.elapsed());
        ticks.stop();
        QVERIFY2(took >= LateShareSeconds * 1000, qPrintable(QString::number(took)));
        QVERIFY2(longest < 1000, qPrintable(QString::number(longest)));
        QCOMPARE(
            Harness::RunScript(view.page(), "document.getElementById('late').naturalWidth").toInt(),
            4);

        // A page that names many files on the share holds every thread a page's loads get; the
        // file the user opens next shows before the share answers any of them.
        QString many;
        for (int n = 0; n < 32; ++n)
            many += QStringLiteral("<img src=\"%1/absent-%2.png\">").arg(share.Path()).arg(n);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(("<!DOCTYPE html><html><body>" + many + "</body></html>").toUtf8());
        file.close();
        view.Navigate(page);
        QCOMPARE(Harness::Answer(&view, QStringLiteral("document.images.length"), "32"), "32");
        loading.restart();
        loads.clear();
        view.Navigate(Fixture("open/framed.htm"));
        QVERIFY(Harness::WaitFor([&] { return loads.contains(QVariantList{true}); }, LoadTimeout));
        QVERIFY2(loading.elapsed() < LateShareSeconds * 1000,
                 qPrintable(QString::number(loading.elapsed())));
        QCOMPARE(Harness::PageText(&view), QStringLiteral("The framed page's own text."));
    }

    // A renderer that ends under the page (killed, out of memory) leaves the program's own word,
    // not a grey view; the next file the user opens shows again.
    void endedRendererSaysSo()
    {
        BrowserView view;
        Show(view, Fixture("open/framed.htm"));
        QSignalSpy ended(view.page(), &QWebEnginePage::renderProcessTerminated);
        QCOMPARE(kill(pid_t(view.page()->renderProcessPid()), SIGKILL), 0);
        QVERIFY(Harness::WaitForSignals(ended, 1, LoadTimeout));
        auto *notice = view.findChild<QLabel *>(QStringLiteral("avvisopagina"));
        QVERIFY(notice);
        QVERIFY(Harness::WaitFor([&] { return notice->isVisible(); }));
        QCOMPARE(notice->text(),
                 QStringLiteral("La pagina non è più mostrata: il processo che la mostrava è "
                                "terminato (per esempio per mancanza di memoria).\n\nPer vederla "
                                "di nuovo, aprila con «Apri» dal menu «Files»."));
        QCOMPARE(notice->geometry(), view.rect());
        Show(view, Fixture("open/framed.htm"));
        QVERIFY(!notice->isVisible());
        QCOMPARE(Harness::PageText(&view), QStringLiteral("The framed page's own text."));
    }

    // On a machine whose resolver is a local daemon, a host name lookup would pass the network
    // filter as a Unix socket: the engine is told to look up no name at all.
    void engineLooksUpNoHostName()
    {
        QVERIFY(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS")
                    .contains("\"--host-resolver-rules=MAP * ~NOTFOUND\""));
    }

    // Last: with its zygotes gone, this process's engine starts no renderer any more, and says
    // nothing of it. The view says so, and that the program must be started again: at the next
    // file, which needs a renderer of its own, while the renderer of the page shown still lives;
    // when that renderer ends; and at every opening after.
    void engineThatCannotStartSaysSo()
    {
        BrowserView view;
        Show(view, Fixture("open/framed.htm"));
        auto *notice = view.findChild<QLabel *>(QStringLiteral("avvisopagina"));
        QVERIFY(notice);
        const QString engineNotice =
            QStringLiteral("Le pagine non possono più essere mostrate: il motore che le mostra "
                           "non riesce ad avviarsi.\n\nChiudi il programma con «Esci» dal menu "
                           "«Files» e avvialo di nuovo.");
        const auto told = [&] { return notice->isVisible() && notice->text() == engineNotice; };
        const QList<pid_t> zygotes = EngineZygotes::Running();
        QVERIFY(!zygotes.isEmpty());
        for (const pid_t zygote : zygotes)
            QCOMPARE(kill(zygote, SIGKILL), 0);
        QVERIFY(Harness::WaitFor([] { return EngineZygotes::Running().isEmpty(); }));
        view.Navigate(Fixture("open/shown.htm"));
        QVERIFY(Harness::WaitFor(told, LoadTimeout));

        QSignalSpy ended(view.page(), &QWebEnginePage::renderProcessTerminated);
        kill(pid_t(view.page()->renderProcessPid()), SIGKILL);
        QVERIFY(Harness::WaitForSignals(ended, 1, LoadTimeout));
        QVERIFY(told());
        QSignalSpy started(&view, &QWebEngineView::loadStarted);
        for (const char *file : {"open/framed.htm", "open/shown.htm"}) {
            notice->hide();
            view.Navigate(Fixture(file));
            QVERIFY2(Harness::WaitFor(told, LoadTimeout), file);
        }
        QCOMPARE(started.count(), 0);
    }
};

LINDAVO_TEST_MAIN(TstLocalFiles)
#include "tst_localfiles.moc"
