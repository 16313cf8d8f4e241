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

class TstFrmPrincipale : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_cartellaPrima = QDir::currentPath(); }
    void cleanup() { QDir::setCurrent(m_cartellaPrima); }

    void windowSettings()
    {
        FrmPrincipale w;
        QCOMPARE(w.objectName(), QStringLiteral("FrmPrincipale"));
        const Qt::WindowFlags flags = w.windowFlags();
        QCOMPARE(w.windowType(), Qt::Window);
        QVERIFY(flags.testFlag(Qt::FramelessWindowHint));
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

        FrmPrincipale massimizzata;
        massimizzata.showMaximized();
        QVERIFY(WaitExposed(&massimizzata));
        QVERIFY(massimizzata.isMaximized());
        QVERIFY(massimizzata.windowState().testFlag(Qt::WindowMaximized));
    }

    void menuTree_data()
    {
        QTest::addColumn<int>("posizione"); // -1: the menu on the menu bar
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("testo");
        QTest::addColumn<bool>("separatore");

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
        QFETCH(int, posizione);
        QFETCH(QString, nome);
        QFETCH(QString, testo);
        QFETCH(bool, separatore);

        FrmPrincipale w;
        const QList<QAction *> barra = w.menuBar()->actions();
        QCOMPARE(barra.size(), 1);
        QMenu *mnufiles = barra.first()->menu();
        QVERIFY(mnufiles);
        QCOMPARE(mnufiles->actions().size(), 5);

        QAction *voce = posizione < 0 ? barra.first() : mnufiles->actions().at(posizione);
        QCOMPARE(voce->objectName(), nome);
        QCOMPARE(w.findChild<QAction *>(nome), voce);
        QCOMPARE(voce->isSeparator(), separatore);
        if (!separatore)
            QCOMPARE(voce->text(), testo);
        QCOMPARE(voce->menu() != nullptr, posizione < 0);
        QVERIFY(voce->isEnabled());
        QVERIFY(voce->isVisible());
        QVERIFY(voce->shortcut().isEmpty());
        QVERIFY(voce->shortcuts().isEmpty());
        QVERIFY(!voce->isCheckable());
        QVERIFY(!voce->isChecked());
    }

    void browserViewPlace()
    {
        FrmPrincipale w;
        BrowserView *wb1 = w.WB1();
        QCOMPARE(wb1->objectName(), QStringLiteral("WB1"));
        QCOMPARE(w.findChild<BrowserView *>(QStringLiteral("WB1")), wb1);
        const QRect posto(8, 0, 777, 537);
        QCOMPARE(wb1->geometry(), posto);

        w.show();
        QVERIFY(WaitExposed(&w));
        QCOMPARE(wb1->parentWidget(), w.centralWidget());
        QCOMPARE(wb1->geometry(), posto);
        // Flush with the menu bar: the client area starts right under it.
        QCOMPARE(wb1->mapTo(&w, QPoint(0, 0)), QPoint(8, w.menuBar()->geometry().bottom() + 1));

        const int menu = w.menuBar()->height();
        for (const QSize &misura : {QSize(1200, 900), QSize(792, 544 + menu)}) {
            w.resize(misura);
            QVERIFY(WaitFor([&] { return w.size() == misura; }));
            QCOMPARE(wb1->geometry(), posto);
        }
        // A small screen, or a large font: the view never reaches past the window.
        const QList<std::pair<QSize, QRect>> piccoli = {
            {QSize(400, 300), QRect(8, 0, 392, 300 - menu)},
            {QSize(1200, 500 + menu), QRect(8, 0, 777, 500)},
            {QSize(700, 900), QRect(8, 0, 692, 537)}};
        for (const auto &[misura, atteso] : piccoli) {
            w.resize(misura);
            QVERIFY(WaitFor([&] { return w.size() == misura; }));
            QCOMPARE(wb1->geometry(), atteso);
        }
        w.showMaximized();
        QVERIFY(WaitFor([&] { return w.isMaximized() && w.size() == w.screen()->size(); }));
        QCOMPARE(wb1->geometry(), posto);
    }

    void browserViewFirstInTabOrder()
    {
        FrmPrincipale w;
        w.showMaximized();
        QVERIFY(WaitExposed(&w));
        const auto nellaVista = [&w](QWidget *widget) {
            return widget == w.WB1() || w.WB1()->isAncestorOf(widget);
        };
        const auto primoNellaCatena = [&w] {
            QWidget *primo = w.nextInFocusChain();
            while (primo != &w && !(primo->focusPolicy() & Qt::TabFocus))
                primo = primo->nextInFocusChain();
            return primo;
        };
        // The view appears once the window has been painted, and takes the focus.
        QVERIFY(WaitFor([&] { return nellaVista(primoNellaCatena()); }, PageTimeoutMs));
        QVERIFY(WaitFor([&] { return nellaVista(w.focusWidget()); }, PageTimeoutMs));
    }

    void nothingNavigatedAtStart()
    {
        FrmPrincipale w;
        QSignalSpy avvii(w.WB1(), &QWebEngineView::loadStarted);
        QVERIFY(w.WB1()->url().isEmpty());
        w.showMaximized();
        QVERIFY(WaitExposed(&w));
        // The empty page answers from its renderer: a navigation asked for would have started.
        QCOMPARE(PageText(w.WB1()), QString(""));
        QCOMPARE(avvii.count(), 0);
        QVERIFY(w.WB1()->url().isEmpty());
        QCOMPARE(w.WB1()->history()->count(), 0);
        // Nothing is kept on disk: the program's profile is off the record.
        QVERIFY(w.WB1()->page()->profile()->isOffTheRecord());
    }

    void navigateShowsThatFile_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<bool>("relativo");

        QTest::newRow("plain") << "pagina.htm" << false;
        QTest::newRow("relative") << "pagina.htm" << true;
        QTest::newRow("relative in a subfolder") << "sotto/pagina.htm" << true;
        QTest::newRow("hash") << "a#b.htm" << false;
        QTest::newRow("percent") << "100%41.htm" << false;
        QTest::newRow("percent, decoded twin") << "100A.htm" << false;
        QTest::newRow("question mark") << "chi?x=1.htm" << false;
        QTest::newRow("blanks") << "con  due spazi .htm" << false;
        QTest::newRow("non-ASCII") << "perché über 日本.htm" << false;
        QTest::newRow("javascript: name") << "javascript:alert(1)" << true;
        QTest::newRow("http: name") << "http:x" << true;
        QTest::newRow("http: name, absolute") << "http:x" << false;
    }

    void navigateShowsThatFile()
    {
        QFETCH(QString, nome);
        QFETCH(bool, relativo);

        // Every file of the table in one folder, each with its own text.
        QTemporaryDir cartella;
        QVERIFY(cartella.isValid());
        QVERIFY(QDir(cartella.path()).mkdir(QStringLiteral("sotto")));
        QString atteso;
        int numero = 0;
        for (const char *altro : {"pagina.htm", "sotto/pagina.htm", "a#b.htm", "a", "100%41.htm",
                                  "100A.htm", "chi?x=1.htm", "chi", "con  due spazi .htm",
                                  "perché über 日本.htm", "javascript:alert(1)", "http:x", "x"}) {
            const QString testo = QStringLiteral("Pagina numero %1").arg(++numero);
            QVERIFY(
                Harness::WriteFile(cartella.filePath(QString::fromUtf8(altro)), testo.toUtf8()));
            if (QString::fromUtf8(altro) == nome)
                atteso = testo;
        }
        QVERIFY(!atteso.isEmpty());

        FrmPrincipale w;
        w.showMaximized();
        QVERIFY(WaitExposed(&w));
        if (relativo)
            QVERIFY(QDir::setCurrent(cartella.path()));
        QVERIFY(LoadSync(w.WB1(), relativo ? nome : cartella.filePath(nome)));
        QCOMPARE(PageText(w.WB1()), atteso);
    }

    void warningWhenNoFileWasChosen()
    {
        FrmPrincipale w;
        w.showMaximized();
        QVERIFY(WaitExposed(&w));
        QSignalSpy avvii(w.WB1(), &QWebEngineView::loadStarted);

        WarningCatcher avvisi;
        w.AvviaNavigazione();

        QCOMPARE(avvisi.Texts(), QStringList{QStringLiteral(
                                     "Attenzione non è stato trovato il file html/htm. [6]")});
        const WarningCatcher::Box &avviso = avvisi.m_boxes.first();
        QVERIFY(avviso.m_modal);
        QCOMPARE(avviso.m_icon, QMessageBox::Warning);
        QCOMPARE(avviso.m_title, QStringLiteral("Errore"));
        QCOMPARE(avviso.m_buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(w.NomeFile.isEmpty());
        QVERIFY(w.Com.isEmpty());
        // The empty page answers from its renderer: a navigation asked for would have started.
        QCOMPARE(PageText(w.WB1()), QString(""));
        QCOMPARE(avvii.count(), 0);
        QVERIFY(w.WB1()->url().isEmpty());
    }

    // The name goes to the view unchanged; a name that fails leaves the page where it was.
    void avviaNavigazioneShowsOrWarns()
    {
        QTemporaryDir cartella;
        const QString pagina = cartella.filePath(QStringLiteral("pagina.htm"));
        QVERIFY(Harness::WriteFile(pagina, "Prima pagina"));
        QVERIFY(Harness::WriteFile(cartella.filePath(QStringLiteral("vuoto.htm")), QByteArray()));

        FrmPrincipale w;
        w.showMaximized();
        QVERIFY(WaitExposed(&w));
        QSignalSpy caricate(w.WB1(), &QWebEngineView::loadFinished);
        QSignalSpy avvii(w.WB1(), &QWebEngineView::loadStarted);
        w.NomeFile = pagina;
        WarningCatcher avvisi;
        w.AvviaNavigazione();
        QVERIFY(WaitForLoad(caricate));
        QCOMPARE(w.WB1()->url(), LocalScheme::Address(pagina));
        QCOMPARE(PageText(w.WB1()), QStringLiteral("Prima pagina"));
        QCOMPARE(avvisi.Texts(), QStringList());

        for (const QString &nome : {cartella.filePath(QStringLiteral("vuoto.htm")), cartella.path(),
                                    cartella.filePath(QStringLiteral("manca.htm"))}) {
            w.NomeFile = nome;
            avvisi.Clear();
            w.AvviaNavigazione();
            QCOMPARE(avvisi.Texts(), QStringList{QStringLiteral(
                                         "Attenzione non è stato trovato il file html/htm. [6]")});
            QCOMPARE(w.NomeFile, nome);
        }
        // The page answers from its renderer: a navigation asked for would have started.
        QCOMPARE(PageText(w.WB1()), QStringLiteral("Prima pagina"));
        QCOMPARE(avvii.count(), 1);
        QCOMPARE(w.WB1()->url(), LocalScheme::Address(pagina));
    }

    // Last: it runs the application's own event loop until the program would end.
    void esciEndsTheProgram()
    {
        FrmPrincipale w;
        w.showMaximized();
        QVERIFY(WaitActive(&w));
        QAction *mnuesci = w.findChild<QAction *>(QStringLiteral("MnuEsci"));
        QVERIFY(mnuesci);
        QSignalSpy scelte(mnuesci, &QAction::triggered);

        bool menuAperto = false;
        QTimer::singleShot(0, &w, [&w, &menuAperto] {
            QTest::keyClick(&w, Qt::Key_F, Qt::AltModifier);
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            menuAperto = menu && menu->objectName() == QLatin1String("mnufiles");
            if (menuAperto)
                QTest::keyClick(menu, Qt::Key_E);
        });
        QTimer::singleShot(20000, &w, [] { QApplication::exit(99); }); // never hang
        const int stato = QApplication::exec();

        QVERIFY(menuAperto);
        QCOMPARE(scelte.count(), 1);
        QCOMPARE(stato, 0);
        QVERIFY(!w.isVisible());
        QVERIFY(!QApplication::activeModalWidget());
    }

private:
    QString m_cartellaPrima;
};

LINDAVO_TEST_MAIN(TstFrmPrincipale)
#include "tst_frmprincipale.moc"
