// The road of one page: "&Apri" on the real main window, the real dialog shown modally and
// driven by keys and clicks, then the page in the real web view or warning [6].
#include "common/warnings.h"
#include "harness.h"
#include "main/frmprincipale.h"
#include "testmain.h"
#include "toolkit/filelist.h"
#include "web/browserview.h"
#include "web/localscheme.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

using namespace Harness;

namespace {

// What the user does in the dialog.
enum class Gesto {
    Typed,  // types the name, then clicks "&OK"
    Picked, // clicks the file in the list, then presses Enter
    Esc,    // presses Esc
    Cancel, // clicks "&Annulla"
};

} // namespace

class TstApri : public QObject
{
    Q_OBJECT

private:
    // Runs "&Apri" through the menu keys with that gesture in the dialog; returns once the
    // command has ended (every warning box is read and closed by the catcher).
    void Apri(Gesto gesto, const QString &nome = QString())
    {
        bool fatto = false;
        ModalStep step(QStringLiteral("frmfiles"), [&](QDialog *dialogo) {
            switch (gesto) {
            case Gesto::Typed:
                QTest::keyClicks(dialogo->findChild<QLineEdit *>(QStringLiteral("txtnomefile")),
                                 nome);
                QTest::mouseClick(dialogo->findChild<QPushButton *>(QStringLiteral("cmdok")),
                                  Qt::LeftButton);
                break;
            case Gesto::Picked: {
                auto *lista = dialogo->findChild<FileList *>(QStringLiteral("filfile"));
                ClickRow(lista, nome);
                QTest::keyClick(lista, Qt::Key_Return);
                break;
            }
            case Gesto::Esc:
                QTest::keyClick(dialogo, Qt::Key_Escape);
                break;
            case Gesto::Cancel:
                QTest::mouseClick(dialogo->findChild<QPushButton *>(QStringLiteral("cmdannulla")),
                                  Qt::LeftButton);
                break;
            }
            fatto = true;
        });
        QVERIFY(ChooseMenu(*m_principale, Qt::Key_A));
        QVERIFY(fatto);
        QVERIFY(!step.TimedOut());
        // Tools read the coordination fields by their names, as properties.
        QCOMPARE(m_principale->property("Com").toString(), QStringLiteral("frmprincipale"));
    }

    // Waits for the navigation that the last command started and returns the page's text.
    QString Pagina(QSignalSpy &caricate)
    {
        if (!WaitForLoad(caricate))
            return QStringLiteral("<no page loaded>");
        return PageText(m_principale->WB1());
    }

    std::unique_ptr<Fixture> m_cartella;
    std::unique_ptr<CurrentFolder> m_corrente;
    std::unique_ptr<FrmPrincipale> m_principale;
    std::unique_ptr<WarningCatcher> m_avvisi;

private slots:
    void init()
    {
        m_cartella = std::make_unique<Fixture>();
        m_cartella->Page(QStringLiteral("uno.htm"), QStringLiteral("pagina uno"));
        m_cartella->Page(QStringLiteral("due.htm"), QStringLiteral("pagina due"));
        m_cartella->Write(QStringLiteral("vuoto.htm"), QByteArray());
        m_cartella->Write(QStringLiteral("testo.txt"), "solo testo");
        m_cartella->Folder(QStringLiteral("sotto.htm"));
        m_corrente = std::make_unique<CurrentFolder>(m_cartella->Path());
        m_principale = std::make_unique<FrmPrincipale>();
        m_principale->show();
        QVERIFY(WaitExposed(m_principale.get()));
        m_avvisi = std::make_unique<WarningCatcher>();
    }

    void cleanup()
    {
        m_avvisi.reset();
        m_principale.reset();
        m_corrente.reset();
        m_cartella.reset();
    }

    void confirmShowsThePage_data()
    {
        QTest::addColumn<int>("gesto");
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("testo");
        QTest::newRow("picked, Enter") << int(Gesto::Picked) << "due.htm"
                                       << "pagina due";
        QTest::newRow("typed bare name") << int(Gesto::Typed) << "uno.htm"
                                         << "pagina uno";
        QTest::newRow("typed other extension") << int(Gesto::Typed) << "testo.txt"
                                               << "solo testo";
    }

    void confirmShowsThePage()
    {
        QFETCH(int, gesto);
        QFETCH(QString, nome);
        QFETCH(QString, testo);
        QSignalSpy caricate(m_principale->WB1(), &QWebEngineView::loadFinished);
        Apri(Gesto(gesto), nome);
        QVERIFY(m_avvisi->m_boxes.isEmpty());
        QCOMPARE(m_principale->property("NomeFile").toString(),
                 Gesto(gesto) == Gesto::Picked ? m_cartella->File(nome) : nome);
        QCOMPARE(Pagina(caricate), testo);
        QCOMPARE(m_principale->WB1()->url(), LocalScheme::Address(m_cartella->File(nome)));
    }

    void cancelBeforeAnyConfirmWarns_data()
    {
        QTest::addColumn<int>("gesto");
        QTest::newRow("Esc") << int(Gesto::Esc);
        QTest::newRow("Annulla") << int(Gesto::Cancel);
    }

    void cancelBeforeAnyConfirmWarns()
    {
        QFETCH(int, gesto);
        QSignalSpy partite(m_principale->WB1(), &QWebEngineView::loadStarted);
        Apri(Gesto(gesto));
        QCOMPARE(m_avvisi->Texts(), QStringList{Warnings::FileNotFound()});
        QVERIFY(m_principale->NomeFile.isEmpty());
        // The empty page answers from its renderer: a navigation asked for would have started.
        QCOMPARE(PageText(m_principale->WB1()), QString(""));
        QCOMPARE(partite.count(), 0);
    }

    // After a page was shown, a cancelled dialog leaves NomeFile, and the view is told to
    // show that page again.
    void cancelAfterAPageNavigatesAgain()
    {
        QSignalSpy caricate(m_principale->WB1(), &QWebEngineView::loadFinished);
        Apri(Gesto::Picked, QStringLiteral("uno.htm"));
        QCOMPARE(Pagina(caricate), QStringLiteral("pagina uno"));
        const QString nome = m_principale->NomeFile;

        QSignalSpy partite(m_principale->WB1(), &QWebEngineView::loadStarted);
        Apri(Gesto::Esc);
        QCOMPARE(m_principale->NomeFile, nome);
        QVERIFY(m_avvisi->m_boxes.isEmpty());
        QVERIFY(WaitForSignals(partite));
        QCOMPARE(Pagina(caricate), QStringLiteral("pagina uno"));
    }

    // A name that does not lead to a file with content: warning [6], NomeFile holds the name
    // as confirmed, and the page shown before stays, with no new navigation.
    void noPageWarnsAndKeepsTheView_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::newRow("0-byte file") << "vuoto.htm";
        QTest::newRow("folder") << "sotto.htm";
        QTest::newRow("missing name") << "manca.htm";
    }

    void noPageWarnsAndKeepsTheView()
    {
        QFETCH(QString, nome);
        QSignalSpy caricate(m_principale->WB1(), &QWebEngineView::loadFinished);
        Apri(Gesto::Picked, QStringLiteral("uno.htm"));
        QCOMPARE(Pagina(caricate), QStringLiteral("pagina uno"));
        const QUrl mostrata = m_principale->WB1()->url();

        QSignalSpy partite(m_principale->WB1(), &QWebEngineView::loadStarted);
        Apri(Gesto::Typed, nome);
        QCOMPARE(m_avvisi->Texts(), QStringList{Warnings::FileNotFound()});
        QCOMPARE(m_avvisi->m_boxes.first().m_title, QStringLiteral("Errore"));
        QCOMPARE(m_principale->NomeFile, nome);
        // The page answers from its renderer after the command: a navigation asked for would
        // have started by then.
        QCOMPARE(PageText(m_principale->WB1()), QStringLiteral("pagina uno"));
        QCOMPARE(partite.count(), 0);
        QCOMPARE(m_principale->WB1()->url(), mostrata);
    }

    // Each opening builds the dialog anew and navigates again, even to the same file.
    void twoOpeningsOnTheSameFile()
    {
        QSignalSpy caricate(m_principale->WB1(), &QWebEngineView::loadFinished);
        for (int volta = 0; volta < 2; ++volta) {
            Apri(Gesto::Picked, QStringLiteral("due.htm"));
            QCOMPARE(Pagina(caricate), QStringLiteral("pagina due"));
            QCOMPARE(m_principale->findChildren<QDialog *>().size(), 0);
        }
        QVERIFY(m_avvisi->m_boxes.isEmpty());
    }
};

LINDAVO_TEST_MAIN(TstApri)
#include "tst_apri.moc"
