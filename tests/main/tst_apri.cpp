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
enum class Gesture {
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
    void Open(Gesture gesture, const QString &name = QString())
    {
        bool done = false;
        ModalStep step(QStringLiteral("frmfiles"), [&](QDialog *dialog) {
            switch (gesture) {
            case Gesture::Typed:
                QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("txtnomefile")),
                                 name);
                QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("cmdok")),
                                  Qt::LeftButton);
                break;
            case Gesture::Picked: {
                auto *list = dialog->findChild<FileList *>(QStringLiteral("filfile"));
                ClickRow(list, name);
                QTest::keyClick(list, Qt::Key_Return);
                break;
            }
            case Gesture::Esc:
                QTest::keyClick(dialog, Qt::Key_Escape);
                break;
            case Gesture::Cancel:
                QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("cmdannulla")),
                                  Qt::LeftButton);
                break;
            }
            done = true;
        });
        QVERIFY(ChooseMenu(*m_principale, Qt::Key_A));
        QVERIFY(done);
        QVERIFY(!step.TimedOut());
        // Tools read the coordination fields by their names, as properties.
        QCOMPARE(m_principale->property("Com").toString(), QStringLiteral("frmprincipale"));
    }

    // Waits for the navigation that the last command started and returns the page's text.
    QString ShownPage(QSignalSpy &loads)
    {
        if (!WaitForLoad(loads))
            return QStringLiteral("<no page loaded>");
        return PageText(m_principale->WB1());
    }

    std::unique_ptr<Fixture> m_folder;
    std::unique_ptr<CurrentFolder> m_current;
    std::unique_ptr<FrmPrincipale> m_principale;
    std::unique_ptr<WarningCatcher> m_warnings;

private slots:
    void init()
    {
        m_folder = std::make_unique<Fixture>();
        m_folder->Page(QStringLiteral("uno.htm"), QStringLiteral("pagina uno"));
        m_folder->Page(QStringLiteral("due.htm"), QStringLiteral("pagina due"));
        m_folder->Write(QStringLiteral("vuoto.htm"), QByteArray());
        m_folder->Write(QStringLiteral("testo.txt"), "solo testo");
        m_folder->Folder(QStringLiteral("sotto.htm"));
        m_current = std::make_unique<CurrentFolder>(m_folder->Path());
        m_principale = std::make_unique<FrmPrincipale>();
        m_principale->show();
        QVERIFY(WaitExposed(m_principale.get()));
        m_warnings = std::make_unique<WarningCatcher>();
    }

    void cleanup()
    {
        m_warnings.reset();
        m_principale.reset();
        m_current.reset();
        m_folder.reset();
    }

    void confirmShowsThePage_data()
    {
        QTest::addColumn<int>("gesture");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::newRow("picked, Enter") << int(Gesture::Picked) << "due.htm"
                                       << "pagina due";
        QTest::newRow("typed bare name") << int(Gesture::Typed) << "uno.htm"
                                         << "pagina uno";
        QTest::newRow("typed other extension") << int(Gesture::Typed) << "testo.txt"
                                               << "solo testo";
    }

    void confirmShowsThePage()
    {
        QFETCH(int, gesture);
        QFETCH(QString, name);
        QFETCH(QString, text);
        QSignalSpy loads(m_principale->WB1(), &QWebEngineView::loadFinished);
        Open(Gesture(gesture), name);
        QVERIFY(m_warnings->m_boxes.isEmpty());
        QCOMPARE(m_principale->property("NomeFile").toString(),
                 Gesture(gesture) == Gesture::Picked ? m_folder->File(name) : name);
        QCOMPARE(ShownPage(loads), text);
        QCOMPARE(m_principale->WB1()->url(), LocalScheme::Address(m_folder->File(name)));
    }

    void cancelBeforeAnyConfirmWarns_data()
    {
        QTest::addColumn<int>("gesture");
        QTest::newRow("Esc") << int(Gesture::Esc);
        QTest::newRow("Annulla") << int(Gesture::Cancel);
    }

    void cancelBeforeAnyConfirmWarns()
    {
        QFETCH(int, gesture);
        QSignalSpy started(m_principale->WB1(), &QWebEngineView::loadStarted);
        Open(Gesture(gesture));
        QCOMPARE(m_warnings->Texts(), QStringList{Warnings::FileNotFound()});
        QVERIFY(m_principale->NomeFile.isEmpty());
        // The empty page answers from its renderer: a navigation asked for would have started.
        QCOMPARE(PageText(m_principale->WB1()), QString(""));
        QCOMPARE(started.count(), 0);
    }

    // After a page was shown, a cancelled dialog leaves NomeFile, and the view is told to
    // show that page again.
    void cancelAfterAPageNavigatesAgain()
    {
        QSignalSpy loads(m_principale->WB1(), &QWebEngineView::loadFinished);
        Open(Gesture::Picked, QStringLiteral("uno.htm"));
        QCOMPARE(ShownPage(loads), QStringLiteral("pagina uno"));
        const QString name = m_principale->NomeFile;

        QSignalSpy started(m_principale->WB1(), &QWebEngineView::loadStarted);
        Open(Gesture::Esc);
        QCOMPARE(m_principale->NomeFile, name);
        QVERIFY(m_warnings->m_boxes.isEmpty());
        QVERIFY(WaitForSignals(started));
        QCOMPARE(ShownPage(loads), QStringLiteral("pagina uno"));
    }

    // A name that does not lead to a file with content: warning [6], NomeFile holds the name
    // as confirmed, and the page shown before stays, with no new navigation.
    void noPageWarnsAndKeepsTheView_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("0-byte file") << "vuoto.htm";
        QTest::newRow("folder") << "sotto.htm";
        QTest::newRow("missing name") << "manca.htm";
    }

    void noPageWarnsAndKeepsTheView()
    {
        QFETCH(QString, name);
        QSignalSpy loads(m_principale->WB1(), &QWebEngineView::loadFinished);
        Open(Gesture::Picked, QStringLiteral("uno.htm"));
        QCOMPARE(ShownPage(loads), QStringLiteral("pagina uno"));
        const QUrl shown = m_principale->WB1()->url();

        QSignalSpy started(m_principale->WB1(), &QWebEngineView::loadStarted);
        Open(Gesture::Typed, name);
        QCOMPARE(m_warnings->Texts(), QStringList{Warnings::FileNotFound()});
        QCOMPARE(m_warnings->m_boxes.first().m_title, QStringLiteral("Errore"));
        QCOMPARE(m_principale->NomeFile, name);
        // The page answers from its renderer after the command: a navigation asked for would
        // have started by then.
        QCOMPARE(PageText(m_principale->WB1()), QStringLiteral("pagina uno"));
        QCOMPARE(started.count(), 0);
        QCOMPARE(m_principale->WB1()->url(), shown);
    }

    // Each opening builds the dialog anew and navigates again, even to the same file.
    void twoOpeningsOnTheSameFile()
    {
        QSignalSpy loads(m_principale->WB1(), &QWebEngineView::loadFinished);
        for (int turn = 0; turn < 2; ++turn) {
            Open(Gesture::Picked, QStringLiteral("due.htm"));
            QCOMPARE(ShownPage(loads), QStringLiteral("pagina due"));
            QCOMPARE(m_principale->findChildren<QDialog *>().size(), 0);
        }
        QVERIFY(m_warnings->m_boxes.isEmpty());
    }
};

LINDAVO_TEST_MAIN(TstApri)
#include "tst_apri.moc"
