/*
 * Drives the FrmInfo dialog the way a user would and checks its text, layout, fonts, focus and
 * closing. Tests of fixed properties build a FrmInfo directly; those on closing and reopening go
 * through the menu of one FrmPrincipale shared by the whole run. A modal loop blocks the test
 * function, so a ModalStep is set up beforehand: its lambda acts on the open dialog, stores what
 * it sees in captured locals and closes the dialog, and the checks follow once the loop has ended.
 */
#include "harness.h"
#include "info/frminfo.h"
#include "main/frmprincipale.h"
#include "testmain.h"

#include <QAction>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <memory>

using namespace Harness;

namespace {
// Compared with LblInfo character by character, so spelling and spacing have to stay identical to
// the label's.
const QString NotaHardware = QStringLiteral(
    "Questo Programma è stato testato su un computer IBM compatibile, con microprocessore "
    "Pentium I a 200 Mh, 32 MB di memoria Ram, e su computer con CPU Pentium 4 a 200 Ghz con "
    "256 Mb di ram.");

template <class T> T *Control(QWidget &window, const char *name)
{
    // The search is recursive, so TxtAbout is found from the window although it sits inside
    // FrameInfo. A wrong name or type gives null, not an error.
    return window.findChild<T *>(QLatin1String(name));
}

// Answers false both for a dialog that is hidden and for one already destroyed, since QPointer
// turns null on destruction.
bool Aperta(const QPointer<FrmInfo> &info)
{
    // A key or click may only queue its effect; handling pending events first keeps a closing
    // dialog from being read as still open.
    QCoreApplication::processEvents();
    return info && info->isVisible();
}
} // namespace

// Qt Test runs the private slots in the order of declaration, and a slot ending in _data supplies
// the rows for its namesake. Q_OBJECT in a .cpp file is why the moc output is included at the end.
class TstFrmInfo : public QObject
{
    Q_OBJECT

private:
    // Its state, Com included, carries over from one test to the next, so a test that depends on a
    // value sets it first.
    std::unique_ptr<FrmPrincipale> m_principale;

private slots:
    void initTestCase()
    {
        m_principale = std::make_unique<FrmPrincipale>();
        m_principale->show();
        // A failure here makes Qt Test skip the test functions instead of sending keys to a window
        // that never appeared.
        QVERIFY(WaitExposed(m_principale.get()));
    }

    // Widgets must be destroyed while QApplication still exists. Resetting is harmless even if the
    // window was never made.
    void cleanupTestCase() { m_principale.reset(); }

    // The agreement as the user reads it, made from the sources' LICENSE: eight lines joined by
    // CR LF, no break at the end.
    void agreementText()
    {
        const QStringList lines = {
            QStringLiteral("Contratto d'uso del Software."),
            QStringLiteral("Prima di usare il software > Lindavo 1.0 < leggere attentamente il "
                           "presente accordo (o contratto)!"),
            QStringLiteral("Il software viene concesso alle condizioni che seguono:"),
            QStringLiteral("Chiunque utilizzi uno o più dischetti o un CD-ROM contenenti il "
                           "programma, lo scarichi dalla rete Internet oppure da qualsiasi altra "
                           "rete, o lo riproduca partendo da un suo listato stampato o in altro "
                           "modo, accetta implicitamente i termini del presente contratto."),
            QStringLiteral("Il presente contratto vale a tempo indeterminato e si applica al "
                           "programma, alla sua documentazione e a ogni file distribuito insieme "
                           "ad esso. Il software è protetto dalle leggi sul diritto d'autore; "
                           "l'utente può farne copie e distribuirle liberamente, purché ciascuna "
                           "copia sia completa, accompagnata dal presente contratto e ceduta senza "
                           "ricavarne alcun compenso. Il programma viene concesso esclusivamente "
                           "in uso e, pertanto, in nessun caso e in nessuna sua versione esso è "
                           "venduto; la proprietà morale del software rimane del programmatore."),
            QStringLiteral(
                "Il programma si può usare su ogni computer IBM compatibile con sistema operativo "
                "Windows 95 o successivo, senza limiti di tempo né di numero di copie installate."),
            QStringLiteral(
                "L'utente usa il software a proprio rischio e sotto la propria esclusiva "
                "responsabilità, e spetta a lui verificarne l'idoneità all'uso che intende farne. "
                "In nessun caso il programmatore è responsabile del funzionamento del programma, "
                "che sia modificato o meno, in alcuna delle sue parti. Il programmatore non è "
                "responsabile di eventuali virus informatici presenti nel programma o nei file "
                "distribuiti insieme ad esso. Le informazioni e il materiale forniti insieme al "
                "software vengono messi a disposizione per l'uso così come sono, senza alcuna "
                "garanzia di qualsiasi tipo, espressa o implicita, circa la loro esattezza, "
                "completezza e adeguatezza a uno scopo particolare, né circa i risultati che si "
                "possono ottenere dal loro utilizzo; il programmatore non può quindi in alcun modo "
                "essere fatto oggetto di reclami, contestazioni o richieste di risarcimento per "
                "errori, omissioni o altre inesattezze di qualsiasi natura, presenti nel software, "
                "nelle informazioni fornite o nei risultati con essi ottenuti."),
            QStringLiteral(
                "Il programmatore, inoltre, non è responsabile di alcun danno che derivi dall'uso "
                "del materiale e delle informazioni, applicati o meno ad altro software."),
        };
        const QString expected = lines.join(QStringLiteral("\r\n"));
        // Guards the expected text itself against an accidental edit: 2318 characters, of which 14
        // are the seven CR LF pairs between eight lines.
        QCOMPARE(expected.size(), 2318);
        QCOMPARE(FrmInfo::AgreementText(), expected);

        FrmInfo info;
        auto *txtabout = Control<QPlainTextEdit>(info, "TxtAbout");
        QVERIFY(txtabout);
        // QPlainTextEdit hands its paragraphs back separated by a single LF, so the CR LF form
        // cannot be used for this comparison.
        QCOMPARE(txtabout->toPlainText(), lines.join(QLatin1Char('\n')));
        // A break after the last line would show up as a ninth, empty block.
        QCOMPARE(txtabout->document()->blockCount(), 8);
    }

    void contrattoRebuildsTheText()
    {
        FrmInfo info;
        auto *txtabout = Control<QPlainTextEdit>(info, "TxtAbout");
        const QString awaited = txtabout->toPlainText();
        QTest::keyClicks(txtabout, QStringLiteral("modificato"));
        // Proves that the typing took effect; otherwise the final comparison would hold even if
        // contratto() did nothing.
        QVERIFY(txtabout->toPlainText() != awaited);
        info.contratto();
        QCOMPARE(txtabout->toPlainText(), awaited);
    }

    void windowAndControls()
    {
        FrmInfo info;
        // The whole flag set is compared, so an added title bar or close button hint fails too.
        QCOMPARE(info.windowFlags(), Qt::Dialog | Qt::CustomizeWindowHint);
        QVERIFY(info.windowTitle().isEmpty());
        QCOMPARE(info.size(), QSize(487, 245));
        // Equal minimum, maximum and current sizes mean the user cannot resize the window.
        QCOMPARE(info.minimumSize(), info.size());
        QCOMPARE(info.maximumSize(), info.size());
        const QRect screen = info.screen()->geometry();
        // Centred means equal gaps left and right, with one pixel allowed for an odd remainder. On
        // a screen 1920 wide, 1433 pixels are left over: x = 716 gives a right edge of 1202, hence
        // gaps of 716 and 1919 - 1202 = 717.
        QVERIFY(qAbs((info.x() - screen.left()) - (screen.right() - info.geometry().right())) <= 1);
        QVERIFY(qAbs((info.y() - screen.top()) - (screen.bottom() - info.geometry().bottom())) <=
                1);

        auto *frameinfo = Control<QGroupBox>(info, "FrameInfo");
        auto *txtabout = Control<QPlainTextEdit>(info, "TxtAbout");
        auto *lblinfo = Control<QLabel>(info, "LblInfo");
        auto *commandesci = Control<QPushButton>(info, "CommandEsci");
        QVERIFY(frameinfo && txtabout && lblinfo && commandesci);

        QCOMPARE(frameinfo->parentWidget(), &info);
        QCOMPARE(frameinfo->geometry(), QRect(8, 0, 473, 201));
        QVERIFY(frameinfo->title().isEmpty());
        QCOMPARE(txtabout->parentWidget(), frameinfo);
        // Relative to FrameInfo, not to the window: (8, 64) here is (16, 64) in the dialog,
        // because the frame starts at x = 8.
        QCOMPARE(txtabout->geometry(), QRect(8, 64, 457, 129));
        QCOMPARE(lblinfo->parentWidget(), frameinfo);
        QCOMPARE(lblinfo->geometry(), QRect(8, 16, 457, 41));
        QCOMPARE(commandesci->parentWidget(), &info);
        QCOMPARE(commandesci->geometry(), QRect(432, 208, 41, 25));

        QCOMPARE(lblinfo->text(), NotaHardware);
        QVERIFY(lblinfo->wordWrap());
        // The ampersand makes E the mnemonic, which the Alt+E row of comAfterClosing relies on.
        QCOMPARE(commandesci->text(), QStringLiteral("&Esci"));
        // Push buttons in a QDialog are autoDefault unless told otherwise, and Enter would then
        // press this one and close the window.
        QVERIFY(!commandesci->autoDefault() && !commandesci->isDefault());
        QCOMPARE(txtabout->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(txtabout->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(txtabout->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        // The text stays editable; contrattoRebuildsTheText and secondOpeningStartsAfresh type
        // into it.
        QVERIFY(!txtabout->isReadOnly());
        QVERIFY(txtabout->tabChangesFocus());
    }

    void fonts()
    {
        FrmInfo info;
        for (const char *name : {"FrameInfo", "LblInfo"}) {
            const QFont font = Control<QWidget>(info, name)->font();
            // QFont reports the family asked for, so this holds on a machine without that font;
            // QFontInfo below tells what is really used.
            QCOMPARE(font.family(), QStringLiteral("MS Sans Serif"));
            QCOMPARE(font.pointSizeF(), 8.25);
            QCOMPARE(font.weight(), QFont::Bold);
            QVERIFY(QFontInfo(font).bold()); // whatever family stands in for it
        }
        const QFont byDefault = QApplication::font();
        for (const char *name : {"TxtAbout", "CommandEsci"}) {
            // Children inherit their parent's font by default, so this also catches TxtAbout
            // picking up the bold of FrameInfo.
            const QFont font = Control<QWidget>(info, name)->font();
            QCOMPARE(font.family(), byDefault.family());
            QCOMPARE(font.pointSizeF(), byDefault.pointSizeF());
            QCOMPARE(font.weight(), byDefault.weight());
            QVERIFY(!QFontInfo(font).bold());
        }
    }

    void tabOrder()
    {
        FrmInfo info;
        const QStringList controls = {"FrameInfo", "TxtAbout", "LblInfo", "CommandEsci"};
        QStringList order;
        // The focus chain is a ring that leads back to the window, which ends the loop. It also
        // holds inner widgets such as scroll bars, hence the filter by name.
        for (QWidget *w = info.nextInFocusChain(); w != &info; w = w->nextInFocusChain())
            if (controls.contains(w->objectName()))
                order << w->objectName();
        QCOMPARE(order, controls);
    }

    void focusIsShown()
    {
        FrmInfo info;
        info.show();
        // Keyboard focus belongs to the active window, so the check would mean nothing before
        // activation.
        QVERIFY(Harness::WaitActive(&info));
        QCOMPARE(Harness::FocusNotShown(&info, {"CommandEsci", "TxtAbout"}), QStringList());
    }

    // Focus at opening, Tab, Enter and Esc, inside the real modal loop; the click closes it.
    void keysInsideTheModalLoop()
    {
        // Observations are kept here because a failing QVERIFY or QCOMPARE in the lambda would
        // return from the lambda alone, leaving the dialog open. The starting values are ones the
        // checks reject, except closingKeys, which stepsRun covers.
        struct
        {
            bool stepsRun = false;
            QString initialFocus;
            QString focusAfterTab;
            QString focusAfterTwoTabs;
            bool tabTyped = true;
            QStringList closingKeys;
            bool closedByClick = false;
        } outcome;

        ModalStep steps(QStringLiteral("FrmInfo"), [&outcome](QDialog *dialog) {
            // The cast is unchecked: it depends on the dialog handed over really being a FrmInfo.
            auto &window = *static_cast<FrmInfo *>(dialog);
            QPointer<FrmInfo> info(&window);
            auto *txtabout = Control<QPlainTextEdit>(window, "TxtAbout");
            auto *commandesci = Control<QPushButton>(window, "CommandEsci");
            outcome.stepsRun = true;
            // Has to be read before the setFocus calls below, which would hide where the focus
            // began.
            outcome.initialFocus = QApplication::focusWidget()->objectName();

            // Return and the keypad's Enter are distinct keys in Qt, so both are tried; Esc closes
            // a plain QDialog by default.
            const QList<QPair<QString, Qt::Key>> keys = {
                {"Esc", Qt::Key_Escape}, {"Return", Qt::Key_Return}, {"Enter", Qt::Key_Enter}};
            for (QWidget *target :
                 {static_cast<QWidget *>(txtabout), static_cast<QWidget *>(commandesci)}) {
                target->setFocus();
                for (const auto &[name, key] : keys) {
                    QTest::keyClick(target, key,
                                    key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
                    if (!Aperta(info)) {
                        // Names the culprit, for example "Return on CommandEsci", and stops, since
                        // later keys would go to a closed window.
                        outcome.closingKeys << name + " on " + target->objectName();
                        return;
                    }
                }
            }

            txtabout->setFocus();
            // Taken after the key loop, because Return has by then added line breaks to the text;
            // comparing with the original agreement would blame Tab for them.
            const QString first = txtabout->toPlainText();
            QTest::keyClick(txtabout, Qt::Key_Tab);
            outcome.focusAfterTab = QApplication::focusWidget()->objectName();
            outcome.tabTyped = txtabout->toPlainText() != first;
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            outcome.focusAfterTwoTabs = QApplication::focusWidget()->objectName();

            QTest::mouseClick(commandesci, Qt::LeftButton);
            // The dialog lives on the stack until exec() returns, so here closing shows as hidden,
            // not as a null pointer.
            outcome.closedByClick = !Aperta(info);
        });
        FrmInfo info;
        info.exec();

        // Checked first: if the lambda never ran, the remaining fields merely hold their starting
        // values.
        QVERIFY(outcome.stepsRun);
        QCOMPARE(outcome.initialFocus, QStringLiteral("TxtAbout"));
        QCOMPARE(outcome.closingKeys, QStringList());
        QCOMPARE(outcome.focusAfterTab, QStringLiteral("CommandEsci"));
        QVERIFY(!outcome.tabTyped);
        QCOMPARE(outcome.focusAfterTwoTabs, QStringLiteral("TxtAbout"));
        QVERIFY(outcome.closedByClick);
    }

    void comAfterClosing_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("click on CommandEsci") << QStringLiteral("click");
        QTest::newRow("Alt+E") << QStringLiteral("alt+e");
        QTest::newRow("close request") << QStringLiteral("close");
    }

    void comAfterClosing()
    {
        QFETCH(QString, mode);
        // Starts from a value other than the expected "info", which an earlier row may have left
        // behind, so a match proves this command wrote it.
        m_principale->Com = QStringLiteral("frmprincipale");
        QString comDuring;
        bool askedFor = false;
        ModalStep steps(QStringLiteral("FrmInfo"), [&](QDialog *info) {
            comDuring = m_principale->Com;
            askedFor = true;
            if (mode == QLatin1String("click"))
                QTest::mouseClick(Control<QPushButton>(*info, "CommandEsci"), Qt::LeftButton);
            else if (mode == QLatin1String("alt+e"))
                QTest::keyClick(info, Qt::Key_E, Qt::AltModifier);
            else
                info->windowHandle()->close();
        });
        QVERIFY(ChooseMenu(*m_principale, Qt::Key_I));

        QVERIFY(askedFor);
        // The later checks see just that the window is gone, which a forced closing would satisfy
        // as well.
        QVERIFY2(!steps.TimedOut(), "the window closed only through the guard");
        QCOMPARE(comDuring, QStringLiteral("info"));
        // Closing does not put the earlier value back: Com still reads "info" afterwards.
        QCOMPARE(m_principale->Com, QStringLiteral("info"));
        // The list includes hidden top-level widgets, so a dialog that was closed but not
        // destroyed is caught too.
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<FrmInfo *>(w));
    }

    void secondOpeningStartsAfresh()
    {
        struct Lettura
        {
            // A real reading is never -1, so a second opening whose lambda did not run fails
            // against the expected zeros.
            QString text;
            int scrolling = -1;
            int cursor = -1;
            int firstVisibleLine = -1;
        };
        // The point (2, 2) lies at the top left of the visible text, so its block number is the
        // paragraph shown first.
        const auto read = [](FrmInfo &info) {
            auto *txtabout = Control<QPlainTextEdit>(info, "TxtAbout");
            return Lettura{txtabout->toPlainText(), txtabout->verticalScrollBar()->value(),
                           txtabout->textCursor().position(),
                           txtabout->cursorForPosition(QPoint(2, 2)).blockNumber()};
        };

        Lettura firstAfterChange;
        {
            // The inner scope ends this step before the next is created, so the two do not
            // overlap.
            ModalStep steps(QStringLiteral("FrmInfo"), [&](QDialog *dialog) {
                auto &info = *static_cast<FrmInfo *>(dialog);
                auto *txtabout = Control<QPlainTextEdit>(info, "TxtAbout");
                QTest::keyClicks(txtabout, QStringLiteral("testo aggiunto"));
                // Ctrl+End moves the cursor to the end and scrolls down, leaving a position as
                // well as a text that a reused dialog would carry over.
                QTest::keyClick(txtabout, Qt::Key_End, Qt::ControlModifier);
                firstAfterChange = read(info);
                QTest::mouseClick(Control<QPushButton>(info, "CommandEsci"), Qt::LeftButton);
            });
            QVERIFY(ChooseMenu(*m_principale, Qt::Key_I));
        }
        const QString awaited =
            FrmInfo::AgreementText().replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        // These two checks confirm the first opening really was altered; without that, a fresh
        // second opening would prove nothing.
        QVERIFY(firstAfterChange.text.startsWith(QStringLiteral("testo aggiunto")));
        QVERIFY(firstAfterChange.scrolling > 0);

        Lettura second;
        {
            ModalStep steps(QStringLiteral("FrmInfo"), [&](QDialog *dialog) {
                auto &info = *static_cast<FrmInfo *>(dialog);
                // Read before any input, so the values are those the dialog opened with.
                second = read(info);
                QTest::mouseClick(Control<QPushButton>(info, "CommandEsci"), Qt::LeftButton);
            });
            QVERIFY(ChooseMenu(*m_principale, Qt::Key_I));
        }
        QCOMPARE(second.text, awaited);
        QCOMPARE(second.scrolling, 0);
        QCOMPARE(second.cursor, 0);
        QCOMPARE(second.firstVisibleLine, 0);
    }
};

LINDAVO_TEST_MAIN(TstFrmInfo)
#include "tst_frminfo.moc"
