// Hostile names through the real menu, dialog and main window: every row is typed or picked as
// a user would, confirmed, and ends with exactly that page shown or with the right warning,
// leaving the view as it was.
#include "common/warnings.h"
#include "harness.h"
#include "main/frmprincipale.h"
#include "testmain.h"
#include "web/browserview.h"
#include "web/localscheme.h"

#include <QAbstractItemView>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Harness;

namespace {

// How the row reaches the dialog.
enum class Via {
    KeysThenOk,     // typed key by key, then a click on "&OK"
    KeysThenEnter,  // typed key by key, then Enter
    InputMethod,    // committed by an input method (letters beyond Latin-1), then Enter
    PasteThenOk,    // put into the box whole, then a click on "&OK"
    PickThenOk,     // a click on the file in the list, then "&OK"
    PickDouble,     // a double click on the file in the list
    PickThenDelete, // picked and confirmed; the file is deleted while the dialog closes
    PickThenEmpty,  // picked and confirmed; the file is emptied while the dialog closes
};

enum class Outcome {
    Page,    // the view shows exactly that file
    Warning6 // the main window's warning, the view keeps its page
};

const QString Home = QStringLiteral("home.htm");
const QString Name255 = QString(251, QLatin1Char('n')) + QStringLiteral(".htm");
const QString Name256 = QString(252, QLatin1Char('n')) + QStringLiteral(".htm");
const QString Emoji = QStringLiteral("\U0001F600 emoji.htm");
const QString NewLine = QStringLiteral("new\nline.htm");
const QString DeepPart = QString(200, QLatin1Char('d'));
constexpr int DeepLevels = 22; // 22 * 201 bytes: beyond PATH_MAX (4096)

bool MakeFifo(const QString &path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0644) == 0;
}

bool MakeSocket(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    if (name.size() >= int(sizeof(address.sun_path)))
        return false;
    address.sun_family = AF_UNIX;
    memcpy(address.sun_path, name.constData(), name.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound =
        fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0;
    if (fd >= 0)
        ::close(fd); // the socket file stays, with nobody listening
    return bound;
}

// A file at the end of a chain of folders longer than PATH_MAX, made level by level through
// descriptors since no single path may name it.
QString MakeDeepFile(const QString &base)
{
    int fd = ::open(QFile::encodeName(base).constData(), O_RDONLY | O_DIRECTORY);
    QString path = base;
    for (int level = 0; level < DeepLevels && fd >= 0; ++level) {
        ::mkdirat(fd, DeepPart.toLatin1().constData(), 0755);
        const int next = ::openat(fd, DeepPart.toLatin1().constData(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
        path += QLatin1Char('/') + DeepPart;
    }
    if (fd < 0)
        return QString();
    const int file = ::openat(fd, "deep.htm", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (file >= 0) {
        const char page[] = "<html><body>DEEP</body></html>";
        [[maybe_unused]] const ssize_t written = ::write(file, page, sizeof(page) - 1);
        ::close(file);
    }
    ::close(fd);
    return path + QStringLiteral("/deep.htm");
}

// QDir cannot remove what no path can name: unwind the chain through descriptors.
void RemoveDeepChain(const QString &base)
{
    const QByteArray part = DeepPart.toLatin1();
    for (int depth = DeepLevels; depth > 0; --depth) {
        int fd = ::open(QFile::encodeName(base).constData(), O_RDONLY | O_DIRECTORY);
        for (int level = 1; level < depth && fd >= 0; ++level) {
            const int next = ::openat(fd, part.constData(), O_RDONLY | O_DIRECTORY);
            ::close(fd);
            fd = next;
        }
        if (fd < 0)
            return;
        const int last = ::openat(fd, part.constData(), O_RDONLY | O_DIRECTORY);
        if (last >= 0) {
            ::unlinkat(last, "deep.htm", 0);
            ::close(last);
        }
        ::unlinkat(fd, part.constData(), AT_REMOVEDIR);
        ::close(fd);
    }
}

// Key by key, as a keyboard with those letters sends them: QTest's own typing knows ASCII only.
void TypeKeys(QWidget *widget, const QString &text)
{
    for (const QChar letter : text) {
        if (letter.unicode() < 0x80)
            QTest::keyClick(widget, letter.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key(letter.toUpper().unicode()),
                                QString(letter), Qt::NoModifier);
    }
}

} // namespace

class TstHostileInput : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void confirm_data();
    void confirm();
    void emptyNameBoxKeepsTheDialogOpen();

private:
    void putIntoDialog(QDialog *dialog, Via via, const QString &input);

    Fixture m_fixture;
    QString m_start; // where the lists start: the process's current folder
    QString m_bare;  // an empty folder, for the rows "without such a file"
    QString m_deep;
    // One window for every row: each row starts by showing the home page in it.
    std::unique_ptr<FrmPrincipale> m_window;
};

void TstHostileInput::initTestCase()
{
    m_start = m_fixture.Folder(QStringLiteral("start"));
    m_bare = m_fixture.Folder(QStringLiteral("bare"));
    const auto page = [this](const QString &name, const QString &marker) {
        QVERIFY(!m_fixture.Page(QStringLiteral("start/") + name, marker).isEmpty());
    };
    page(Home, QStringLiteral("HOME"));
    page(QStringLiteral("a b.htm"), QStringLiteral("SPACE"));
    page(QStringLiteral("a%20b.htm"), QStringLiteral("PERCENT20"));
    page(QStringLiteral("a#b.htm"), QStringLiteral("HASH"));
    page(QStringLiteral("100%.htm"), QStringLiteral("PERCENT"));
    page(QStringLiteral("q?x=1.htm"), QStringLiteral("QUERY"));
    page(QStringLiteral("a&b.htm"), QStringLiteral("AMP"));
    page(QStringLiteral("it's \"q\".htm"), QStringLiteral("QUOTES"));
    page(QStringLiteral("-lead.htm"), QStringLiteral("DASH"));
    page(NewLine, QStringLiteral("NEWLINE"));
    page(QStringLiteral("città è.htm"), QStringLiteral("ACCENT"));
    page(Emoji, QStringLiteral("EMOJI"));
    page(Name255, QStringLiteral("LONG255"));
    page(QStringLiteral("javascript:alert(1)"), QStringLiteral("JSNAME"));
    m_fixture.Folder(QStringLiteral("start/http:/localhost"));
    page(QStringLiteral("http:/localhost/index.htm"), QStringLiteral("HTTPNAME"));
    m_fixture.Folder(QStringLiteral("start/sub"));
    m_fixture.Folder(QStringLiteral("start/dir.htm"));
    page(QStringLiteral("gone.htm"), QStringLiteral("GONE"));
    page(QStringLiteral("emptied.htm"), QStringLiteral("EMPTIED"));
    m_fixture.Write(QStringLiteral("start/empty.htm"), QByteArray());
    m_fixture.Write(QStringLiteral("start/note.txt"), "NOTE plain text");
    QVERIFY(MakeFifo(m_fixture.File(QStringLiteral("start/pipe.htm"))));
    QVERIFY(MakeSocket(m_fixture.File(QStringLiteral("start/sock.htm"))));
    QVERIFY(QFile::link(QStringLiteral("missing.htm"),
                        m_fixture.File(QStringLiteral("start/dangling.htm"))));
    QVERIFY(
        QFile::link(QStringLiteral("loop2.htm"), m_fixture.File(QStringLiteral("start/loop.htm"))));
    QVERIFY(
        QFile::link(QStringLiteral("loop.htm"), m_fixture.File(QStringLiteral("start/loop2.htm"))));
    QVERIFY(QFile::link(Home, m_fixture.File(QStringLiteral("start/link.htm"))));
    m_deep = MakeDeepFile(m_start);
    QVERIFY(QFile::encodeName(m_deep).size() > PATH_MAX);
    m_window = std::make_unique<FrmPrincipale>();
    m_window->show();
    QVERIFY(WaitExposed(m_window.get()));
}

void TstHostileInput::cleanupTestCase()
{
    m_window.reset();
    RemoveDeepChain(m_start);
}

void TstHostileInput::confirm_data()
{
    QTest::addColumn<QString>("folder"); // "start" or "bare"
    QTest::addColumn<int>("via");
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("marker"); // the page's text, for a page

    const auto row = [](const char *tag, const char *folder, Via via, const QString &input,
                        Outcome outcome, const char *marker = "") {
        QTest::newRow(tag) << QString::fromLatin1(folder) << int(via) << input << int(outcome)
                           << QString::fromLatin1(marker);
    };
    const auto s = [](const char *text) { return QString::fromUtf8(text); };
    const Outcome page = Outcome::Page;
    const Outcome w6 = Outcome::Warning6;

    row("blanks typed", "start", Via::KeysThenOk, s("a b.htm"), page, "SPACE");
    row("blanks picked", "start", Via::PickThenOk, s("a b.htm"), page, "SPACE");
    row("%20 is not a blank", "start", Via::KeysThenEnter, s("a%20b.htm"), page, "PERCENT20");
    row("hash typed", "start", Via::KeysThenOk, s("a#b.htm"), page, "HASH");
    row("hash picked", "start", Via::PickThenOk, s("a#b.htm"), page, "HASH");
    row("percent", "start", Via::KeysThenEnter, s("100%.htm"), page, "PERCENT");
    row("question mark", "start", Via::PickDouble, s("q?x=1.htm"), page, "QUERY");
    row("ampersand", "start", Via::KeysThenOk, s("a&b.htm"), page, "AMP");
    row("quotes", "start", Via::KeysThenEnter, s("it's \"q\".htm"), page, "QUOTES");
    row("leading dash", "start", Via::KeysThenOk, s("-lead.htm"), page, "DASH");
    row("newline picked", "start", Via::PickThenOk, NewLine, page, "NEWLINE");
    row("non-ASCII typed", "start", Via::KeysThenOk, s("città è.htm"), page, "ACCENT");
    row("emoji typed", "start", Via::InputMethod, Emoji, page, "EMOJI");
    row("emoji picked", "start", Via::PickDouble, Emoji, page, "EMOJI");
    row("255-byte name", "start", Via::PickThenOk, Name255, page, "LONG255");
    row("256-byte name", "start", Via::PasteThenOk, Name256, w6);
    row("path beyond PATH_MAX", "start", Via::PasteThenOk, QStringLiteral("@deep"), w6);
    // No extension: the engine shows the file as text, and runs nothing of it.
    row("javascript: with file", "start", Via::KeysThenOk, s("javascript:alert(1)"), page,
        "<html><body>JSNAME</body></html>");
    row("javascript: without file", "bare", Via::KeysThenOk, s("javascript:alert(1)"), w6);
    row("http://localhost/ is a folder", "start", Via::KeysThenEnter, s("http://localhost/"), w6);
    row("http://localhost/ without folder", "bare", Via::KeysThenEnter, s("http://localhost/"), w6);
    row("http:// path with file", "start", Via::KeysThenOk, s("http://localhost/index.htm"), page,
        "HTTPNAME");
    row("http:// path without file", "bare", Via::KeysThenOk, s("http://localhost/index.htm"), w6);
    row("dot dot", "start", Via::KeysThenOk, s(".."), w6);
    row("dot", "start", Via::KeysThenEnter, s("."), w6);
    row("folder", "start", Via::KeysThenOk, s("sub"), w6);
    row("folder named like a page", "start", Via::KeysThenOk, s("dir.htm"), w6);
    row("blanks only", "start", Via::KeysThenOk, s("   "), w6);
    row("fifo", "start", Via::KeysThenOk, s("pipe.htm"), w6);
    row("socket", "start", Via::KeysThenOk, s("sock.htm"), w6);
    row("/dev/null", "start", Via::KeysThenOk, s("/dev/null"), w6);
    row("/dev/zero", "start", Via::KeysThenEnter, s("/dev/zero"), w6);
    row("dangling link", "start", Via::KeysThenOk, s("dangling.htm"), w6);
    row("link loop", "start", Via::KeysThenOk, s("loop.htm"), w6);
    row("link to a page", "start", Via::PickThenOk, s("link.htm"), page, "HOME");
    row("0-byte file", "start", Via::PickThenOk, s("empty.htm"), w6);
    row("deleted while closing", "start", Via::PickThenDelete, s("gone.htm"), w6);
    row("emptied while closing", "start", Via::PickThenEmpty, s("emptied.htm"), w6);
    row("other extension", "start", Via::KeysThenOk, s("note.txt"), page, "NOTE plain text");
    row("full path typed elsewhere", "bare", Via::KeysThenOk, QStringLiteral("@start/a#b.htm"),
        page, "HASH");
}

// Types or picks the row's input and confirms it the row's way.
void TstHostileInput::putIntoDialog(QDialog *dialog, Via via, const QString &input)
{
    auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("txtnomefile"));
    auto *files = dialog->findChild<QAbstractItemView *>(QStringLiteral("filfile"));
    auto *ok = dialog->findChild<QPushButton *>(QStringLiteral("cmdok"));
    if (!name || !files || !ok) {
        qWarning("the dialog lacks txtnomefile, filfile or cmdok");
        dialog->reject();
        return;
    }
    const auto pick = [&] {
        if (RowOf(files, input) < 0)
            qWarning() << "not in the file list:" << input;
        else
            ClickRow(files, input);
    };
    switch (via) {
    case Via::KeysThenOk:
        TypeKeys(name, input);
        QTest::mouseClick(ok, Qt::LeftButton);
        break;
    case Via::KeysThenEnter:
        TypeKeys(name, input);
        QTest::keyClick(name, Qt::Key_Return);
        break;
    case Via::InputMethod: {
        name->setFocus();
        QInputMethodEvent commit;
        commit.setCommitString(input);
        QApplication::sendEvent(name, &commit);
        QTest::keyClick(name, Qt::Key_Return);
        break;
    }
    case Via::PasteThenOk:
        name->setText(input);
        QTest::mouseClick(ok, Qt::LeftButton);
        break;
    case Via::PickThenOk:
        pick();
        QTest::mouseClick(ok, Qt::LeftButton);
        break;
    case Via::PickDouble:
        if (RowOf(files, input) >= 0)
            DoubleClickRow(files, input);
        break;
    case Via::PickThenDelete:
    case Via::PickThenEmpty: {
        const QString full = QDir(m_start).filePath(input);
        const bool remove = via == Via::PickThenDelete;
        // Between the dialog's confirm and the main window's test of the file.
        connect(dialog, &QDialog::finished, dialog, [full, remove] {
            if (remove)
                QFile::remove(full);
            else
                QFile::resize(full, 0);
        });
        pick();
        QTest::mouseClick(ok, Qt::LeftButton);
        break;
    }
    }
    if (dialog->isVisible()) {
        qWarning() << "the dialog is still open after the confirm of" << input;
        dialog->reject();
    }
}

void TstHostileInput::confirm()
{
    QFETCH(QString, folder);
    QFETCH(int, via);
    QFETCH(QString, input);
    QFETCH(int, outcome);
    QFETCH(QString, marker);
    if (input == QLatin1String("@deep"))
        input = m_deep;
    else if (input.startsWith(QLatin1Char('@')))
        input = m_fixture.File(input.mid(1));

    const QString home = QDir(m_start).filePath(Home);
    CurrentFolder current(m_fixture.File(folder));
    FrmPrincipale &window = *m_window;
    window.NomeFile = home;
    QVERIFY(LoadSync(window.WB1(), home));
    const QUrl homeUrl = window.WB1()->url();
    QSignalSpy starts(window.WB1(), &QWebEngineView::loadStarted);
    QSignalSpy loads(window.WB1(), &QWebEngineView::loadFinished);

    WarningCatcher warnings;
    ModalStep step(QStringLiteral("frmfiles"),
                   [&](QDialog *dialog) { putIntoDialog(dialog, Via(via), input); });
    QVERIFY(ChooseMenu(window, Qt::Key_A));
    QVERIFY(step.Ran());
    QVERIFY(!step.TimedOut());
    QCOMPARE(window.Com, QStringLiteral("frmprincipale"));

    const bool picked = Via(via) == Via::PickThenOk || Via(via) == Via::PickDouble ||
                        Via(via) == Via::PickThenDelete || Via(via) == Via::PickThenEmpty;
    const QString fullName = picked ? QDir::currentPath() + QLatin1Char('/') + input : input;
    QCOMPARE(window.NomeFile, fullName);

    if (Outcome(outcome) == Outcome::Page) {
        QCOMPARE(warnings.Texts(), QStringList());
        QVERIFY(WaitForLoad(loads));
        QCOMPARE(LocalScheme::FileName(window.WB1()->url()),
                 QFileInfo(fullName).absoluteFilePath());
        QCOMPARE(PageText(window.WB1()), marker);
    } else {
        QCOMPARE(warnings.Texts(), QStringList{Warnings::FileNotFound()});
        QCOMPARE(warnings.m_boxes.at(0).m_icon, QMessageBox::Warning);
        QCOMPARE(warnings.m_boxes.at(0).m_title, QStringLiteral("Errore"));
        QCOMPARE(warnings.m_boxes.at(0).m_buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        // The page answers from its renderer: a navigation asked for would have started.
        QCOMPARE(PageText(window.WB1()), QStringLiteral("HOME"));
        QCOMPARE(starts.count(), 0);
        QCOMPARE(window.WB1()->url(), homeUrl);
    }
}

// The dialog's own warning: nothing is handed on, the dialog stays open with its text, and
// closing it afterwards shows the earlier page again.
void TstHostileInput::emptyNameBoxKeepsTheDialogOpen()
{
    CurrentFolder current(m_start);
    const QString home = QDir(m_start).filePath(Home);
    FrmPrincipale &window = *m_window;
    window.NomeFile = home;
    QSignalSpy loads(window.WB1(), &QWebEngineView::loadFinished);

    WarningCatcher warnings;
    bool stayedOpen = false;
    ModalStep step(QStringLiteral("frmfiles"), [&](QDialog *dialog) {
        auto *ok = dialog->findChild<QPushButton *>(QStringLiteral("cmdok"));
        auto *cancel = dialog->findChild<QPushButton *>(QStringLiteral("cmdannulla"));
        if (!ok || !cancel)
            return dialog->reject();
        QTest::mouseClick(ok, Qt::LeftButton);
        stayedOpen =
            dialog->isVisible() && warnings.Texts() == QStringList{Warnings::NothingEntered()};
        QTest::mouseClick(cancel, Qt::LeftButton);
    });
    QVERIFY(ChooseMenu(window, Qt::Key_A));
    QVERIFY(step.Ran());
    QVERIFY(stayedOpen);
    QCOMPARE(window.NomeFile, home);
    QCOMPARE(window.Com, QStringLiteral("frmprincipale"));
    QVERIFY(WaitForLoad(loads));
    QCOMPARE(LocalScheme::FileName(window.WB1()->url()), home);
}

LINDAVO_TEST_MAIN(TstHostileInput)
#include "tst_hostileinput.moc"
