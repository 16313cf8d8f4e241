/*
 * Tests the main window through its public face: flags and geometry, the menu, the web view placed
 * in it, and the way from a file name to a shown page or a warning. Each test builds its own
 * FrmPrincipale and shows it where live state matters. Navigation is driven either straight on the
 * view with LoadSync or by setting NomeFile and calling AvviaNavigazione(), and is judged by page
 * text, load signals and caught warnings. The current folder belongs to the whole process, so it
 * is saved and restored around the tests. The test that ends the application must stay last.
 */
#include "harness.h"
#include "main/frmprincipale.h"
#include "testmain.h"
#include "web/browserview.h"
#include "web/localscheme.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>

using namespace Harness;

// Qt Test runs the private slots in the order of their declaration, and runs a test once for each
// row that the slot of the same name ending in _data adds.
class TstFrmPrincipale : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each data row too: navigateShowsThatFile can move the process into a temporary
    // folder that is deleted as soon as the test returns, and the next row must not start from
    // there.
    void init() { m_folderBefore = QDir::currentPath(); }
    void cleanup() { QDir::setCurrent(m_folderBefore); }

    void windowSettings()
    {
        FrmPrincipale w;
        QCOMPARE(w.objectName(), QStringLiteral("FrmPrincipale"));
        const Qt::WindowFlags flags = w.windowFlags();
        QCOMPARE(w.windowType(), Qt::Window);
        QVERIFY(flags.testFlag(Qt::FramelessWindowHint));
        // The hint is printed in hexadecimal on failure, because one check serves five flags and
        // the line alone would not tell which was set.
        for (Qt::WindowType hint :
             {Qt::WindowTitleHint, Qt::WindowSystemMenuHint, Qt::WindowMinimizeButtonHint,
              Qt::WindowMaximizeButtonHint, Qt::WindowCloseButtonHint})
            QVERIFY2(!flags.testFlag(hint), qPrintable(QString::number(hint, 16)));
        QVERIFY(w.windowTitle().isEmpty());
        QVERIFY(w.windowIcon().availableSizes().contains(QSize(32, 32)));

        // Load has put it at the top left; the client area under the menu is the nominal one.
        QCOMPARE(w.pos(), QPoint(0, 0));
        w.show();
        QVERIFY(WaitExposed(&w));
        QCOMPARE(w.pos(), QPoint(0, 0));
        QCOMPARE(w.centralWidget()->size(), QSize(792, 544));
        QVERIFY(!w.isMaximized());

        // A fresh window, so that the maximized state comes from this call alone and the position
        // and size checked above are not disturbed.
        FrmPrincipale maximized;
        maximized.showMaximized();
        QVERIFY(WaitExposed(&maximized));
        QVERIFY(maximized.isMaximized());
        QVERIFY(maximized.windowState().testFlag(Qt::WindowMaximized));
    }

    void menuTree_data()
    {
        QTest::addColumn<int>("position"); // -1: the menu on the menu bar
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("separator");

        QTest::newRow("mnufiles") << -1 << "mnufiles"
                                  << "&Files" << false;
        QTest::newRow("mnuapri") << 0 << "mnuapri"
                                 << "&Apri" << false;
        QTest::newRow("mnudiv1") << 1 << "mnudiv1" << QString() << true;
        QTest::newRow("mnuinfo") << 2 << "mnuinfo"
                                 << "&Info" << false;
        QTest::newRow("mnudiv2") << 3 << "mnudiv2" << QString() << true;
        QTest::newRow("MnuEsci") << 4 << "MnuEsci"
                                 << "&Esci" << false;
    }

    void menuTree()
    {
        QFETCH(int, position);
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(bool, separator);

        FrmPrincipale w;
        const QList<QAction *> bar = w.menuBar()->actions();
        QCOMPARE(bar.size(), 1);
        QMenu *mnufiles = bar.first()->menu();
        QVERIFY(mnufiles);
        QCOMPARE(mnufiles->actions().size(), 5);

        // The bar's own action stands for the menu itself, so position -1 takes it, while 0 to 4
        // index the entries inside the menu.
        QAction *item = position < 0 ? bar.first() : mnufiles->actions().at(position);
        QCOMPARE(item->objectName(), name);
        // Compares pointers: looking the name up from the window must lead to this very action,
        // not to another object with an equal name.
        QCOMPARE(w.findChild<QAction *>(name), item);
        QCOMPARE(item->isSeparator(), separator);
        // A separator's text is left out of the comparison; the empty string in its row only fills
        // the column.
        if (!separator)
            QCOMPARE(item->text(), text);
        // Only the row at -1 opens a menu; an entry that gained a submenu would fail here.
        QCOMPARE(item->menu() != nullptr, position < 0);
        QVERIFY(item->isEnabled());
        QVERIFY(item->isVisible());
        QVERIFY(item->shortcut().isEmpty());
        QVERIFY(item->shortcuts().isEmpty());
        QVERIFY(!item->isCheckable());
        QVERIFY(!item->isChecked());
    }

    void browserViewPlace()
    {
        FrmPrincipale w;
        BrowserView *wb1 = w.WB1();
        QCOMPARE(wb1->objectName(), QStringLiteral("WB1"));
        QCOMPARE(w.findChild<BrowserView *>(QStringLiteral("WB1")), wb1);
        // Inside the nominal 792 x 544 client area this leaves 8 pixels at the left, 792 - (8 +
        // 777) = 7 at the right, none at the top and 544 - 537 = 7 at the bottom.
        const QRect place(8, 0, 777, 537);
        QCOMPARE(wb1->geometry(), place);

        w.show();
        QVERIFY(WaitExposed(&w));
        QCOMPARE(wb1->parentWidget(), w.centralWidget());
        QCOMPARE(wb1->geometry(), place);
        // Flush with the menu bar: the client area starts right under it.
        QCOMPARE(wb1->mapTo(&w, QPoint(0, 0)), QPoint(8, w.menuBar()->geometry().bottom() + 1));

        // The sizes below are those of the whole window, menu bar included, so its height is added
        // or subtracted to speak of the client area. It is measured because it depends on font and
        // style.
        const int menu = w.menuBar()->height();
        for (const QSize &size : {QSize(1200, 900), QSize(792, 544 + menu)}) {
            w.resize(size);
            QVERIFY(WaitFor([&] { return w.size() == size; }));
            QCOMPARE(wb1->geometry(), place);
        }
        // A small screen, or a large font: the view never reaches past the window.
        const QList<std::pair<QSize, QRect>> small = {
            {QSize(400, 300), QRect(8, 0, 392, 300 - menu)},
            {QSize(1200, 500 + menu), QRect(8, 0, 777, 500)},
            {QSize(700, 900), QRect(8, 0, 692, 537)}};
        // Position stays at (8, 0) and only the side that lacks room is cut: a width of 400 leaves
        // 400 - 8 = 392, a client height of 500 cuts 537 to 500 but keeps 777, and a width of 700
        // leaves 692 with the full height.
        for (const auto &[size, expected] : small) {
            w.resize(size);
            // A window system may apply a resize later, so the geometry is read only after the new
            // size has arrived.
            QVERIFY(WaitFor([&] { return w.size() == size; }));
            QCOMPARE(wb1->geometry(), expected);
        }
        // Follows the cut sizes on purpose: the view must grow back to its nominal place, and no
        // further, once there is room again.
        w.showMaximized();
        QVERIFY(WaitFor([&] { return w.isMaximized() && w.size() == w.screen()->size(); }));
        QCOMPARE(wb1->geometry(), place);
    }

    void browserViewFirstInTabOrder()
    {
        FrmPrincipale w;
        w.showMaximized();
        QVERIFY(WaitExposed(&w));
        // The view may hand the focus to a child widget that draws the page, so a descendant
        // counts as the view itself.
        const auto inTheView = [&w](QWidget *widget) {
            return widget == w.WB1() || w.WB1()->isAncestorOf(widget);
        };
        // The focus chain is a ring that starts and ends at the window. If no widget accepts Tab,
        // the walk comes back to the window, which inTheView refuses, and the wait simply tries
        // again.
        const auto firstInChain = [&w] {
            QWidget *first = w.nextInFocusChain();
            while (first != &w && !(first->focusPolicy() & Qt::TabFocus))
                first = first->nextInFocusChain();
            return first;
        };
        // The view appears once the window has been painted, and takes the focus.
        QVERIFY(WaitFor([&] { return inTheView(firstInChain()); }, PageTimeoutMs));
        QVERIFY(WaitFor([&] { return inTheView(w.focusWidget()); }, PageTimeoutMs));
    }

    void nothingNavigatedAtStart()
    {
        FrmPrincipale w;
        // Connected before the window is shown, so that a load started by showing it would be
        // counted too.
        QSignalSpy launches(w.WB1(), &QWebEngineView::loadStarted);
        QVERIFY(w.WB1()->url().isEmpty());
        w.showMaximized();
        QVERIFY(WaitExposed(&w));
        // The empty page answers from its renderer: a navigation asked for would have started.
        QCOMPARE(PageText(w.WB1()), QString(""));
        QCOMPARE(launches.count(), 0);
        QVERIFY(w.WB1()->url().isEmpty());
        QCOMPARE(w.WB1()->history()->count(), 0);
        // Nothing is kept on disk: the program's profile is off the record.
        QVERIFY(w.WB1()->page()->profile()->isOffTheRecord());
    }

    void navigateShowsThatFile_data()
    {
        // With "relative" set the bare name is given to the view from inside the folder; otherwise
        // the full path is.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("relative");

        QTest::newRow("plain") << "pagina.htm" << false;
        QTest::newRow("relative") << "pagina.htm" << true;
        QTest::newRow("relative in a subfolder") << "sotto/pagina.htm" << true;
        // Read as an address, this name would end at '#' and open the file "a", which exists with
        // a different text. The question mark row works the same way with "chi", and "100%41.htm"
        // would decode to "100A.htm".
        QTest::newRow("hash") << "a#b.htm" << false;
        QTest::newRow("percent") << "100%41.htm" << false;
        QTest::newRow("percent, decoded twin") << "100A.htm" << false;
        QTest::newRow("question mark") << "chi?x=1.htm" << false;
        QTest::newRow("blanks") << "con  due spazi .htm" << false;
        QTest::newRow("non-ASCII") << "perché über 日本.htm" << false;
        // Relative, so that the text handed over really begins with what looks like a scheme; the
        // name must still be taken as a file's.
        QTest::newRow("javascript: name") << "javascript:alert(1)" << true;
        QTest::newRow("http: name") << "http:x" << true;
        QTest::newRow("http: name, absolute") << "http:x" << false;
    }

    void navigateShowsThatFile()
    {
        QFETCH(QString, name);
        QFETCH(bool, relative);

        // Every file of the table in one folder, each with its own text.
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("sotto")));
        QString expected;
        int number = 0;
        // The texts are numbered in list order: "a#b.htm" holds "Pagina numero 3" and "a" holds
        // "Pagina numero 4", so opening the wrong twin shows up as a different number rather than
        // as a failed load.
        for (const char *other : {"pagina.htm", "sotto/pagina.htm", "a#b.htm", "a", "100%41.htm",
                                  "100A.htm", "chi?x=1.htm", "chi", "con  due spazi .htm",
                                  "perché über 日本.htm", "javascript:alert(1)", "http:x", "x"}) {
            const QString text = QStringLiteral("Pagina numero %1").arg(++number);
            QVERIFY(Harness::WriteFile(folder.filePath(QString::fromUtf8(other)), text.toUtf8()));
            if (QString::fromUtf8(other) == name)
                expected = text;
        }
        // Stops a row whose name is not in the list above, which would otherwise be compared with
        // an empty text.
        QVERIFY(!expected.isEmpty());

        FrmPrincipale w;
        w.showMaximized();
        QVERIFY(WaitExposed(&w));
        // The folder changes after the window was built, so a relative name has to be resolved
        // against the folder current at navigation time.
        if (relative)
            QVERIFY(QDir::setCurrent(folder.path()));
        QVERIFY(LoadSync(w.WB1(), relative ? name : folder.filePath(name)));
        QCOMPARE(PageText(w.WB1()), expected);
    }

    void warningWhenNoFileWasChosen()
    {
        FrmPrincipale w;
        w.showMaximized();
        QVERIFY(WaitExposed(&w));
        QSignalSpy launches(w.WB1(), &QWebEngineView::loadStarted);

        // Must exist before the call: the box is modal, and its text is read only after
        // AvviaNavigazione() has returned.
        WarningCatcher warnings;
        w.AvviaNavigazione();

        QCOMPARE(warnings.Texts(), QStringList{QStringLiteral(
                                       "Attenzione non è stato trovato il file html/htm. [6]")});
        const WarningCatcher::Box &warning = warnings.m_boxes.first();
        QVERIFY(warning.m_modal);
        QCOMPARE(warning.m_icon, QMessageBox::Warning);
        QCOMPARE(warning.m_title, QStringLiteral("Errore"));
        QCOMPARE(warning.m_buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        // The box must be gone by now, or it would keep blocking input to the window.
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(w.NomeFile.isEmpty());
        QVERIFY(w.Com.isEmpty());
        // The empty page answers from its renderer: a navigation asked for would have started.
        QCOMPARE(PageText(w.WB1()), QString(""));
        QCOMPARE(launches.count(), 0);
        QVERIFY(w.WB1()->url().isEmpty());
    }

    // The name goes to the view unchanged; a name that fails leaves the page where it was.
    void avviaNavigazioneShowsOrWarns()
    {
        QTemporaryDir folder;
        const QString page = folder.filePath(QStringLiteral("pagina.htm"));
        QVERIFY(Harness::WriteFile(page, "Prima pagina"));
        QVERIFY(Harness::WriteFile(folder.filePath(QStringLiteral("vuoto.htm")), QByteArray()));

        FrmPrincipale w;
        w.showMaximized();
        QVERIFY(WaitExposed(&w));
        // One spy is used to wait for the end of the first load, the other to count how many loads
        // were ever started.
        QSignalSpy loads(w.WB1(), &QWebEngineView::loadFinished);
        QSignalSpy launches(w.WB1(), &QWebEngineView::loadStarted);
        w.NomeFile = page;
        WarningCatcher warnings;
        w.AvviaNavigazione();
        QVERIFY(WaitForLoad(loads));
        QCOMPARE(w.WB1()->url(), LocalScheme::Address(page));
        QCOMPARE(PageText(w.WB1()), QStringLiteral("Prima pagina"));
        QCOMPARE(warnings.Texts(), QStringList());

        // Three ways to fail: a file of 0 bytes, a folder, and a name that does not exist.
        for (const QString &name : {folder.filePath(QStringLiteral("vuoto.htm")), folder.path(),
                                    folder.filePath(QStringLiteral("manca.htm"))}) {
            w.NomeFile = name;
            // Without this the second name would be compared with two texts instead of its own
            // single one.
            warnings.Clear();
            w.AvviaNavigazione();
            QCOMPARE(warnings.Texts(),
                     QStringList{
                         QStringLiteral("Attenzione non è stato trovato il file html/htm. [6]")});
            QCOMPARE(w.NomeFile, name);
        }
        // The page answers from its renderer: a navigation asked for would have started.
        QCOMPARE(PageText(w.WB1()), QStringLiteral("Prima pagina"));
        // The one start is that of the first page, so none of the three failing names reached the
        // engine.
        QCOMPARE(launches.count(), 1);
        QCOMPARE(w.WB1()->url(), LocalScheme::Address(page));
    }

    // Last: it runs the application's own event loop until the program would end.
    void esciEndsTheProgram()
    {
        FrmPrincipale w;
        w.showMaximized();
        // Alt+F is matched as a shortcut of the menu bar, which works only in the active window.
        QVERIFY(WaitActive(&w));
        QAction *mnuesci = w.findChild<QAction *>(QStringLiteral("MnuEsci"));
        QVERIFY(mnuesci);
        QSignalSpy choices(mnuesci, &QAction::triggered);

        bool openMenu = false;
        // Queued now, run once exec() below is turning. The flag captured by reference stays alive
        // because exec() returns within this same function.
        QTimer::singleShot(0, &w, [&w, &openMenu] {
            QTest::keyClick(&w, Qt::Key_F, Qt::AltModifier);
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            openMenu = menu && menu->objectName() == QLatin1String("mnufiles");
            // The key goes only to the expected menu. A failed check here could not leave the test
            // from inside the lambda, so the result is kept in the flag and verified after the
            // loop.
            if (openMenu)
                QTest::keyClick(menu, Qt::Key_E);
        });
        // If the menu entry does not end the loop, this does after 20 seconds, and 99 then fails
        // the comparison with 0 below.
        QTimer::singleShot(20000, &w, [] { QApplication::exit(99); }); // never hang
        const int state = QApplication::exec();

        QVERIFY(openMenu);
        QCOMPARE(choices.count(), 1);
        QCOMPARE(state, 0);
        QVERIFY(!w.isVisible());
        QVERIFY(!QApplication::activeModalWidget());
    }

private:
    QString m_folderBefore;
};

LINDAVO_TEST_MAIN(TstFrmPrincipale)
#include "tst_frmprincipale.moc"
