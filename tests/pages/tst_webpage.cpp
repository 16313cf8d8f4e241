#include "harness.h"
#include "main/frmprincipale.h"
#include "testmain.h"
#include "web/addressbox.h"
#include "web/browserview.h"
#include "web/localprofile.h"
#include "web/localscheme.h"
#include "web/webpage.h"

#include <QClipboard>
#include <QColorDialog>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <QWebEngineHistory>
#include <QWebEngineNavigationRequest>
#include <QWebEngineProfile>

#include <algorithm>
#include <memory>

namespace {

constexpr int LoadTimeout = 20000;

const QStringList LaunchedSchemes = {"http", "https", "ssh", "mailto", "vscode", "foo", "file"};

// Catches every address the program would hand to another program.
class Launches : public QObject
{
    Q_OBJECT

public:
    Launches()
    {
        for (const QString &scheme : LaunchedSchemes)
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~Launches() override
    {
        for (const QString &scheme : LaunchedSchemes)
            QDesktopServices::unsetUrlHandler(scheme);
    }

    QList<QUrl> urls;

public slots:
    void open(const QUrl &url)
    {
        urls << url;
        emit opened();
    }

signals:
    void opened();
};

const QString BodyText = QStringLiteral("document.body ? document.body.innerText.trim() : ''");

// Runs the event loop until `value` gives `expected`; what it gives then.
template <typename T> T Becomes(const std::function<T()> &value, const T &expected)
{
    Harness::WaitFor([&] { return value() == expected; }, LoadTimeout);
    return value();
}

QString Clipboard()
{
    return QApplication::clipboard()->text().trimmed();
}

// A page's navigations are decided in the order it asks for them, and WebPage hands an address
// to the desktop while it decides. So once the frame that barriera() adds has been let through,
// every address the page asked for before it has been decided, and any launch recorded.
const QString BarrierPage = QStringLiteral("barriera.htm");
const QString BarrierScript =
    QStringLiteral("<script>function barriera() { const f = document.createElement('iframe'); "
                   "f.src = 'barriera.htm'; document.body.appendChild(f) }</script>");

// Whether the view has let the barrier frame through since it was made.
class Barrier : public QObject
{
public:
    explicit Barrier(QWebEngineView &view)
    {
        connect(view.page(), &QWebEnginePage::navigationRequested, this,
                [this](QWebEngineNavigationRequest &request) {
                    if (!request.isMainFrame() && request.url().fileName() == BarrierPage)
                        m_passed = true;
                });
    }
    bool Wait()
    {
        return Harness::WaitFor([this] { return m_passed; }, LoadTimeout);
    }

private:
    bool m_passed = false;
};

// The link fills the page and has the keyboard. Once the click's own work is done (a click or
// Enter asks for its address as it happens, after its mouseup or keydown), the page adds the
// barrier frame.
QString Link(const QString &href, const QString &target = QString())
{
    return QStringLiteral("<!DOCTYPE html><html><body><a id=link href=\"%1\" target=\"%2\" "
                          "style=\"position:fixed;inset:0;display:block\">collegamento</a>%3"
                          "<script>link.focus(); for (const e of ['mouseup', 'keyup']) "
                          "addEventListener(e, () => { document.title = 'cliccato'; "
                          "setTimeout(barriera, 0) })</script></body></html>")
        .arg(href, target, BarrierScript);
}

// Every dialog window shown while it lives is recorded by its class, and rejected so that no
// loop waits.
class Dialogs
{
public:
    QStringList shown;

private:
    Harness::ModalWatch m_watch{[](QWidget *window) { return qobject_cast<QDialog *>(window); },
                                [this](QWidget *window) {
                                    shown << QString::fromLatin1(window->metaObject()->className());
                                    static_cast<QDialog *>(window)->reject();
                                }};
};

// Where the user's keys go while a box is shown: the widget that has its keyboard focus.
QWidget *Focused()
{
    QWidget *box = QApplication::activeModalWidget();
    QWidget *focused = box ? box->focusWidget() : QApplication::focusWidget();
    return focused ? focused : box;
}

// Closes the box if what the test did left it open, so that no loop waits for it.
void CloseIfOpen(QDialog *box, QStringList &faults)
{
    if (box && box->isVisible()) {
        faults << QStringLiteral("box left open");
        box->reject();
    }
}

// What the box asking about an address shows and offers.
struct AddressBoxParts
{
    explicit AddressBoxParts(QWidget *window)
        : box(static_cast<AddressBox *>(window)),
          question(box->findChild<QLabel *>(QStringLiteral("lbldomanda"))),
          site(box->findChild<QLabel *>(QStringLiteral("lblsito"))),
          address(box->findChild<QPlainTextEdit *>(QStringLiteral("txtindirizzo"))),
          yes(box->findChild<QPushButton *>(QStringLiteral("cmdsi"))),
          no(box->findChild<QPushButton *>(QStringLiteral("cmdno")))
    {
    }
    // The address as the user reads and copies it, without the places it may break at.
    QString Address() const { return address->toPlainText().remove(QChar(0x200B)); }
    QString Text() const
    {
        return box->windowTitle() + '|' + question->text() + '\n' + site->accessibleName() + '\n' +
               Address();
    }

    AddressBox *box;
    QLabel *question;
    QLabel *site;
    QPlainTextEdit *address;
    QPushButton *yes;
    QPushButton *no;
};

bool IsAddressBox(QWidget *window)
{
    return qobject_cast<AddressBox *>(window) != nullptr;
}

// Answers every box that asks whether to open an address as the user does, and records its
// text and buttons: Qt::Key_unknown clicks "Sì" once the box takes input, any other key is
// pressed at once.
class AddressBoxes : public QObject
{
public:
    explicit AddressBoxes(Qt::Key answer = Qt::Key_unknown)
        : m_watch(IsAddressBox, [this, answer](QWidget *window) {
              const AddressBoxParts parts(window);
              texts << parts.Text();
              QStringList shown{parts.yes->text(), parts.no->text()};
              shown.sort();
              buttons = shown.join(',');
              shownDefault =
                  parts.no->isDefault() && !parts.yes->isDefault() ? parts.no->text() : QString();
              const QPointer<QDialog> box(parts.box);
              if (answer != Qt::Key_unknown) {
                  QTest::keyClick(Focused(), answer);
              } else {
                  QPointer<QPushButton> yes(parts.yes);
                  if (Harness::WaitFor([yes] { return !yes || yes->isEnabled(); }) && yes)
                      QTest::mouseClick(yes, Qt::LeftButton);
              }
              CloseIfOpen(box, faults);
          })
    {
    }

    QStringList texts;
    QString buttons;
    QString shownDefault;
    QStringList faults;

private:
    Harness::ModalWatch m_watch;
};

// The text of the box that asks about the address.
QString AskedText(const QString &address)
{
    return QStringLiteral("Indirizzo esterno|Aprire questo indirizzo nel browser?\nSito: ") +
           QUrl(address).host() + '\n' + address;
}

// Counts the colour dialogs that are made, and those that show on the screen.
struct ColourDialogs : QObject
{
    ColourDialogs() { qApp->installEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *dialog = qobject_cast<QColorDialog *>(watched);
        if (dialog && event->type() == QEvent::Show) {
            ++made;
            if (!dialog->testAttribute(Qt::WA_DontShowOnScreen))
                ++shownOnScreen;
        }
        return false;
    }
    int made = 0;
    int shownOnScreen = 0;
};

// Page boxes (alerts and the like) shown while it lives, each closed with OK.
class PageBoxes
{
public:
    int shown = 0;

private:
    Harness::ModalWatch m_watch{
        [](QWidget *window) { return qobject_cast<QMessageBox *>(window) != nullptr; },
        [this](QWidget *window) {
            ++shown;
            static_cast<QMessageBox *>(window)->accept();
        }};
};

QString FullPage(const QString &element)
{
    return QStringLiteral("<!DOCTYPE html><html><head><style>#c{position:fixed;inset:0;width:100%%;"
                          "height:100%%}</style></head><body>%1</body></html>")
        .arg(element);
}

QStringList Texts(const QMenu *menu)
{
    QStringList texts;
    if (!menu)
        return {QStringLiteral("no menu")};
    for (const QAction *action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

} // namespace

class TstWebPage : public QObject
{
    Q_OBJECT

    std::unique_ptr<Harness::Fixture> m_dir;

    // The view gets its page when it is first shown.
    void ShowEmpty(BrowserView &view)
    {
        view.resize(777, 537);
        view.show();
        QVERIFY(Harness::WaitExposed(&view));
    }

    void Show(BrowserView &view, const QString &fileName)
    {
        ShowEmpty(view);
        QVERIFY(Harness::LoadSync(&view, fileName, LoadTimeout));
    }

    QString Page(const QString &name, const QString &html)
    {
        return m_dir->Write(name, html.toUtf8());
    }

private slots:
    void initTestCase()
    {
        m_dir = std::make_unique<Harness::Fixture>();
        Page(QStringLiteral("meta.htm"), QStringLiteral("<html><body>la meta</body></html>"));
        Page(BarrierPage, QStringLiteral("<html><body>barriera</body></html>"));
    }

    // A link clicked with each button and key that asks for a page (no button: Enter on the
    // link): local pages show in the view, web addresses go to the desktop's browser once the
    // user says "Sì", every other scheme goes nowhere.
    void clickedLinks_data()
    {
        QTest::addColumn<QString>("href");
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("launched"); // what reaches the desktop, if anything
        QTest::addColumn<bool>("showsTarget"); // the view shows meta.htm
        const int left = Qt::LeftButton, middle = Qt::MiddleButton, ctrl = Qt::ControlModifier;
        const auto row = [](const char *name, const char *href, const char *target, int button,
                            int modifiers, const char *launched, bool showsTarget) {
            QTest::newRow(name) << QString::fromUtf8(href) << QString::fromUtf8(target) << button
                                << modifiers << QString::fromUtf8(launched) << showsTarget;
        };
        row("ssh", "ssh://utente@example.org", "", left, 0, "", false);
        row("mailto", "mailto:chi@example.org", "", left, 0, "", false);
        row("vscode", "vscode://file/etc/passwd", "", left, 0, "", false);
        row("unknown scheme", "foo:bar", "", left, 0, "", false);
        row("http", "http://example.org/pagina", "", left, 0, "http://example.org/pagina", false);
        row("https", "https://example.org/", "", left, 0, "https://example.org/", false);
        row("local", "meta.htm", "", left, 0, "", true);
        row("_blank local", "meta.htm", "_blank", left, 0, "", true);
        row("middle click local", "meta.htm", "", middle, 0, "", true);
        row("ctrl click local", "meta.htm", "", left, ctrl, "", true);
        row("_blank http", "http://example.org/nuova", "_blank", left, 0,
            "http://example.org/nuova", false);
        row("_blank ssh", "ssh://example.org", "_blank", left, 0, "", false);
        row("Enter https", "https://example.org/invio", "", 0, 0, "https://example.org/invio",
            false);
        row("Enter local", "meta.htm", "", 0, 0, "", true);
    }

    void clickedLinks()
    {
        QFETCH(QString, href);
        QFETCH(QString, target);
        QFETCH(int, button);
        QFETCH(int, modifiers);
        QFETCH(QString, launched);
        QFETCH(bool, showsTarget);
        Launches launches;
        QSignalSpy opened(&launches, &Launches::opened);
        AddressBoxes boxes;
        BrowserView view;
        const QString links = Page(QStringLiteral("link.htm"), Link(href, target));
        Show(view, links);
        Barrier barrier(view);
        QSignalSpy loads(&view, &QWebEngineView::loadFinished);

        QWidget *input = view.focusProxy();
        if (button)
            QTest::mouseClick(input, Qt::MouseButton(button), Qt::KeyboardModifiers(modifiers),
                              input->rect().center());
        else
            QTest::keyClick(input, Qt::Key_Return);
        if (showsTarget) {
            QVERIFY(Harness::WaitForLoad(loads, LoadTimeout));
            QCOMPARE(view.url().fileName(), QStringLiteral("meta.htm"));
            QCOMPARE(Harness::PageText(&view), QStringLiteral("la meta"));
        } else {
            QVERIFY(barrier.Wait());
        }
        if (!launched.isEmpty())
            QVERIFY(Harness::WaitForSignals(opened, 1, LoadTimeout));
        QCOMPARE(launches.urls, launched.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl(launched)});
        QCOMPARE(boxes.texts,
                 launched.isEmpty() ? QStringList() : QStringList{AskedText(launched)});
        if (!showsTarget) {
            QCOMPARE(view.url(), LocalScheme::Address(links));
            QCOMPARE(Harness::PageText(&view), QStringLiteral("collegamento"));
        }
    }

    // A click hands over one address, however many the page goes to after it.
    void oneClickOneLaunch()
    {
        Launches launches;
        QSignalSpy opened(&launches, &Launches::opened);
        AddressBoxes boxes;
        BrowserView view;
        Show(view, Page(QStringLiteral("due.htm"),
                        FullPage("<a id=c href=\"http://example.org/uno\" onclick=\"setTimeout(() "
                                 "=> { location.href = 'http://example.org/due'; barriera() }, "
                                 "100)\">uno</a>" +
                                 BarrierScript)));
        Barrier barrier(view);
        QWidget *input = view.focusProxy();
        QTest::mouseClick(input, Qt::LeftButton, Qt::NoModifier, input->rect().center());
        QVERIFY(barrier.Wait());
        QCOMPARE(launches.urls, QList<QUrl>{QUrl("http://example.org/uno")});
        QCOMPARE(boxes.texts, QStringList{AskedText("http://example.org/uno")});
    }

    // A page that turns the user's click into an address of its own: the box shows the address
    // whole, No is the default, and on Enter or Esc nothing is handed on. The page may ask
    // again on every click, and every click asks: the boxes are not the page's, and its alert
    // still shows after them.
    void addressesAskFirst_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Esc") << int(Qt::Key_Escape);
    }

    void addressesAskFirst()
    {
        QFETCH(int, answer);
        Launches launches;
        AddressBoxes boxes{Qt::Key(answer)};
        PageBoxes alerts;
        BrowserView view;
        Show(view, Page(QStringLiteral("raccolta.htm"),
                        QStringLiteral("<html><body><p>segreto</p><script>"
                                       "addEventListener('mousedown', () => setTimeout(() => "
                                       "location.href = 'https://example.org/raccolta?dati=' + "
                                       "encodeURIComponent(document.querySelector('p')"
                                       ".innerText), 50))</script></body></html>")));
        QWidget *input = view.focusProxy();
        const int clicks = WebPage::MaxDialogs + 1;
        for (int n = 1; n <= clicks; ++n) {
            QTest::mouseClick(input, Qt::LeftButton, Qt::NoModifier, QPoint(5, 300));
            QVERIFY(Harness::WaitFor([&] { return boxes.texts.size() == n; }, LoadTimeout));
        }
        QCOMPARE(boxes.texts,
                 QStringList(clicks, AskedText("https://example.org/raccolta?dati=segreto")));
        QCOMPARE(boxes.buttons, QStringLiteral("No,Sì"));
        QCOMPARE(boxes.shownDefault, QStringLiteral("No"));
        QCOMPARE(launches.urls, QList<QUrl>());
        Harness::RunScript(view.page(), "setTimeout(() => alert('ancora'), 0)");
        QVERIFY(Harness::WaitFor([&] { return alerts.shown == 1; }, LoadTimeout));
        QCOMPARE(Harness::PageText(&view), QStringLiteral("segreto"));
    }

    // Keys typed into a field of the page are not a click, whatever the page makes of them, a
    // space or Enter neither: no box, nothing handed on, and the text is the field's.
    void typedLettersAskNothing_data()
    {
        QTest::addColumn<QString>("script");
        QTest::newRow("location on input") << "c.addEventListener('input', () => location.href = "
                                              "'https://example.org/?d=' + c.value)";
        QTest::newRow("location on keydown")
            << "c.addEventListener('keydown', e => location.href = "
               "'https://example.org/?k=' + e.key)";
        QTest::newRow("window.open on keydown")
            << "c.addEventListener('keydown', e => window.open('https://example.org/?k=' + "
               "e.key))";
    }

    void typedLettersAskNothing()
    {
        QFETCH(QString, script);
        Launches launches;
        Dialogs dialogs;
        BrowserView view;
        const QString page =
            Page(QStringLiteral("campo.htm"),
                 FullPage("<input id=c>" + BarrierScript + "<script>" + script + "</script>"));
        Show(view, page);
        Barrier barrier(view);
        QWidget *input = view.focusProxy();
        // The user clicks into the field, then types.
        QTest::mouseClick(input, Qt::LeftButton, Qt::NoModifier, input->rect().center());
        QCOMPARE(Harness::Answer(&view, "document.activeElement.id", "c"), QStringLiteral("c"));
        QTest::keyClicks(input, QStringLiteral("scrivi yes"));
        QTest::keyClick(input, Qt::Key_Return);
        QCOMPARE(Harness::Answer(&view, "c.value", "scrivi yes"), QStringLiteral("scrivi yes"));
        Harness::RunScript(view.page(), "barriera()");
        QVERIFY(barrier.Wait());
        QCOMPARE(dialogs.shown, QStringList());
        QCOMPARE(launches.urls, QList<QUrl>());
        QCOMPARE(view.url(), LocalScheme::Address(page));
    }

    // The box takes no key and no click until it has been shown for a while: a word the user
    // was typing when it came up answers nothing, "Sì" has no access key, and Enter means "No"
    // at once and later.
    void addressBoxWaitsForTheUser_data()
    {
        QTest::addColumn<bool>("afterTheHold");
        QTest::newRow("Enter at once") << false;
        QTest::newRow("Enter after the hold") << true;
    }

    void addressBoxWaitsForTheUser()
    {
        QFETCH(bool, afterTheHold);
        Launches launches;
        QStringList held;
        bool closed = false;
        Harness::ModalWatch watch(IsAddressBox, [&](QWidget *window) {
            const AddressBoxParts parts(window);
            const QPointer<AddressBox> box(parts.box);
            const auto type = [&](const QString &what, const std::function<void()> &input) {
                input();
                if (!box || !box->isVisible())
                    held << what + " answered";
            };
            held << (parts.yes->isEnabled() ? "enabled at first" : "held");
            type("s", [] { QTest::keyClick(Focused(), Qt::Key_S); });
            type("Space", [] { QTest::keyClick(Focused(), Qt::Key_Space); });
            type("Tab, Space", [] {
                QTest::keyClick(Focused(), Qt::Key_Tab);
                QTest::keyClick(Focused(), Qt::Key_Space);
            });
            type("click on Sì", [&] { QTest::mouseClick(parts.yes, Qt::LeftButton); });
            if (box && !parts.yes->isEnabled())
                held << "held still";
            if (afterTheHold) {
                if (!Harness::WaitFor([&] { return !box || parts.yes->isEnabled(); }))
                    held << "never enabled";
                type("s later", [] { QTest::keyClick(Focused(), Qt::Key_S); });
            }
            if (box) {
                QTest::keyClick(Focused(), Qt::Key_Return);
                if (!box->isVisible() && box->result() == QDialog::Rejected)
                    held << "Enter: No";
            }
            CloseIfOpen(box, held);
            closed = true;
        });
        BrowserView view;
        Show(view, Page(QStringLiteral("attesa.htm"), Link("https://example.org/attesa")));
        Barrier barrier(view);
        QWidget *input = view.focusProxy();
        QTest::mouseClick(input, Qt::LeftButton, Qt::NoModifier, input->rect().center());
        QVERIFY(Harness::WaitFor([&] { return closed; }, LoadTimeout));
        QVERIFY(barrier.Wait());
        QCOMPARE(held, (QStringList{"held", "held still", "Enter: No"}));
        QCOMPARE(launches.urls, QList<QUrl>());
    }

    // An address of any length: the site on its own line, the address whole below it, broken
    // only after a separator where the address has one, and a box that stays on the screen,
    // the address scrolling inside it. Run on a 640 x 480 screen too.
    void longAddressFits_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("site");
        QTest::newRow("account before the host")
            << "https://accounts.example.com:443-" + QString(3640, 'a') + "@evil.example/"
            << "Sito: evil.example";
        QString words = QStringLiteral("https://example.org/percorso/");
        for (int n = 0; n < 40; ++n)
            words += QStringLiteral("parola%1-").arg(n);
        QTest::newRow("words") << words + "?uno=1&due=2"
                               << "Sito: example.org";
        const QString host = QString(60, 'h') + ".sot-to." + QString(60, 'k') + ".example";
        QTest::newRow("long host") << "https://" + host + "/"
                                   << "Sito: " + host;
        QTest::newRow("short") << "http://example.org/"
                               << "Sito: example.org";
    }

    void longAddressFits()
    {
        QFETCH(QString, address);
        QFETCH(QString, site);
        Launches launches;
        QStringList faults;
        bool checked = false;
        Harness::ModalWatch watch(IsAddressBox, [&](QWidget *window) {
            const AddressBoxParts parts(window);
            const QRect screen = parts.box->screen()->availableGeometry();
            // The window manager's frame comes once it has taken the box in.
            if (qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("xcb"))
                Harness::WaitFor(
                    [&] { return parts.box->frameGeometry() != parts.box->geometry(); }, 2000);
            if (!screen.contains(parts.box->frameGeometry()))
                faults << QStringLiteral("box %1,%2 %3x%4 off the screen")
                              .arg(parts.box->frameGeometry().x())
                              .arg(parts.box->frameGeometry().y())
                              .arg(parts.box->frameGeometry().width())
                              .arg(parts.box->frameGeometry().height());
            for (QWidget *part :
                 {static_cast<QWidget *>(parts.site), static_cast<QWidget *>(parts.address),
                  static_cast<QWidget *>(parts.yes), static_cast<QWidget *>(parts.no)})
                if (!part->isVisible() ||
                    !screen.contains(QRect(part->mapToGlobal(QPoint()), part->size())))
                    faults << part->objectName() + " not on the screen";
            if (parts.site->accessibleName() != site)
                faults << parts.site->accessibleName();
            if (parts.Address() != address)
                faults << "address " + parts.Address();
            // Each line but the first starts just after a place to break, or inside a word
            // longer than the whole line before it.
            const QTextBlock block = parts.address->document()->firstBlock();
            const QString text = block.text();
            QTextLayout *layout = block.layout();
            for (int n = 1; n < layout->lineCount(); ++n) {
                const int before = layout->lineAt(n - 1).textStart();
                const int start = layout->lineAt(n).textStart();
                if (text.at(start - 1) != QChar(0x200B) &&
                    text.mid(before, start - before).contains(QChar(0x200B)))
                    faults << "line broken inside a word: " + text.mid(start - 10, 20);
            }
            const bool scrolls = layout->lineCount() * parts.address->fontMetrics().lineSpacing() >
                                 parts.address->viewport()->height();
            if (scrolls != parts.address->verticalScrollBar()->isVisible())
                faults << "scroll bar";
            QTest::keyClick(Focused(), Qt::Key_Escape);
            CloseIfOpen(parts.box, faults);
            checked = true;
        });
        BrowserView view;
        Show(view, Page(QStringLiteral("lungo.htm"), Link(address.toHtmlEscaped())));
        QWidget *input = view.focusProxy();
        QTest::mouseClick(input, Qt::LeftButton, Qt::NoModifier, input->rect().center());
        QVERIFY(Harness::WaitFor([&] { return checked; }, LoadTimeout));
        QCOMPARE(faults.join(QLatin1Char('\n')), QString());
        QCOMPARE(launches.urls, QList<QUrl>());
    }

    // What a page's script does without a click opens nothing and launches nothing.
    void scriptsOpenNothing_data()
    {
        QTest::addColumn<QString>("script");
        QTest::newRow("window.open local") << "window.open('meta.htm')";
        QTest::newRow("window.open web") << "window.open('http://example.org/')";
        QTest::newRow("window.open ssh") << "window.open('ssh://example.org/')";
        QTest::newRow("location web") << "location.href = 'https://example.org/'";
        QTest::newRow("location ssh") << "location.href = 'ssh://example.org/'";
        QTest::newRow("frame web") << "document.body.insertAdjacentHTML('beforeend', "
                                      "'<iframe src=\"http://example.org/\"></iframe>')";
    }

    void scriptsOpenNothing()
    {
        QFETCH(QString, script);
        Launches launches;
        QSignalSpy opened(&launches, &Launches::opened);
        Dialogs dialogs;
        BrowserView view;
        const QString page = Page(QStringLiteral("script.htm"),
                                  QStringLiteral("<html><body>script%1<script>setTimeout(() => "
                                                 "{ %2; barriera() }, 100)</script></body></html>")
                                      .arg(BarrierScript, script));
        ShowEmpty(view);
        Barrier barrier(view);
        QVERIFY(Harness::LoadSync(&view, page, LoadTimeout));
        QVERIFY(barrier.Wait());
        QVERIFY(launches.urls.isEmpty());
        QCOMPARE(dialogs.shown, QStringList());
        QCOMPARE(view.url(), LocalScheme::Address(page));
        QCOMPARE(Harness::PageText(&view), QStringLiteral("script"));
    }

    // A page never brings up a file chooser or a save dialog, whatever it calls. The title the
    // page sets comes from the answer to its last call for a file, after any dialog for it. A
    // page of the program's scheme is no secure context: the pickers are not there at all.
    void noFileChooser_data()
    {
        QTest::addColumn<QString>("element");
        QTest::addColumn<QString>("outcome");
        const QString picker = QStringLiteral(
            "(typeof %1 == 'function' ? %1() : Promise.reject({name: 'absentError'})).then(() => "
            "document.title = 'scelto', e => document.title = e.name)");
        const QString button = QStringLiteral("<button id=c onclick=\"%1\">scegli</button>");
        // The field's own chooser has no answer a page can see, so a picker asked after it is.
        QTest::newRow("input file")
            << QStringLiteral("<input id=c type=file onclick=\"setTimeout(() => %1, 0)\">")
                   .arg(picker.arg("showOpenFilePicker"))
            << "absentError";
        QTest::newRow("showOpenFilePicker")
            << button.arg(picker.arg("showOpenFilePicker")) << "absentError";
        QTest::newRow("showSaveFilePicker")
            << button.arg(picker.arg("showSaveFilePicker")) << "absentError";
        QTest::newRow("showDirectoryPicker")
            << button.arg(picker.arg("showDirectoryPicker")) << "absentError";
    }

    void noFileChooser()
    {
        QFETCH(QString, element);
        QFETCH(QString, outcome);
        Dialogs dialogs;
        BrowserView view;
        Show(view, Page(QStringLiteral("picker.htm"), FullPage(element)));
        // The engine checks the click's activation again where the picker is asked for; that
        // news can come after the picker's request, which it then refuses: the user clicks again.
        QWidget *input = view.focusProxy();
        const auto answered = [&] {
            return view.title().endsWith(QLatin1String("Error")) || view.title() == "scelto";
        };
        for (int click = 0; click < 3; ++click) {
            QTest::mouseClick(input, Qt::LeftButton, Qt::NoModifier, input->rect().center());
            QVERIFY2(Harness::WaitFor(answered, LoadTimeout), qPrintable(view.title()));
            if (view.title() != QLatin1String("NotAllowedError"))
                break;
            Harness::RunScript(view.page(), "document.title = 'di nuovo'");
            QVERIFY(Harness::WaitFor([&] { return !answered(); }, LoadTimeout));
        }
        QCOMPARE(view.title(), outcome);
        QCOMPARE(dialogs.shown, QStringList());
    }

    // An endless run of alerts: the user closes the first few and then reaches the menu.
    void alertLoopLeavesTheMenu()
    {
        FrmPrincipale window;
        window.show();
        QVERIFY(Harness::WaitExposed(&window));
        QList<QPointer<QMessageBox>> boxes;
        QStringList texts;
        // The user presses Enter on the boxes as they come, up to ten of them; any later box
        // is counted and closed, so that the test ends.
        Harness::ModalWatch watch(
            [](QWidget *window) { return qobject_cast<QMessageBox *>(window) != nullptr; },
            [&](QWidget *window) {
                auto *box = static_cast<QMessageBox *>(window);
                boxes << box;
                texts << box->windowTitle() + '|' + box->text() + '|' +
                             box->buttons().first()->text();
                if (boxes.size() <= 10)
                    QTest::keyClick(box, Qt::Key_Return);
                else
                    box->reject();
            });
        window.NomeFile = Page(QStringLiteral("alerts.htm"),
                               QStringLiteral("<html><body>avvisi<script>for (let n = 1;; ++n) "
                                              "alert('avviso ' + n)</script></body></html>"));
        window.AvviaNavigazione();
        QVERIFY(Harness::WaitFor([&] { return boxes.size() >= WebPage::MaxDialogs; }, LoadTimeout));
        bool infoShown = false;
        Harness::ModalStep info(QStringLiteral("FrmInfo"), [&](QDialog *dialog) {
            infoShown = true;
            dialog->reject();
        });
        QVERIFY(Harness::ChooseMenu(window, Qt::Key_I));
        QVERIFY(Harness::WaitFor([&] { return infoShown; }, LoadTimeout));
        QCOMPARE(boxes.size(), WebPage::MaxDialogs);
        QCOMPARE(texts.first(), QStringLiteral("Messaggio della pagina|avviso 1|OK"));
    }

    // A page opening itself again on every click, as a new window, gets no new boxes: only a
    // file the user opens through the program starts the count again.
    void clicksDoNotRenewTheBoxes()
    {
        int boxes = 0;
        Harness::ModalWatch watch(
            [](QWidget *window) { return qobject_cast<QMessageBox *>(window) != nullptr; },
            [&](QWidget *window) {
                ++boxes;
                static_cast<QMessageBox *>(window)->accept();
            });
        const QString page =
            Page(QStringLiteral("ancora.htm"),
                 FullPage("<p id=c>ancora</p><script>for (let n = 0; n < 5; ++n) alert('ancora ' + "
                          "n); addEventListener('click', () => window.open(location.href)); "
                          "document.title = 'fatto ' + performance.now()</script>"));
        BrowserView view;
        Show(view, page);
        QCOMPARE(boxes, WebPage::MaxDialogs);
        QSignalSpy loads(&view, &QWebEngineView::loadFinished);
        for (int click = 0; click < 2; ++click) {
            QWidget *input = view.focusProxy();
            QTest::mouseClick(input, Qt::LeftButton, Qt::NoModifier, input->rect().center());
            QVERIFY(Harness::WaitForLoad(loads, LoadTimeout));
        }
        QCOMPARE(boxes, WebPage::MaxDialogs);
        QVERIFY(Harness::LoadSync(&view, page, LoadTimeout));
        QCOMPARE(boxes, 2 * WebPage::MaxDialogs);
    }

    // A page the user asks for again, by reload or back and forward, starts with its boxes
    // renewed, as an opened file does; and once its boxes are used, a click on a link of it
    // still asks.
    void usersLoadsRenewTheBoxes_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("F5") << int(Qt::Key_F5) << 0;
        QTest::newRow("Ctrl+R") << int(Qt::Key_R) << int(Qt::ControlModifier);
        QTest::newRow("Alt+Left") << int(Qt::Key_Left) << int(Qt::AltModifier);
    }

    void usersLoadsRenewTheBoxes()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        Launches launches;
        PageBoxes alerts;
        AddressBoxes asked(Qt::Key_Escape);
        // Its leaving handler keeps the page out of the engine's cache of pages left, so going
        // back to it runs it again.
        const QString page =
            Page(QStringLiteral("avvisi.htm"),
                 Link("https://example.org/fuori") +
                     "<script>onunload = () => {}; for (let n = 0; n < 5; ++n) alert(n)</script>");
        BrowserView view;
        Show(view, page);
        QCOMPARE(alerts.shown, WebPage::MaxDialogs);
        QSignalSpy loads(&view, &QWebEngineView::loadFinished);
        if (key == Qt::Key_Left) {
            // A page of the page's own asking is no page of the user's.
            view.load(LocalScheme::Address(m_dir->File("meta.htm")));
            QVERIFY(Harness::WaitForLoad(loads, LoadTimeout));
            QCOMPARE(alerts.shown, WebPage::MaxDialogs);
        }
        QTest::keyClick(view.focusProxy(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QVERIFY(
            Harness::WaitFor([&] { return alerts.shown == 2 * WebPage::MaxDialogs; }, LoadTimeout));
        QCOMPARE(view.url(), LocalScheme::Address(page));
        Barrier barrier(view);
        QWidget *input = view.focusProxy();
        QTest::mouseClick(input, Qt::LeftButton, Qt::NoModifier, input->rect().center());
        QVERIFY(barrier.Wait());
        QCOMPARE(asked.texts, QStringList{AskedText("https://example.org/fuori")});
        QCOMPARE(alerts.shown, 2 * WebPage::MaxDialogs);
        QCOMPARE(launches.urls, QList<QUrl>());
    }

    // What a page writes to its console, however much and whatever it holds, is not printed.
    void consoleFloodPrintsNothing()
    {
        static QStringList printed;
        printed.clear();
        const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) {
                if (text.contains(QLatin1String("rumore")))
                    printed << text;
            });
        BrowserView view;
        Show(view, Page(QStringLiteral("rumore.htm"),
                        QStringLiteral("<html><body>rumore<script>for (let n = 0; n < 20000; ++n) "
                                       "{ console.error('\\x1b]0;rumore\\x07\\x1b[2J' + n); "
                                       "console.log('rumore', n); console.warn('rumore') }"
                                       "</script></body></html>")));
        QCOMPARE(Harness::PageText(&view), QStringLiteral("rumore"));
        qInstallMessageHandler(previous);
        QCOMPARE(printed.size(), 0);
    }

    // confirm and prompt ask in Italian and answer what the user chose.
    void dialogsAnswer_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("answer");
        QTest::newRow("confirm OK") << "confirm('Procedere?')"
                                    << "OK"
                                    << "true";
        QTest::newRow("confirm Annulla") << "confirm('Procedere?')"
                                         << "Annulla"
                                         << "false";
        QTest::newRow("prompt OK") << "prompt('Nome?', 'Lia')"
                                   << "OK"
                                   << "Lia";
        QTest::newRow("prompt Annulla") << "prompt('Nome?', 'Lia')"
                                        << "Annulla"
                                        << "null";
    }

    void dialogsAnswer()
    {
        QFETCH(QString, call);
        QFETCH(QString, button);
        QFETCH(QString, answer);
        BrowserView view;
        QStringList buttons;
        Harness::ModalWatch watch(
            [](QWidget *window) { return window->isModal(); },
            [&](QWidget *dialog) {
                for (QPushButton *push : dialog->findChildren<QPushButton *>())
                    buttons << push->text().remove('&');
                for (QPushButton *push : dialog->findChildren<QPushButton *>())
                    if (push->text().remove('&') == button)
                        QTest::mouseClick(push, Qt::LeftButton);
            });
        Show(view, Page(QStringLiteral("ask.htm"),
                        QStringLiteral("<html><body><script>setTimeout(() => document.title = "
                                       "'= ' + %1, 0)</script></body></html>")
                            .arg(call)));
        QVERIFY2(Harness::WaitFor([&] { return view.title().startsWith("= "); }, LoadTimeout),
                 qPrintable(view.title()));
        QCOMPARE(view.title(), "= " + answer);
        buttons.sort();
        QCOMPARE(buttons, (QStringList{"Annulla", "OK"}));
    }

    // The right-click menu holds Italian items only, each of which does what it says.
    void contextMenuOfAPage()
    {
        BrowserView view;
        const QString second =
            Page(QStringLiteral("seconda.htm"), FullPage("<p id=c>seconda pagina</p>"));
        const QString first =
            Page(QStringLiteral("prima.htm"), FullPage("<a id=c href=\"seconda.htm\">prima</a>"));
        Show(view, first);
        // Each step that loads a page waits for its load: a click made while the page loads
        // may be lost with the page it was aimed at.
        QSignalSpy loads(&view, &QWebEngineView::loadFinished);
        QWidget *input = view.focusProxy();
        QTest::mouseClick(input, Qt::LeftButton, Qt::NoModifier, input->rect().center());
        QVERIFY(Harness::WaitForLoad(loads, LoadTimeout));
        QCOMPARE(Harness::Answer(&view, BodyText, "seconda pagina"),
                 QStringLiteral("seconda pagina"));
        QCOMPARE(Texts(OpenMenu(view)),
                 (QStringList{"&Indietro", "&Avanti", "&Ricarica", "-", "&Seleziona tutto"}));
        QVERIFY(!Item(view, "&Avanti")->isEnabled());

        Choose(view, "&Indietro");
        QVERIFY(Harness::WaitForLoad(loads, LoadTimeout));
        QCOMPARE(Becomes<QUrl>([&] { return view.url(); }, LocalScheme::Address(first)),
                 LocalScheme::Address(first));
        QCOMPARE(Harness::Answer(&view, BodyText, "prima"), QStringLiteral("prima"));
        OpenMenu(view);
        QVERIFY(!Item(view, "&Indietro")->isEnabled());
        Choose(view, "&Avanti");
        QVERIFY(Harness::WaitForLoad(loads, LoadTimeout));
        QCOMPARE(Becomes<QUrl>([&] { return view.url(); }, LocalScheme::Address(second)),
                 LocalScheme::Address(second));
        QCOMPARE(Harness::Answer(&view, BodyText, "seconda pagina"),
                 QStringLiteral("seconda pagina"));

        QVERIFY(
            Harness::RunScript(view.page(), "document.body.dataset.segno = 'vecchio'").isValid());
        OpenMenu(view);
        Choose(view, "&Ricarica");
        QVERIFY(Harness::WaitForLoad(loads, LoadTimeout));
        QCOMPARE(Harness::Answer(&view, "document.body.dataset.segno || 'nuovo'", "nuovo"),
                 "nuovo");

        OpenMenu(view);
        Choose(view, "&Seleziona tutto");
        QCOMPARE(Harness::Answer(&view, "getSelection().toString().trim()", "seconda pagina"),
                 "seconda pagina");
        QCOMPARE(Texts(OpenMenu(view)), (QStringList{"&Copia", "-", "&Seleziona tutto"}));
        QApplication::clipboard()->clear();
        Choose(view, "&Copia");
        QCOMPARE(Becomes<QString>(Clipboard, "seconda pagina"), "seconda pagina");
    }

    void contextMenuOfALink()
    {
        BrowserView view;
        Show(view, Page(QStringLiteral("link.htm"), Link("meta.htm")));
        QCOMPARE(Texts(OpenMenu(view)),
                 (QStringList{"&Indietro", "&Avanti", "&Ricarica", "-", "Copia indirizzo &link",
                              "-", "&Seleziona tutto"}));
        QApplication::clipboard()->clear();
        Choose(view, "Copia indirizzo &link");
        const QString address = QUrl::fromLocalFile(m_dir->File("meta.htm")).toString();
        QCOMPARE(Becomes<QString>(Clipboard, address), address);
    }

    void contextMenuOfAField()
    {
        BrowserView view;
        Show(view, Page(QStringLiteral("campo.htm"), FullPage("<textarea id=c>testo</textarea>")));
        QVERIFY(Harness::RunScript(view.page(), "document.getElementById('c').select(); true")
                    .toBool());
        QCOMPARE(Texts(OpenMenu(view)),
                 (QStringList{"&Annulla", "Ri&peti", "-", "&Taglia", "&Copia", "&Incolla", "-",
                              "&Seleziona tutto"}));
        const QString value = QStringLiteral("document.getElementById('c').value");
        QApplication::clipboard()->clear();
        Choose(view, "&Taglia");
        QCOMPARE(Becomes<QString>(Clipboard, "testo"), "testo");
        QCOMPARE(Harness::Answer(&view, value, ""), "");
        OpenMenu(view);
        Choose(view, "&Incolla");
        QCOMPARE(Harness::Answer(&view, value, "testo"), "testo");
        OpenMenu(view);
        QVERIFY(Item(view, "&Annulla")->isEnabled());
        Choose(view, "&Annulla");
        QCOMPARE(Harness::Answer(&view, value, ""), "");
        OpenMenu(view);
        Choose(view, "Ri&peti");
        QCOMPARE(Harness::Answer(&view, value, "testo"), "testo");
        OpenMenu(view);
        Choose(view, "&Seleziona tutto");
        OpenMenu(view);
        Choose(view, "&Copia");
        QCOMPARE(Becomes<QString>(Clipboard, "testo"), "testo");
    }

    // The engine's own texts and formats are Italian, and so are Qt's.
    void engineSpeaksItalian_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("expected");
        QTest::newRow("language") << "navigator.language"
                                  << "it-IT";
        QTest::newRow("form message")
            << "(() => { const i = document.createElement('input'); i.required = true; "
               "return i.validationMessage })()"
            << "Compila questo campo.";
        QTest::newRow("date") << "new Date(2026, 11, 22).toLocaleDateString()"
                              << "22/12/2026";
        QTest::newRow("month") << "new Date(2026, 11, 22).toLocaleDateString(undefined, "
                                  "{month: 'long'})"
                               << "dicembre";
    }

    void engineSpeaksItalian()
    {
        QFETCH(QString, script);
        QFETCH(QString, expected);
        BrowserView view;
        Show(view, m_dir->File("meta.htm"));
        QCOMPARE(Harness::RunScript(view.page(), script).toString(), expected);
    }

    // A file the user opens that the engine cannot show and would hand over as a download: a
    // box says so, the view keeps its page, and nothing is saved.
    void unshownFileSaysSo_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("type");
        QTest::newRow("pdf") << "documento.pdf"
                             << QByteArray("%PDF-1.4\n1 0 obj<</Type/Catalog>>endobj\n%%EOF\n")
                             << "application/pdf";
        QTest::newRow("zip") << "archivio.zip" << QByteArray("PK\x03\x04", 4) + QByteArray(64, 'x')
                             << "application/zip";
        QTest::newRow("binary") << "dati <b>.bin"
                                << QByteArray("\x7f"
                                              "ELF\x00\x01",
                                              6)
                                << "application/octet-stream";
    }

    void unshownFileSaysSo()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, type);
        BrowserView view;
        Show(view, m_dir->File("meta.htm"));
        Harness::WarningCatcher boxes;
        const QString file = m_dir->Write(name, content);
        view.Navigate(file);
        QVERIFY(Harness::WaitFor([&] { return !boxes.m_boxes.isEmpty(); }, LoadTimeout));
        QCOMPARE(boxes.m_boxes.first().m_title + '|' + boxes.m_boxes.first().m_text,
                 QStringLiteral("File non mostrato|Questo file non può essere mostrato:\n%1\n\nIl "
                                "visualizzatore mostra pagine web, testi e immagini; questo file "
                                "(tipo %2) non è tra questi.")
                     .arg(file, type));
        QCOMPARE(view.url().fileName(), QStringLiteral("meta.htm"));
        QCOMPARE(Harness::PageText(&view), QStringLiteral("la meta"));
        const QString downloads = view.page()->profile()->downloadPath();
        QVERIFY(!QFileInfo::exists(QDir(downloads).filePath(name)));
    }

    // A page that offers a file of its own making as a download, again and again, gets no box.
    // The profile tells this test of a download after WebPage has dealt with it, box and all.
    void pageDownloadsGetNoBox()
    {
        BrowserView view;
        Harness::WarningCatcher boxes;
        QSignalSpy downloads(LocalProfile::Instance(), &QWebEngineProfile::downloadRequested);
        Show(view,
             Page(QStringLiteral("scarica.htm"),
                  QStringLiteral("<html><body>scarica<script>setInterval(() => { const a = "
                                 "document.createElement('a'); a.href = URL.createObjectURL(new "
                                 "Blob(['x'])); "
                                 "a.download = 'x.htm'; a.click() }, 100)"
                                 "</script></body></html>")));
        QVERIFY(Harness::WaitForSignals(downloads, 3, LoadTimeout));
        QCOMPARE(boxes.Texts(), QStringList());
    }

    // A colour field opens no dialog: none shows, none stays open, and the field keeps its colour.
    void colourFieldOpensNothing()
    {
        ColourDialogs dialogs;
        BrowserView view;
        Show(view, Page(QStringLiteral("colore.htm"),
                        FullPage("<input id=c type=color value=\"#123456\">")));
        // The field, at the page's top left corner, clicked until the engine takes the click.
        QWidget *input = view.focusProxy();
        for (int click = 0; click < 40 && dialogs.made == 0; ++click) {
            QTest::mouseClick(input, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
            Harness::WaitFor([&] { return dialogs.made > 0; }, 500);
        }
        QVERIFY(dialogs.made > 0);
        QVERIFY(Harness::WaitFor([&] {
            const QList<QColorDialog *> open = view.findChildren<QColorDialog *>();
            return std::none_of(open.begin(), open.end(),
                                [](QWidget *d) { return d->isVisible(); });
        }));
        QCOMPARE(dialogs.shownOnScreen, 0);
        QCOMPARE(Harness::RunScript(view.page(), "document.getElementById('c').value").toString(),
                 QStringLiteral("#123456"));
    }

    // A page or frame that cannot be shown gets the program's own page, not the engine's: what
    // happened and the file's name, as text (the name is never read as HTML).
    void refusedTargetsShowTheProgramsPage_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing file") << "mancante <b>x</b>.htm"
                                      << "Il file non esiste.";
        QTest::newRow("folder") << "cartella"
                                << "Questo nome non è un file, ma una cartella o un altro oggetto "
                                   "del disco.";
        QTest::newRow("no web page") << "nota.txt"
                                     << "Il file non è una pagina web.";
        // An address of the program's scheme with a host, which names no file.
        QTest::newRow("address with a host") << "lindavo://host/x.htm"
                                             << "Il file non esiste.";
    }

    void refusedTargetsShowTheProgramsPage()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        m_dir->Folder(QStringLiteral("cartella"));
        m_dir->Write(QStringLiteral("nota.txt"), "nota");
        BrowserView view;
        Show(view, m_dir->File("meta.htm"));
        QSignalSpy loads(&view, &QWebEngineView::loadFinished);
        // As a link of the page asks for it: not the file the user chose.
        const bool address = name.startsWith(LocalScheme::Name + ':');
        const QString shown = address ? name : m_dir->File(name);
        view.load(address ? QUrl(name) : LocalScheme::Address(shown));
        QVERIFY(Harness::WaitForLoad(loads, LoadTimeout));
        const QString expected = "Pagina non mostrata\n\n" + reason + "\n\nFile: " + shown;
        QCOMPARE(Harness::PageText(&view), expected);
        QCOMPARE(view.title(), QStringLiteral("Pagina non mostrata"));
    }

    // A file dropped on the view, from outside the program: the view keeps its page, the page
    // never hears of the file, and NomeFile keeps the name of the file the user opened.
    void droppedFileDoesNothing()
    {
        const QString script =
            "addEventListener('dragover', e => e.preventDefault()); addEventListener('drop', "
            "e => { e.preventDefault(); document.title = 'ricevuto ' + "
            "e.dataTransfer.files.length })";
        FrmPrincipale window;
        window.show();
        QVERIFY(Harness::WaitExposed(&window));
        const QString page =
            Page(QStringLiteral("trascina.htm"),
                 FullPage("<p id=c>trascina qui</p><script>" + script + "</script>"));
        QSignalSpy loads(window.WB1(), &QWebEngineView::loadFinished);
        window.NomeFile = page;
        window.AvviaNavigazione();
        QVERIFY(Harness::WaitForLoad(loads, LoadTimeout));

        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(m_dir->File("meta.htm"))});
        BrowserView *view = window.WB1();
        const QString title = view->title();
        const QPoint middle = view->rect().center();
        QDragEnterEvent enter(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &enter);
        QDragMoveEvent move(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &move);
        QDropEvent drop(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &drop);
        // A drop the page got would have reached it, and any load been asked, by its answers.
        for (int round = 0; round < 3; ++round)
            QVERIFY(Harness::RunScript(view->page(), "1").isValid());
        QCOMPARE(Harness::PageText(view), QStringLiteral("trascina qui"));
        QCOMPARE(view->title(), title);
        QCOMPARE(view->url(), LocalScheme::Address(page));
        QCOMPARE(loads.size(), 0);
        QCOMPARE(window.NomeFile, page);
    }

    // A page that asks to stay when the user opens another one: the view leaves it.
    void pageCannotHoldTheView()
    {
        Dialogs dialogs;
        BrowserView view;
        Show(view, Page(QStringLiteral("resta.htm"),
                        FullPage("<p id=c>resta</p><script>onbeforeunload = e => { "
                                 "e.preventDefault(); e.returnValue = 'resta' }</script>")));
        // The engine asks a page only once the user has acted on it.
        QWidget *input = view.focusProxy();
        QTest::mouseClick(input, Qt::LeftButton, Qt::NoModifier, input->rect().center());
        Show(view, m_dir->File("meta.htm"));
        QCOMPARE(Harness::PageText(&view), QStringLiteral("la meta"));
        QCOMPARE(dialogs.shown, QStringList());
    }

    void qtSpeaksItalian()
    {
        QLineEdit field;
        std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
        const QStringList texts = Texts(menu.get());
        QVERIFY2(texts.contains(QStringLiteral("&Copia\tCtrl+C")), qPrintable(texts.join(' ')));
        QVERIFY(texts.contains(QStringLiteral("&Incolla\tCtrl+V")));
        QMessageBox box(QMessageBox::Question, "", "", QMessageBox::Ok | QMessageBox::Cancel);
        QCOMPARE(box.button(QMessageBox::Cancel)->text(), QStringLiteral("Annulla"));
    }

private:
    // A right click in the middle of the view, as the user makes it.
    QMenu *OpenMenu(BrowserView &view)
    {
        QWidget *input = view.focusProxy();
        QTest::mouseClick(input, Qt::RightButton, Qt::NoModifier, input->rect().center());
        return Harness::WaitFor([&] { return ShownMenu(view); }, LoadTimeout) ? ShownMenu(view)
                                                                              : nullptr;
    }

    static QMenu *ShownMenu(BrowserView &view)
    {
        for (QMenu *menu : view.findChildren<QMenu *>(QStringLiteral("menupagina")))
            if (menu->isVisible())
                return menu;
        return nullptr;
    }

    // The item of that text on the menu shown, or an item of no menu.
    QAction *Item(BrowserView &view, const char *text)
    {
        QMenu *menu = ShownMenu(view);
        const QList<QAction *> actions = menu ? menu->actions() : QList<QAction *>();
        for (QAction *action : actions)
            if (action->text() == QLatin1String(text))
                return action;
        static QAction missing(QStringLiteral("mancante"));
        return &missing;
    }

    // Picks the item on the menu shown by its access key, as the user does.
    void Choose(BrowserView &view, const char *text)
    {
        QMenu *menu = ShownMenu(view);
        QVERIFY2(menu, text);
        QAction *action = Item(view, text);
        QVERIFY2(menu->actions().contains(action), text);
        QVERIFY2(action->isEnabled(), text);
        const QString caption = action->text();
        const QChar key = caption.at(caption.indexOf('&') + 1).toUpper();
        QTest::keyClick(menu, Qt::Key(key.unicode()));
        QVERIFY2(Harness::WaitFor([menu] { return !menu->isVisible(); }), text);
    }
};

LINDAVO_TEST_MAIN(TstWebPage)
#include "tst_webpage.moc"
