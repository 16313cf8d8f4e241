// The confinement's core without the engine: how a file is opened and judged, the stamp the gate
// gives what it admits, and the kinds of request the gate admits.
#include "harness.h"
#include "toolkit/diskname.h"
#include "web/localfile.h"
#include "web/localpagegate.h"
#include "web/localscheme.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using LocalFile::Refusal;
using LocalScheme::Admission;
using LocalScheme::Kind;
using Info = QWebEngineUrlRequestInfo;

// Makes these types known to Qt's meta-type system, through which the test tables store their
// values.
Q_DECLARE_METATYPE(LocalFile::Refusal)
Q_DECLARE_METATYPE(LocalScheme::Kind)
Q_DECLARE_METATYPE(QWebEngineUrlRequestInfo::ResourceType)

namespace {

// With this argument the program prints a stamp and ends; stampOfAnotherProcessRefused starts it
// that way.
constexpr char PrintStamp[] = "--print-stamp";

// The shapes a name can have on the disk, each made in a folder of its own.
enum class Shape {
    Regular,
    // A symbolic link to real.css, so the link and its target have the same extension.
    LinkToSameKind,
    // A symbolic link whose own name would pass but whose target is secret.txt.
    LinkToOtherKind,
    // A second name for the same file. Neither name is the original one, so only the file's link
    // count tells that there are two.
    HardLink,
    Pipe,
    Socket,
    Folder,
    Missing,
    // A path that goes down into sub and up again to a plain file.
    DotDot,
    NonUtf8
};

// The bytes of the file each shape's name stands for, where it stands for one.
const QByteArray Content = "body { color: black }";

// The name of that shape; none when the disk refused to make it.
std::optional<QString> Make(const Harness::Fixture &fixture, Shape shape, const QString &name)
{
    const QString path = fixture.File(name);
    // The system calls below take the name as bytes, in the encoding Qt uses for file names.
    const QByteArray bytes = QFile::encodeName(path);
    switch (shape) {
    case Shape::Regular:
        return fixture.Write(name, Content);
    case Shape::LinkToSameKind:
        return QFile::link(fixture.Write("real.css", Content), path) ? std::optional(path)
                                                                     : std::nullopt;
    case Shape::LinkToOtherKind:
        return QFile::link(fixture.Write("secret.txt", Content), path) ? std::optional(path)
                                                                       : std::nullopt;
    case Shape::HardLink:
        if (::link(QFile::encodeName(fixture.Write("first.css", Content)).constData(),
                   bytes.constData()) != 0)
            return std::nullopt;
        return path;
    case Shape::Pipe:
        // Opening a pipe for reading normally waits for a writer. None ever comes here, so an open
        // that blocked would hang the test instead of failing it.
        if (mkfifo(bytes.constData(), 0600) != 0)
            return std::nullopt;
        return path;
    case Shape::Socket: {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        qstrncpy(address.sun_path, bytes.constData(), sizeof address.sun_path);
        // Binding is what creates the name on the disk. It stays there after the descriptor is
        // closed, so there is still something to open.
        const int bound = bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::close(fd);
        if (bound != 0)
            return std::nullopt;
        return path;
    }
    case Shape::Folder:
        return fixture.Folder(name);
    case Shape::Missing:
        return path;
    case Shape::DotDot:
        // The folder has to exist, or the system could not resolve the way through it and back.
        fixture.Folder("sub");
        fixture.Write(name, Content);
        return fixture.File("sub/../" + name);
    case Shape::NonUtf8: {
        const QByteArray raw = QFile::encodeName(fixture.Path()) + "/caff\xe8" + ".css";
        // Opened with the raw bytes, since byte 0xE8 followed by a dot is not valid UTF-8.
        const int fd = ::open(raw.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        const bool written =
            fd >= 0 && ::write(fd, Content.constData(), size_t(Content.size())) == Content.size();
        ::close(fd);
        if (!written)
            return std::nullopt;
        // The text form keeps the odd byte as an escape, from which the exact name can be had
        // again.
        return DiskName::Text(raw);
    }
    }
    // Each shape returns above; this is for the compiler, to which an enum may hold other values.
    return path;
}

// Takes what Open returned and not a path, so the bytes compared belong to the open that was
// judged.
QByteArray ReadAll(const LocalFile::Opened &opened)
{
    LocalFile::Stream stream(opened);
    return stream.readAll();
}

} // namespace

// No slot depends on another: those that need files make a Fixture of their own.
class TestConfinement : public QObject
{
    Q_OBJECT

private slots:
    void openJudgesWhatItOpened_data();
    void openJudgesWhatItOpened();
    void swappedLinkNeverOpensTheOtherFile();
    void stampRoundTrip();
    void stampRefusesForgeries_data();
    void stampRefusesForgeries();
    void stampOfAnotherProcessRefused();
    void gateAdmitsOnlyItsKinds_data();
    void gateAdmitsOnlyItsKinds();
};

// The rows with a refusal leave the MIME type empty, as it is not compared for them.
void TestConfinement::openJudgesWhatItOpened_data()
{
    QTest::addColumn<Shape>("shape");
    QTest::addColumn<QString>("name");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<bool>("chosen");
    QTest::addColumn<Refusal>("refusal");
    QTest::addColumn<QByteArray>("mimeType");

    const Kind css = Kind::StyleSheet;
    QTest::newRow("style sheet") << Shape::Regular << "a.css" << css << false << Refusal::None
                                 << QByteArray("text/css");
    QTest::newRow("upper-case extension")
        << Shape::Regular << "A.CSS" << css << false << Refusal::None << QByteArray("text/css");
    QTest::newRow("wrong kind") << Shape::Regular << "a.txt" << Kind::Script << false
                                << Refusal::WrongKind << QByteArray();
    // A chosen file is not held to the kind asked for: notes.txt opens as a page, with the type
    // its own name gives.
    QTest::newRow("chosen file of any kind") << Shape::Regular << "notes.txt" << Kind::Page << true
                                             << Refusal::None << QByteArray("text/plain");
    QTest::newRow("chosen file without extension")
        << Shape::Regular << "README" << Kind::Page << true << Refusal::None
        << QByteArray("text/plain");
    QTest::newRow("link judged by its target's name")
        << Shape::LinkToSameKind << "link.css" << css << false << Refusal::None
        << QByteArray("text/css");
    // Judged by its own name the link would pass as a style sheet; the target's name is what
    // counts.
    QTest::newRow("link to a file of another kind") << Shape::LinkToOtherKind << "logo.css" << css
                                                    << false << Refusal::WrongKind << QByteArray();
    QTest::newRow("hard link") << Shape::HardLink << "second.css" << css << false
                               << Refusal::HardLink << QByteArray();
    // The same shape as the row above, now accepted: being chosen lifts the hard-link rule as well
    // as the kind rule.
    QTest::newRow("hard link chosen") << Shape::HardLink << "second.css" << Kind::Page << true
                                      << Refusal::None << QByteArray("text/css");
    QTest::newRow("pipe") << Shape::Pipe << "p.css" << css << false << Refusal::NotAFile
                          << QByteArray();
    // Being chosen does not lift the rule that it must be a regular file.
    QTest::newRow("pipe chosen") << Shape::Pipe << "p.htm" << Kind::Page << true
                                 << Refusal::NotAFile << QByteArray();
    QTest::newRow("socket") << Shape::Socket << "s.css" << css << false << Refusal::NotAFile
                            << QByteArray();
    QTest::newRow("folder") << Shape::Folder << "f.css" << css << false << Refusal::NotAFile
                            << QByteArray();
    QTest::newRow("missing") << Shape::Missing << "m.css" << css << false << Refusal::Missing
                             << QByteArray();
    QTest::newRow("dot-dot") << Shape::DotDot << "up.css" << css << false << Refusal::None
                             << QByteArray("text/css");
    // The percent signs are part of the name. Decoding them would look for a different file, which
    // does not exist.
    QTest::newRow("percent") << Shape::Regular << "a%2e%20b.css" << css << false << Refusal::None
                             << QByteArray("text/css");
    // In an address # and ? would end the path; in a file name they are ordinary characters.
    QTest::newRow("hash and query")
        << Shape::Regular << "a#b?c.css" << css << false << Refusal::None << QByteArray("text/css");
    // The name is empty because Make builds its own from raw bytes.
    QTest::newRow("not UTF-8") << Shape::NonUtf8 << QString() << css << false << Refusal::None
                               << QByteArray("text/css");
}

void TestConfinement::openJudgesWhatItOpened()
{
    QFETCH(Shape, shape);
    QFETCH(QString, name);
    QFETCH(Kind, kind);
    QFETCH(bool, chosen);
    QFETCH(Refusal, refusal);
    QFETCH(QByteArray, mimeType);
    Harness::Fixture fixture;
    const std::optional<QString> path = Make(fixture, shape, name);
    // A shape the disk refuses to make fails the row; it is not passed over in silence.
    QVERIFY(path);

    // The flag goes in twice, as the admission's main-frame mark and as the argument for a chosen
    // file.
    const LocalFile::Opened opened = LocalFile::Open(*path, Admission{kind, chosen}, chosen);
    QCOMPARE(opened.refusal, refusal);
    if (refusal != Refusal::None) {
        // A refusal must hand over no descriptor, since the caller would have nothing to tell it
        // to close one.
        QCOMPARE(opened.fd, -1);
        return;
    }
    QCOMPARE(opened.mimeType, mimeType);
    QCOMPARE(ReadAll(opened), Content);
}

// A link swapped back and forth while files are opened through it: each open either names the
// file of the right kind and gives its bytes, or is refused; the other file is never read. The
// opens go on until the link has been swapped often and both answers have been seen many times.
void TestConfinement::swappedLinkNeverOpensTheOtherFile()
{
    Harness::Fixture fixture;
    fixture.Write("good.css", Content);
    fixture.Write("secret.txt", "secret");
    const QByteArray folder = QFile::encodeName(fixture.Path());
    const QByteArray name = folder + "/page.css";
    const QByteArray toGood = folder + "/to-good", toSecret = folder + "/to-secret";
    QVERIFY(symlink("good.css", name.constData()) == 0);
    // Both are shared with the swapping thread, so they have to be atomic.
    std::atomic<bool> done{false};
    std::atomic<int> swaps{0};
    std::thread swapper([&] {
        while (!done) {
            // The new link is made under a spare name and renamed over the old one. Renaming
            // replaces it in one step, so page.css exists at each moment; deleting and making it
            // anew would leave gaps, and opens falling into them would be counted as refusals.
            if (symlink("good.css", toGood.constData()) == 0)
                rename(toGood.constData(), name.constData());
            if (symlink("secret.txt", toSecret.constData()) == 0)
                rename(toSecret.constData(), name.constData());
            ++swaps;
        }
    });
    int shown = 0, refused = 0;
    const QDeadlineTimer deadline(20000);
    // Goes on until there are 2000 swaps and 100 of each answer, or for 20 seconds at most.
    while ((swaps < 2000 || shown < 100 || refused < 100) && !deadline.hasExpired()) {
        const LocalFile::Opened opened =
            LocalFile::Open(QFile::decodeName(name), Admission{Kind::StyleSheet, false}, false);
        if (opened.refusal != Refusal::None) {
            ++refused;
            continue;
        }
        ++shown;
        if (ReadAll(opened) != Content) {
            // QFAIL returns from the function, and destroying a thread that has not been joined
            // ends the program. The thread also uses locals of this function, so it has to stop
            // first.
            done = true;
            swapper.join();
            QFAIL("the other file was read through the link");
        }
    }
    done = true;
    swapper.join();
    // Guards against a run that proves nothing: if the deadline came before both answers were seen
    // often enough, the test fails even though no wrong file was read.
    QVERIFY2(shown >= 100 && refused >= 100,
             qPrintable(QStringLiteral("%1 shown, %2 refused").arg(shown).arg(refused)));
}

void TestConfinement::stampRoundTrip()
{
    // Page comes with and without the main frame, because the stamp has to carry that flag as well
    // as the kind.
    for (const Admission &admission :
         {Admission{Kind::Page, true}, Admission{Kind::Page, false},
          Admission{Kind::StyleSheet, false}, Admission{Kind::Script, false},
          Admission{Kind::Image, false}, Admission{Kind::Font, false},
          Admission{Kind::Media, false}}) {
        const QMap<QByteArray, QByteArray> headers{
            {LocalScheme::StampHeader(), LocalScheme::Stamp(admission)}};
        const std::optional<Admission> back = LocalScheme::Stamped(headers);
        QVERIFY(back);
        QCOMPARE(back->kind, admission.kind);
        QCOMPARE(back->mainFrame, admission.mainFrame);
    }
    // The kind for what is not admitted gets no stamp at all.
    QVERIFY(LocalScheme::Stamp(Admission{Kind::Other, false}).isEmpty());
}

void TestConfinement::stampRefusesForgeries_data()
{
    QTest::addColumn<QByteArray>("stamp");
    // A real stamp is taken apart so that each row spoils one thing. The token is the part before
    // the first space, and it is valid in this process, so a refusal comes from what was altered.
    const QByteArray real = LocalScheme::Stamp(Admission{Kind::Image, false});
    const QByteArray token = real.split(' ').first();
    QTest::newRow("none") << QByteArray();
    QTest::newRow("kind alone") << QByteArray("image");
    // The right length and a valid kind, so only comparing the token itself can refuse it.
    QTest::newRow("other token") << QByteArray(token.size(), 'a') + " image";
    QTest::newRow("token alone") << token;
    QTest::newRow("unknown kind") << token + " other";
    // The word main belongs to a page in the main frame; after an image it is one part too many.
    QTest::newRow("a part more") << real + " main";
    QTest::newRow("case changed") << token.toUpper() + " IMAGE";
}

void TestConfinement::stampRefusesForgeries()
{
    QFETCH(QByteArray, stamp);
    QVERIFY(!LocalScheme::Stamped({{LocalScheme::StampHeader(), stamp}}));
}

void TestConfinement::stampOfAnotherProcessRefused()
{
    QProcess other;
    // Starts this same program again, which makes its stamp in a process of its own.
    other.start(QCoreApplication::applicationFilePath(), {PrintStamp});
    QVERIFY(other.waitForFinished(10000));
    const QByteArray stamp = other.readAllStandardOutput().trimmed();
    // Shows that the other process did print a full stamp. Without this, empty output would be
    // refused too and the test would pass for the wrong reason.
    QVERIFY(stamp.endsWith(" main"));
    QVERIFY(!LocalScheme::Stamped({{LocalScheme::StampHeader(), stamp}}));
}

void TestConfinement::gateAdmitsOnlyItsKinds_data()
{
    QTest::addColumn<Info::ResourceType>("type");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("admitted");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<bool>("mainFrame");

    // Nothing has to exist at this path, as the gate is given just a type and an address.
    const QString local = LocalScheme::Address("/srv/pages/a.htm").toString();
    QTest::newRow("main frame") << Info::ResourceTypeMainFrame << local << true << Kind::Page
                                << true;
    // A frame and an object are pages too, but without the main-frame mark, which in this table
    // the main frame alone gets.
    QTest::newRow("frame") << Info::ResourceTypeSubFrame << local << true << Kind::Page << false;
    QTest::newRow("object") << Info::ResourceTypeObject << local << true << Kind::Page << false;
    QTest::newRow("style sheet") << Info::ResourceTypeStylesheet << local << true
                                 << Kind::StyleSheet << false;
    QTest::newRow("script") << Info::ResourceTypeScript << local << true << Kind::Script << false;
    QTest::newRow("image") << Info::ResourceTypeImage << local << true << Kind::Image << false;
    QTest::newRow("favicon") << Info::ResourceTypeFavicon << local << true << Kind::Image << false;
    QTest::newRow("font") << Info::ResourceTypeFontResource << local << true << Kind::Font << false;
    QTest::newRow("media") << Info::ResourceTypeMedia << local << true << Kind::Media << false;
    // The address is the one admitted above, so these are refused for their type alone.
    for (const auto &[name, type] : {std::pair{"fetch", Info::ResourceTypeXhr},
                                     {"worker", Info::ResourceTypeWorker},
                                     {"shared worker", Info::ResourceTypeSharedWorker},
                                     {"service worker", Info::ResourceTypeServiceWorker},
                                     {"prefetch", Info::ResourceTypePrefetch},
                                     {"ping", Info::ResourceTypePing},
                                     {"report", Info::ResourceTypeCspReport},
                                     {"plugin", Info::ResourceTypePluginResource},
                                     {"unknown", Info::ResourceTypeUnknown}}) {
        QTest::newRow(name) << type << local << false << Kind::Other << false;
    }
    // The reverse: the type is the one admitted above, and the scheme of the address is what
    // refuses it.
    for (const char *address : {"file:///srv/pages/a.htm", "https://example.org/a.htm",
                                "data:text/html,x", "blob:null/1", "about:blank"}) {
        QTest::newRow(address) << Info::ResourceTypeMainFrame << QString(address) << false
                               << Kind::Other << false;
    }
}

void TestConfinement::gateAdmitsOnlyItsKinds()
{
    QFETCH(Info::ResourceType, type);
    QFETCH(QString, address);
    QFETCH(bool, admitted);
    const std::optional<Admission> admission = LocalPageGate::Admit(type, QUrl(address));
    QCOMPARE(bool(admission), admitted);
    // There is no admission to look into after a refusal; the last two columns of such rows are
    // fillers.
    if (!admitted)
        return;
    QFETCH(Kind, kind);
    QFETCH(bool, mainFrame);
    QCOMPARE(admission->kind, kind);
    QCOMPARE(admission->mainFrame, mainFrame);
}

int main(int argc, char *argv[])
{
    // Handled before QtTest sees the arguments, as it would not know this one and would write its
    // own output, while the parent expects the stamp and nothing else.
    if (argc == 2 && qstrcmp(argv[1], PrintStamp) == 0) {
        std::puts(LocalScheme::Stamp(Admission{Kind::Page, true}).constData());
        return 0;
    }
    // No window or engine is used, so the core application is enough; QProcess and
    // applicationFilePath rely on it.
    QCoreApplication app(argc, argv);
    TestConfinement test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_confinement.moc"
