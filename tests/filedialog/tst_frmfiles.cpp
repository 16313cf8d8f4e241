/*
 * Shows the file dialog over folders built for the run and checks what it displays, what it
 * accepts and what it writes back. initTestCase makes two readable drives and the name of a
 * missing one, lists them with Drives and moves the process into the first, the folder on which
 * the dialog then opens. The tests build their own frmfiles over m_nomeFile and m_com, which init
 * resets, and reach its controls by object name. Those that need the modal loop act inside the
 * step given to RunModal; the others show the dialog and drive it directly. Tests that change the
 * disk or the drive list restore them in their last lines, since the fixture is shared.
 */
#include "common/warnings.h"
#include "filedialog/frmfiles.h"
#include "harness.h"
#include "testmain.h"
#include "toolkit/dirlist.h"
#include "toolkit/drivelist.h"
#include "toolkit/drives.h"
#include "toolkit/filelist.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

using namespace Harness;

// The two answer strings are members because the dialog writes into them while it runs and the
// tests read them afterwards, so they have to outlive it.
class TstFrmFiles : public QObject
{
    Q_OBJECT

    QTemporaryDir m_root;   // a drive of its own holding the pages; the current folder
    // driveChange moves here before it tries the missing drive, so that a return to the last drive
    // read can be told from a return to the drive of the opening.
    QTemporaryDir m_second; // another readable drive
    // Built from m_root's own path in initTestCase and created by no test; AddDrives needs it
    // filled in.
    QString m_missing;      // a drive whose root does not exist
    QString m_startFolder;
    // The coordination fields the dialog answers through.
    QString m_nomeFile;
    // Holds "html" when a test starts, the value with which OK accepts a name; it reads
    // "frmprincipale" once the dialog has closed, by whichever way.
    QString m_com;

    // Finds a child by object name and type together, so a control of another class counts as
    // missing. Callers use the pointer at once: the message tells which name was wrong before a
    // null pointer is used.
    template <class T> T *Control(frmfiles &dialog, const char *name)
    {
        T *control = dialog.findChild<T *>(QLatin1String(name));
        if (!control)
            qWarning("missing control %s", name);
        return control;
    }

    // Without an argument this gives the root with no slash at its end, otherwise the joined path:
    // for a root /tmp/x, R("sotto") is /tmp/x/sotto. The dialog shows a drive's root as /tmp/x/,
    // which is why the tests add the slash when they compare it.
    QString R(const QString &relative = QString()) const
    {
        return relative.isEmpty() ? m_root.path() : m_root.filePath(relative);
    }

    // For tests that need no modal loop. The wait matters because keyboard focus belongs to the
    // active window; a failed QVERIFY leaves this helper and marks the test failed.
    void ShowActive(frmfiles &dialog)
    {
        dialog.show();
        QVERIFY(WaitActive(&dialog));
    }

    // Four readings taken together, so that a comparison between them speaks of one moment.
    struct State
    {
        // ReadState fills these by position, and all four are strings: a changed order here would
        // compile and swap the readings.
        QString drive, folder, file, label;
    };

    State ReadState(frmfiles &dialog)
    {
        return {Control<DriveList>(dialog, "drvunita")->Drive(),
                Control<DirList>(dialog, "dirdirectory")->Path(),
                Control<FileList>(dialog, "filfile")->Path(),
                Control<QLabel>(dialog, "lblnomedir")->text()};
    }

    // The drive list shows the drive of the folder list's path; the file list and the folder
    // label stand on that path.
    void VerifyAgreement(frmfiles &dialog)
    {
        // The folder list is the reference: the other three controls are compared with it, not
        // with a path the test expects, so tests check that path separately.
        const State state = ReadState(dialog);
        QCOMPARE(state.file, state.folder);
        QCOMPARE(state.label, state.folder);
        // The expected drive is worked out from the path and the roots listed now, so this has to
        // run while the test's drives are still registered; driveRestoreFails calls it before it
        // clears them.
        QCOMPARE(state.drive, Drives::RootOf(state.folder, Drives::Roots()));
    }

    // Adds to whatever is listed already, so a caller that rebuilds the list clears it first.
    void AddDrives()
    {
        Drives::AddRootForTesting(m_root.path());
        Drives::AddRootForTesting(m_second.path());
        Drives::AddRootForTesting(m_missing);
    }

private slots:
    // Runs once, before the tests; what it puts on the disk is the source of the rows that
    // openingState, switchingTypes and driveChange expect.
    void initTestCase()
    {
        QVERIFY(m_root.isValid() && m_second.isValid());
        // The names cover the file filter's cases. Under *.htm the list shows PAGE.HTM and
        // pagina.htm, so case does not count; b.html belongs to the other type, nota.txt to
        // neither, and the name with a leading dot stays out although it ends in .htm.
        for (const char *name : {"pagina.htm", "PAGE.HTM", "b.html", "nota.txt", ".nascosto.htm"})
            QVERIFY(Harness::WriteFile(R(QLatin1String(name)), "<html></html>"));
        // A folder to be listed and, next, one with a leading dot: openingState expects the first
        // and not the second.
        QVERIFY(QDir().mkpath(R(QStringLiteral("sotto"))));
        QVERIFY(QDir().mkpath(R(QStringLiteral(".cache"))));
        QVERIFY(Harness::WriteFile(R(QStringLiteral("sotto/dentro.htm")), "<html></html>"));
        QVERIFY(
            Harness::WriteFile(m_second.filePath(QStringLiteral("altrove.htm")), "<html></html>"));
        // Has to come before AddDrives, which would otherwise register an empty path as the third
        // drive.
        m_missing = m_root.path() + QStringLiteral("-non-esiste");
        AddDrives();
        // Read before the change of folder below, or cleanupTestCase would return to the temporary
        // folder itself.
        m_startFolder = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_root.path()));
    }

    // Leaves the temporary folder before the QTemporaryDir members remove it, and empties the
    // drive list, which is kept outside this object.
    void cleanupTestCase()
    {
        QDir::setCurrent(m_startFolder);
        Drives::ClearRootsForTesting();
    }

    // Runs before each test function and each data row. "vecchio.htm" is a name that no test picks
    // or types, so finding it afterwards means that the dialog wrote nothing.
    void init()
    {
        m_com = QStringLiteral("html");
        m_nomeFile = QStringLiteral("vecchio.htm");
    }

    // Checks the window before it is shown and again after, since showing it is what can change
    // its size and settles its place.
    void window()
    {
        frmfiles dialog(m_nomeFile, m_com);
        QCOMPARE(dialog.objectName(), QStringLiteral("frmfiles"));
        // Qt::CustomizeWindowHint turns off the title bar hints that Qt would otherwise add to a
        // dialog.
        QCOMPARE(dialog.windowFlags(), Qt::Dialog | Qt::CustomizeWindowHint);
        QCOMPARE(dialog.windowTitle(), QString());
        QVERIFY(!dialog.windowIcon().isNull());
        // Equal minimum and maximum sizes keep the window from being resized. The figures are 6015
        // by 5535 twips at 15 twips to the pixel (1440 to the inch, 96 pixels to the inch): 401 by
        // 369.
        QCOMPARE(dialog.minimumSize(), QSize(401, 369));
        QCOMPARE(dialog.maximumSize(), QSize(401, 369));
        QCOMPARE(dialog.backgroundRole(), QPalette::Midlight);
        QVERIFY(dialog.autoFillBackground());
        ShowActive(dialog);
        QCOMPARE(dialog.size(), QSize(401, 369));
        // One pixel of difference is allowed because QRect::center() rounds: a width of 401 from 0
        // has its centre at 200, a width of 400 at 199.
        const QPoint centre = dialog.screen()->availableGeometry().center();
        QVERIFY(qAbs(dialog.frameGeometry().center().x() - centre.x()) <= 1);
        QVERIFY(qAbs(dialog.frameGeometry().center().y() - centre.y()) <= 1);
    }

    // The hintText column holds the text a control shows in a dialog that was just built. The
    // rectangles are pixels inside the dialog, and -1 stands for a border that is not checked.
    void controls_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("hintText");
        QTest::addColumn<QRect>("place");
        QTest::addColumn<int>("fontWeight");
        QTest::addColumn<int>("border"); // QFrame::Shape of a label, -1 for other kinds
        QTest::addColumn<Qt::CursorShape>("pointer");
        const int bold = QFont::Bold;
        // Taken from the running application rather than fixed, as the platform's default font
        // decides it.
        const int normal = QApplication::font().weight();
        const Qt::CursorShape hand = Qt::PointingHandCursor;
        const Qt::CursorShape arrow = Qt::ArrowCursor;
        const int none = QFrame::NoFrame;
        const int line = QFrame::Box;
        // Names the row and fills its first column from one string, so a row's tag and the control
        // it looks up cannot differ. The return type has to be written out: QTestData cannot be
        // copied, and plain deduction would drop the reference.
        auto row = [](const char *name) -> QTestData & {
            return QTest::newRow(name) << QString::fromLatin1(name);
        };
        row("lblnomefile") << "QLabel"
                           << "Nome Files :" << QRect(48, 8, 105, 17) << bold << none << arrow;
        row("filfile") << "FileList"
                       << "" << QRect(8, 48, 185, 201) << normal << -1 << hand;
        row("txtnomefile") << "QLineEdit"
                           << "" << QRect(8, 24, 185, 19) << normal << -1 << hand;
        row("lbltipofile") << "QLabel"
                           << "Tipo file :" << QRect(48, 256, 97, 17) << bold << none << arrow;
        // The type list is empty here because controls() does not call descrizione_file(), which
        // fills it.
        row("cbotipofile") << "QComboBox"
                           << "" << QRect(8, 272, 185, 21) << normal << -1 << hand;
        row("cmdannulla") << "QPushButton"
                          << "&Annulla" << QRect(48, 304, 105, 33) << bold << -1 << hand;
        row("lbldirectory") << "QLabel"
                            << "Directory :" << QRect(256, 8, 81, 17) << bold << none << arrow;
        row("cmdok") << "QPushButton"
                     << "&OK" << QRect(240, 304, 105, 33) << bold << -1 << hand;
        row("dirdirectory") << "DirList"
                            << "" << QRect(200, 48, 193, 201) << normal << -1 << hand;
        row("lblunita") << "QLabel"
                        << "Unità :" << QRect(256, 256, 81, 17) << bold << none << arrow;
        // The drive is shown as its root without a slash at the end, while the folder label two
        // rows down shows the same place with one.
        row("drvunita") << "DriveList" << m_root.path() << QRect(200, 272, 193, 21) << normal << -1
                        << hand;
        row("lblnomedir") << "QLabel" << m_root.path() + "/" << QRect(200, 24, 193, 19) << normal
                          << line << arrow;
        row("lblinforma") << "QLabel"
                          << "" << QRect(8, 344, 385, 17) << normal << line << arrow;
    }

    // The dialog is built but not shown, so the places read are those its constructor gave.
    void controls()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QString, hintText);
        QFETCH(QRect, place);
        QFETCH(int, fontWeight);
        QFETCH(int, border);
        QFETCH(Qt::CursorShape, pointer);
        frmfiles dialog(m_nomeFile, m_com);
        auto *control = dialog.findChild<QWidget *>(name);
        QVERIFY(control);
        // The dialog has to be the direct parent, as geometry() is relative to the parent: inside
        // a container the rectangles below would mean something else.
        QCOMPARE(control->parentWidget(), &dialog);
        QCOMPARE(QString::fromLatin1(control->metaObject()->className()), kind);
        // Labels, line edits and buttons have a text property. A combo box has none, so its
        // current text is read instead, and a widget with neither counts as empty, which is what
        // the rows of the file list and the folder list expect.
        const QVariant properties = control->property("text");
        const QString box = properties.isValid() ? properties.toString()
                            : qobject_cast<QComboBox *>(control)
                                ? qobject_cast<QComboBox *>(control)->currentText()
                                : QString();
        QCOMPARE(box, hintText);
        QCOMPARE(control->geometry(), place);
        QCOMPARE(control->font().weight(), fontWeight);
        // The bold controls are the ones checked for a family and size of their own. families()
        // gives the family asked for, not the one found, so the font need not be installed;
        // value(0) gives an empty string when no family was set.
        if (fontWeight == QFont::Bold) {
            QCOMPARE(control->font().families().value(0), QStringLiteral("MS Sans Serif"));
            QCOMPARE(control->font().pointSizeF(), 8.25);
        }
        if (auto *label = qobject_cast<QLabel *>(control))
            QCOMPARE(int(label->frameShape()), border);
        QCOMPARE(control->cursor().shape(), pointer);
        // isVisible() would be false for every child, as the dialog is not shown; isHidden() tells
        // whether the control itself was hidden.
        QVERIFY(!control->isHidden());
        QVERIFY(control->isEnabled());
    }

    // The whole round is collected in the modal step and compared after it, so a wrong order is
    // reported as one list.
    void openingAndTabOrder()
    {
        frmfiles dialog(m_nomeFile, m_com);
        dialog.descrizione_file(1);
        QStringList round;
        RunModal(dialog, [&] {
            QCOMPARE(QApplication::focusWidget(), Control<QWidget>(dialog, "filfile"));
            // Seven controls take the focus, so the eighth name recorded has to be the first
            // again: that shows the order closes on itself. Each pass records the holder before
            // Tab moves the focus on.
            for (int i = 0; i < 8; ++i) {
                round.append(QApplication::focusWidget()->objectName());
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            }
            dialog.reject();
        });
        QCOMPARE(round, QStringList({"filfile", "txtnomefile", "cbotipofile", "cmdannulla", "cmdok",
                                     "dirdirectory", "drvunita", "filfile"}));
    }

    // The file list has the focus and so a current row, yet nothing is picked: the name box stays
    // empty until the user moves or clicks.
    void openingState()
    {
        frmfiles dialog(m_nomeFile, m_com);
        dialog.descrizione_file(1);
        ShowActive(dialog);
        auto *filfile = Control<FileList>(dialog, "filfile");
        QVERIFY(filfile->hasFocus());
        QCOMPARE(Control<QLineEdit>(dialog, "txtnomefile")->text(), QString());
        QCOMPARE(Control<QLabel>(dialog, "lblinforma")->text(), QString());
        QCOMPARE(filfile->FileName(), QString()); // the focus's current row is no pick
        // At a drive's root the path ends in a slash; a folder below it, as in pickAndOpen, has
        // none.
        QCOMPARE(ReadState(dialog).folder, m_root.path() + QLatin1Char('/'));
        VerifyAgreement(dialog);
        QCOMPARE(Rows(filfile), QStringList({"PAGE.HTM", "pagina.htm"}));
        // The first row is the open folder's own path, and the folders inside it follow. From a
        // folder further down, that row is the way back, as spaceOpensAFolder uses it.
        QCOMPARE(Rows(Control<DirList>(dialog, "dirdirectory")),
                 QStringList({m_root.path(), "sotto"}));
    }

    // Follows the name box through picks by click and by key, with typing in between: the latest
    // pick replaces whatever was typed.
    void pickAndOpen()
    {
        frmfiles dialog(m_nomeFile, m_com);
        dialog.descrizione_file(1);
        ShowActive(dialog);
        auto *filfile = Control<FileList>(dialog, "filfile");
        auto *txtnomefile = Control<QLineEdit>(dialog, "txtnomefile");
        ClickRow(filfile, QStringLiteral("pagina.htm"));
        QCOMPARE(txtnomefile->text(), QStringLiteral("pagina.htm"));
        QTest::keyClicks(txtnomefile, QStringLiteral("xyz"));
        ClickRow(filfile, QStringLiteral("PAGE.HTM"));
        QCOMPARE(txtnomefile->text(), QStringLiteral("PAGE.HTM"));
        // From PAGE.HTM in the first row Down reaches pagina.htm in the second, and a move by key
        // is a pick just as a click is.
        QTest::keyClick(filfile, Qt::Key_Down);
        QCOMPARE(txtnomefile->text(), QStringLiteral("pagina.htm"));
        // Other text is put in first, so that a pick that did nothing would leave "zz" behind. The
        // next click does not change the selection, so the dialog cannot rely on a change of it to
        // notice the pick.
        txtnomefile->clear();
        QTest::keyClicks(txtnomefile, QStringLiteral("zz"));
        ClickRow(filfile, QStringLiteral("pagina.htm")); // the file already selected, picked again
        QCOMPARE(txtnomefile->text(), QStringLiteral("pagina.htm"));

        // The file list now shows another folder, while the name box keeps a name that is no
        // longer among its rows.
        DoubleClickRow(Control<DirList>(dialog, "dirdirectory"), QStringLiteral("sotto"));
        QCOMPARE(ReadState(dialog).folder, R(QStringLiteral("sotto")));
        QCOMPARE(Rows(filfile), QStringList({"dentro.htm"}));
        QCOMPARE(txtnomefile->text(), QStringLiteral("pagina.htm")); // kept
        VerifyAgreement(dialog);
    }

    // Space on a folder opens it, as a double click does: a subfolder, then a folder on the way.
    void spaceOpensAFolder()
    {
        frmfiles dialog(m_nomeFile, m_com);
        qint16 kind = 1;
        dialog.descrizione_file(kind);
        ShowActive(dialog);
        auto *dirdirectory = Control<DirList>(dialog, "dirdirectory");
        dirdirectory->setFocus();
        // Making a row current opens nothing by itself; Space acts on the current row, so the
        // index is set first.
        dirdirectory->setCurrentIndex(
            dirdirectory->model()->index(RowOf(dirdirectory, QStringLiteral("sotto")), 0));
        QTest::keyClick(dirdirectory, Qt::Key_Space);
        QCOMPARE(ReadState(dialog).folder, R(QStringLiteral("sotto")));
        QCOMPARE(Rows(Control<FileList>(dialog, "filfile")), QStringList({"dentro.htm"}));
        VerifyAgreement(dialog);
        // Row 0 is the drive's root, as "sotto" lies directly in it: Space there goes up instead
        // of down.
        dirdirectory->setCurrentIndex(dirdirectory->model()->index(0, 0));
        QTest::keyClick(dirdirectory, Qt::Key_Space);
        QCOMPARE(ReadState(dialog).folder, R() + QDir::separator()); // a drive's root
        QVERIFY(dialog.isVisible());
    }

    // Every control that Tab reaches shows that it holds the focus.
    void focusIsShown()
    {
        frmfiles dialog(m_nomeFile, m_com);
        qint16 kind = 1;
        dialog.descrizione_file(kind);
        ShowActive(dialog);
        // The comparison is with an empty list so that a failure prints the names of the controls
        // at fault. The names follow the tab order from the control after the file list, which has
        // the focus at the opening, round to the file list.
        QCOMPARE(FocusNotShown(&dialog, {"txtnomefile", "cbotipofile", "cmdannulla", "cmdok",
                                         "dirdirectory", "drvunita", "filfile"}),
                 QStringList());
    }

    // The rows fix when a folder is put before the name: only while the box holds exactly the name
    // of the file picked. "pagina.htm" picked gives the full path, also when typed over itself;
    // "PAGINA.htm", or a name typed with nothing picked, comes back as it was typed.
    void confirmName_data()
    {
        QTest::addColumn<QString>("folder");   // a subfolder to open first, or none
        QTest::addColumn<QString>("chosen");   // a file to click, or none
        // A null string leaves the box as the pick filled it; an empty one empties the box. The
        // literal "" in a row arrives as empty and not null, so the two stay apart.
        QTest::addColumn<QString>("typed");    // typed over the name box, unless null
        QTest::addColumn<QString>("expected"); // "<R>" stands for the drive's root
        QTest::newRow("root, picked file") << ""
                                           << "pagina.htm" << QString() << "<R>/pagina.htm";
        QTest::newRow("subfolder, picked file")
            << "sotto"
            << "dentro.htm" << QString() << "<R>/sotto/dentro.htm";
        QTest::newRow("typed as selected") << ""
                                           << "pagina.htm"
                                           << "pagina.htm"
                                           << "<R>/pagina.htm";
        QTest::newRow("typed, other case") << ""
                                           << "pagina.htm"
                                           << "PAGINA.htm"
                                           << "PAGINA.htm";
        QTest::newRow("typed, nothing selected") << ""
                                                 << ""
                                                 << "pagina.htm"
                                                 << "pagina.htm";
        QTest::newRow("full path typed") << "sotto"
                                         << "dentro.htm"
                                         << "/altrove/x.htm"
                                         << "/altrove/x.htm";
        // Blanks are not trimmed and count as a name, unlike the empty box of the next row.
        QTest::newRow("blanks") << ""
                                << ""
                                << "   "
                                << "   ";
        // An empty expected name marks the row in which OK is refused with a warning and the
        // dialog stays open.
        QTest::newRow("empty: [5]") << ""
                                    << ""
                                    << ""
                                    << "";
    }

    // One sequence serves each row: open a folder, click a file, type, press OK. The steps for
    // which the row gives nothing are left out.
    void confirmName()
    {
        QFETCH(QString, folder);
        QFETCH(QString, chosen);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        expected.replace(QStringLiteral("<R>"), m_root.path());
        frmfiles dialog(m_nomeFile, m_com);
        dialog.descrizione_file(1);
        // Has to exist before OK is clicked, as the warning opens inside that click and would
        // otherwise wait for a user.
        WarningCatcher warnings;
        bool openAfter = true;
        QString comAfter;
        const int outcome = [&] {
            RunModal(dialog, [&] {
                if (!folder.isEmpty())
                    DoubleClickRow(Control<DirList>(dialog, "dirdirectory"), folder);
                if (!chosen.isEmpty())
                    ClickRow(Control<FileList>(dialog, "filfile"), chosen);
                auto *txtnomefile = Control<QLineEdit>(dialog, "txtnomefile");
                if (!typed.isNull()) {
                    // Select all and Delete empty the box by way of the keyboard's own path; for
                    // an empty string the typing that follows adds nothing.
                    txtnomefile->selectAll();
                    QTest::keyClick(txtnomefile, Qt::Key_Delete);
                    QTest::keyClicks(txtnomefile, typed);
                }
                QTest::mouseClick(Control<QPushButton>(dialog, "cmdok"), Qt::LeftButton);
                // Read at once, before the fallback below closes the dialog and changes m_com.
                openAfter = dialog.isVisible();
                comAfter = m_com;
                // A refused name leaves the modal loop running, so "&Annulla" ends it; without
                // this the step would return with the dialog still open.
                if (openAfter)
                    QTest::mouseClick(Control<QPushButton>(dialog, "cmdannulla"), Qt::LeftButton);
            });
            return dialog.result();
        }();
        if (expected.isEmpty()) {
            QCOMPARE(warnings.Texts(), QStringList{Warnings::NothingEntered()});
            QVERIFY(openAfter);
            QCOMPARE(comAfter, QStringLiteral("html"));
            QCOMPARE(m_nomeFile, QStringLiteral("vecchio.htm"));
        } else {
            QCOMPARE(warnings.Texts(), QStringList());
            QVERIFY(!openAfter);
            QCOMPARE(outcome, int(QDialog::Accepted));
            QCOMPARE(m_nomeFile, expected);
        }
        // Holds for the accepted rows and for the refused one alike, as the latter was closed by
        // "&Annulla" in the end.
        QCOMPARE(m_com, QStringLiteral("frmprincipale"));
    }

    void doubleClickConfirms()
    {
        frmfiles dialog(m_nomeFile, m_com);
        dialog.descrizione_file(1);
        RunModal(dialog, [&] {
            // The typed "x" would come back as a bare "x" if it were kept; the full path expected
            // below shows that the double click picked the file first and then confirmed it.
            QTest::keyClicks(Control<QLineEdit>(dialog, "txtnomefile"), QStringLiteral("x"));
            DoubleClickRow(Control<FileList>(dialog, "filfile"), QStringLiteral("PAGE.HTM"));
        });
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(m_nomeFile, R(QStringLiteral("PAGE.HTM")));
        QCOMPARE(m_com, QStringLiteral("frmprincipale"));
    }

    // OK accepts a name only while m_com is exactly "html": empty, "info" and the upper-case
    // "HTML" are each refused with a warning that carries the value, and both strings stay as they
    // were.
    void closing_data()
    {
        QTest::addColumn<QString>("com");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<QString>("nomeFile");
        QTest::addColumn<QString>("comAfter"); // right after the action
        QTest::addColumn<bool>("opened");
        QTest::newRow("OK, empty name") << "html"
                                        << ""
                                        << "ok" << Warnings::NothingEntered() << "vecchio.htm"
                                        << "html" << true;
        QTest::newRow("OK, html") << "html"
                                  << "n.htm"
                                  << "ok"
                                  << ""
                                  << "n.htm"
                                  << "frmprincipale" << false;
        QTest::newRow("OK, Com empty") << ""
                                       << "n.htm"
                                       << "ok" << Warnings::CommunicationFailed("") << "vecchio.htm"
                                       << "" << true;
        QTest::newRow("OK, Com info")
            << "info"
            << "n.htm"
            << "ok" << Warnings::CommunicationFailed("info") << "vecchio.htm"
            << "info" << true;
        QTest::newRow("OK, Com HTML")
            << "HTML"
            << "n.htm"
            << "ok" << Warnings::CommunicationFailed("HTML") << "vecchio.htm"
            << "HTML" << true;
        QTest::newRow("Enter") << "html"
                               << "n.htm"
                               << "enter"
                               << ""
                               << "n.htm"
                               << "frmprincipale" << false;
        QTest::newRow("Annulla") << "html"
                                 << "n.htm"
                                 << "annulla"
                                 << ""
                                 << "vecchio.htm"
                                 << "frmprincipale" << false;
        QTest::newRow("Esc") << "html"
                             << "n.htm"
                             << "esc"
                             << ""
                             << "vecchio.htm"
                             << "frmprincipale" << false;
        // Starts from "info", which OK refuses, to show that closing the window does not depend on
        // the value of m_com.
        QTest::newRow("window closed") << "info"
                                       << "n.htm"
                                       << "close"
                                       << ""
                                       << "vecchio.htm"
                                       << "frmprincipale" << false;
    }

    // Each row ends the dialog in one way, or has it refused, and then looks at both strings.
    void closing()
    {
        QFETCH(QString, com);
        QFETCH(QString, name);
        QFETCH(QString, action);
        QFETCH(QString, warning);
        QFETCH(QString, nomeFile);
        QFETCH(QString, comAfter);
        QFETCH(bool, opened);
        m_com = com;
        frmfiles dialog(m_nomeFile, m_com);
        WarningCatcher warnings;
        bool openAfter = true;
        QString comRead, nameRead;
        RunModal(dialog, [&] {
            auto *txtnomefile = Control<QLineEdit>(dialog, "txtnomefile");
            QTest::keyClicks(txtnomefile, name);
            if (action == QLatin1String("ok"))
                QTest::mouseClick(Control<QPushButton>(dialog, "cmdok"), Qt::LeftButton);
            else if (action == QLatin1String("enter"))
                QTest::keyClick(txtnomefile, Qt::Key_Return);
            else if (action == QLatin1String("annulla"))
                QTest::mouseClick(Control<QPushButton>(dialog, "cmdannulla"), Qt::LeftButton);
            else if (action == QLatin1String("esc"))
                QTest::keyClick(txtnomefile, Qt::Key_Escape);
            else
                dialog.close();
            // These three are read inside the step, right after the action: the close() further
            // down sets m_com to "frmprincipale", which would hide what a refusal left there.
            openAfter = dialog.isVisible();
            comRead = m_com;
            nameRead = m_nomeFile;
            if (openAfter) {
                // A refusal must not cost the user the name already typed.
                QCOMPARE(txtnomefile->text(), name);
                dialog.close();
            }
        });
        QCOMPARE(warnings.Texts(), warning.isEmpty() ? QStringList() : QStringList{warning});
        // std::as_const keeps the loop from detaching the shared list, which would copy it.
        for (const WarningCatcher::Box &box : std::as_const(warnings.m_boxes)) {
            QCOMPARE(box.m_icon, QMessageBox::Warning);
            QCOMPARE(box.m_title, QStringLiteral("Errore"));
            QCOMPARE(box.m_buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        }
        QCOMPARE(openAfter, opened);
        QCOMPARE(comRead, comAfter);
        QCOMPARE(nameRead, nomeFile);
        QCOMPARE(m_com, QStringLiteral("frmprincipale")); // every closing
    }

    // Enter presses the default button from every control that is not a button; Esc the
    // cancel button. Neither opens a folder nor picks a file on the way.
    void enterAndEscape_data()
    {
        // Five controls with three keys each give fifteen rows, and the two buttons add one each.
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("outcome");
        for (const char *name :
             {"filfile", "txtnomefile", "cbotipofile", "dirdirectory", "drvunita"}) {
            QTest::addRow("Enter in %s", name)
                << name << int(Qt::Key_Return) << int(QDialog::Accepted);
            QTest::addRow("keypad Enter in %s", name)
                << name << int(Qt::Key_Enter) << int(QDialog::Accepted);
            QTest::addRow("Esc in %s", name)
                << name << int(Qt::Key_Escape) << int(QDialog::Rejected);
        }
        // A focused button takes Enter for itself: here it cancels, although OK is the default
        // button everywhere else.
        QTest::addRow("Enter on cmdannulla")
            << "cmdannulla" << int(Qt::Key_Return) << int(QDialog::Rejected);
        QTest::addRow("Enter on cmdok") << "cmdok" << int(Qt::Key_Return) << int(QDialog::Accepted);
    }

    // The name is typed first and the focus moved afterwards, so each row starts with a name that
    // OK can accept.
    void enterAndEscape()
    {
        QFETCH(QString, control);
        QFETCH(int, key);
        QFETCH(int, outcome);
        frmfiles dialog(m_nomeFile, m_com);
        dialog.descrizione_file(1);
        QString folder, name;
        int entries = 0;
        RunModal(dialog, [&] {
            QTest::keyClicks(Control<QLineEdit>(dialog, "txtnomefile"), QStringLiteral("x.htm"));
            auto *widget = dialog.findChild<QWidget *>(control);
            widget->setFocus();
            QCOMPARE(QApplication::focusWidget(), widget);
            if (qobject_cast<DirList *>(widget))
                QTest::keyClick(widget, Qt::Key_End); // the last row is current: a subfolder
            // Read after the End key and just before the key under test, so that a difference
            // later comes from that key alone.
            folder = ReadState(dialog).folder;
            name = Control<QLineEdit>(dialog, "txtnomefile")->text();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
            // An editable combo box adds its text to the list on Enter by default; a count that
            // stays at two shows that this one does not.
            entries = Control<QComboBox>(dialog, "cbotipofile")->count();
        });
        QCOMPARE(dialog.result(), outcome);
        // The dialog is closed but still exists, so its lists can be read: Enter on the row of a
        // subfolder has not opened it.
        QCOMPARE(ReadState(dialog).folder, folder);
        QCOMPARE(entries, 2);
        // The accepted name is the typed "x.htm" without a folder, also with the focus in the file
        // list, since focus alone picks nothing there.
        if (outcome == QDialog::Accepted)
            QCOMPARE(m_nomeFile, name);
        else
            QCOMPARE(m_nomeFile, QStringLiteral("vecchio.htm"));
        QCOMPARE(m_com, QStringLiteral("frmprincipale"));
    }

    // The second call replaces the entries of the first: two in the end, not four, with the first
    // one selected and its pattern in force.
    void typeListFilledTwice()
    {
        frmfiles dialog(m_nomeFile, m_com);
        WarningCatcher warnings;
        dialog.descrizione_file(1);
        dialog.descrizione_file(1);
        auto *cbotipofile = Control<QComboBox>(dialog, "cbotipofile");
        QCOMPARE(cbotipofile->count(), 2);
        QCOMPARE(cbotipofile->itemText(0), QStringLiteral("File Internet (*.htm)"));
        QCOMPARE(cbotipofile->itemText(1), QStringLiteral("File Internet (*.html)"));
        QCOMPARE(cbotipofile->currentIndex(), 0);
        QCOMPARE(cbotipofile->currentText(), QStringLiteral("File Internet (*.htm)"));
        QCOMPARE(Control<FileList>(dialog, "filfile")->Pattern(), QStringLiteral("*.htm"));
        QVERIFY(warnings.m_boxes.isEmpty());
    }

    // The values just below and just above 1, the kind the other tests use, and a negative one.
    void otherKinds_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("0") << 0;
        QTest::newRow("2") << 2;
        QTest::newRow("-1") << -1;
    }

    void otherKinds()
    {
        QFETCH(int, kind);
        frmfiles dialog(m_nomeFile, m_com);
        // A good call comes first, so that there is something to lose: the refused one takes the
        // entries from two to none, but leaves the file list's pattern as it was.
        dialog.descrizione_file(1);
        WarningCatcher warnings;
        dialog.descrizione_file(qint16(kind));
        // One refused call shows two warnings, and their order counts: the lists are compared
        // entry by entry.
        QCOMPARE(
            warnings.Texts(),
            QStringList({Warnings::TypeNotAccepted(),
                         QStringLiteral("Numero dell'Errore >  380\r\nDescrizione "
                                        "dell'Errore > Valore di proprietà non valido. [2]")}));
        for (const WarningCatcher::Box &box : std::as_const(warnings.m_boxes)) {
            QCOMPARE(box.m_icon, QMessageBox::Warning);
            QCOMPARE(box.m_title, QStringLiteral("Errore"));
        }
        QCOMPARE(Control<QComboBox>(dialog, "cbotipofile")->count(), 0);
        QCOMPARE(Control<FileList>(dialog, "filfile")->Pattern(), QStringLiteral("*.htm"));
    }

    // Changes the type back and forth with a name typed beforehand, which has to survive each
    // change of the list.
    void switchingTypes()
    {
        frmfiles dialog(m_nomeFile, m_com);
        dialog.descrizione_file(1);
        ShowActive(dialog);
        auto *cbotipofile = Control<QComboBox>(dialog, "cbotipofile");
        auto *filfile = Control<FileList>(dialog, "filfile");
        auto *txtnomefile = Control<QLineEdit>(dialog, "txtnomefile");
        QTest::keyClicks(txtnomefile, QStringLiteral("tenuto"));

        // *.html matches b.html alone, and the return to *.htm leaves b.html out again: the
        // pattern covers the whole name, not its beginning.
        QVERIFY(PickFromList(cbotipofile, QStringLiteral("File Internet (*.html)")));
        QCOMPARE(filfile->Pattern(), QStringLiteral("*.html"));
        QCOMPARE(Rows(filfile), QStringList({"b.html"}));
        QVERIFY(PickFromList(cbotipofile, QStringLiteral("File Internet (*.htm)")));
        QCOMPARE(filfile->Pattern(), QStringLiteral("*.htm"));
        QCOMPARE(Rows(filfile), QStringList({"PAGE.HTM", "pagina.htm"}));
        QCOMPARE(txtnomefile->text(), QStringLiteral("tenuto"));

        // Typing over the text field picks nothing and adds nothing.
        cbotipofile->setFocus();
        cbotipofile->lineEdit()->selectAll();
        // The text typed is exactly that of the other entry, the case in which a combo box could
        // take it for a choice when Tab ends the editing.
        QTest::keyClicks(cbotipofile, QStringLiteral("File Internet (*.html)"));
        QTest::keyClick(cbotipofile, Qt::Key_Tab);
        QCOMPARE(cbotipofile->count(), 2);
        QCOMPARE(filfile->Pattern(), QStringLiteral("*.htm"));
    }

    // A good change first, then a failing one from there: the dialog has to come back to the
    // second drive, not to the one it opened on.
    void driveChange()
    {
        frmfiles dialog(m_nomeFile, m_com);
        dialog.descrizione_file(1);
        ShowActive(dialog);
        auto *drvunita = Control<DriveList>(dialog, "drvunita");
        auto *txtnomefile = Control<QLineEdit>(dialog, "txtnomefile");
        QTest::keyClicks(txtnomefile, QStringLiteral("tenuto"));
        WarningCatcher warnings;

        QVERIFY(PickFromList(drvunita, m_second.path()));
        QCOMPARE(warnings.m_boxes.size(), 0);
        QCOMPARE(ReadState(dialog).folder, m_second.path() + QLatin1Char('/'));
        QCOMPARE(Rows(Control<FileList>(dialog, "filfile")), QStringList({"altrove.htm"}));
        VerifyAgreement(dialog);

        // The warning is shown and closed inside the pick.
        QVERIFY(PickFromList(drvunita, m_missing));
        QCOMPARE(warnings.Texts(), QStringList{QStringLiteral("Unità errata ! [3]")});
        QCOMPARE(warnings.m_boxes[0].m_icon, QMessageBox::Warning);
        QCOMPARE(warnings.m_boxes[0].m_title, QStringLiteral("Errore"));
        QCOMPARE(warnings.m_boxes[0].m_buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        // Both the drive and the text on show are checked, as either could stay on the missing
        // drive while the other goes back.
        QCOMPARE(drvunita->Drive(), m_second.path());
        QCOMPARE(drvunita->currentText(), m_second.path());
        QCOMPARE(ReadState(dialog).folder, m_second.path() + QLatin1Char('/'));
        VerifyAgreement(dialog);
        QCOMPARE(txtnomefile->text(), QStringLiteral("tenuto"));
        QVERIFY(dialog.isVisible());
    }

    // The restored drive cannot be read either: one more warning, then the dialog stands.
    void driveRestoreFails()
    {
        // A drive for this test alone, as it has to vanish while it is the current one; the shared
        // drives stay untouched.
        QTemporaryDir third;
        Drives::AddRootForTesting(third.path());
        frmfiles dialog(m_nomeFile, m_com);
        ShowActive(dialog);
        auto *drvunita = Control<DriveList>(dialog, "drvunita");
        WarningCatcher warnings;
        QVERIFY(PickFromList(drvunita, third.path()));
        QCOMPARE(ReadState(dialog).folder, third.path() + QLatin1Char('/'));
        // Renamed rather than removed, so that it can be put back: the dialog still stands on the
        // old path, which now leads nowhere.
        const QString gone = third.path() + QStringLiteral("-via");
        QVERIFY(QDir().rename(third.path(), gone));

        QVERIFY(PickFromList(drvunita, m_missing));
        // One warning for the missing drive picked and one for the drive that was to be restored.
        // There is no third: the failed restore starts no further attempt.
        QCOMPARE(warnings.Texts(), QStringList(2, Warnings::WrongDrive()));
        QCOMPARE(drvunita->Drive(), third.path());
        VerifyAgreement(dialog);
        QVERIFY(dialog.isVisible());
        // Back under its own name, so that QTemporaryDir finds the folder and removes it at the
        // end of the test.
        QVERIFY(QDir().rename(gone, third.path()));
        // Clearing takes all drives away, the shared ones included, so these are listed again for
        // the tests that follow.
        Drives::ClearRootsForTesting();
        AddDrives();
    }

    // Three outcomes are kept apart: a text of the control's own, an empty text for surfaces that
    // clear the hint, and a null string for those that leave the earlier hint standing.
    void hints_data()
    {
        QTest::addColumn<QString>("surface");
        QTest::addColumn<QString>("hintText"); // null: left as it was
        QTest::newRow("cmdannulla") << "cmdannulla"
                                    << "Chiudi o Esci dalla Finestra";
        QTest::newRow("cmdok") << "cmdok"
                               << "Conferma la Scelta";
        QTest::newRow("dirdirectory") << "dirdirectory"
                                      << "Elenco delle Directory";
        QTest::newRow("filfile") << "filfile"
                                 << "Elenco dei Files della Directory attiva";
        QTest::newRow("lblnomedir") << "lblnomedir"
                                    << "Nome della Directory";
        QTest::newRow("txtnomefile") << "txtnomefile"
                                     << "Nome del File Selezionato";
        QTest::newRow("background") << "frmfiles"
                                    << "";
        QTest::newRow("lblunita") << "lblunita"
                                  << "";
        QTest::newRow("lbldirectory") << "lbldirectory"
                                      << "";
        QTest::newRow("lbltipofile") << "lbltipofile"
                                     << "";
        QTest::newRow("lblnomefile") << "lblnomefile"
                                     << "";
        // These three do not touch the hint, so the text from the file list has to remain, also
        // with the pointer over the hint label itself.
        QTest::newRow("drvunita") << "drvunita" << QString();
        QTest::newRow("cbotipofile") << "cbotipofile" << QString();
        QTest::newRow("lblinforma") << "lblinforma" << QString();
    }

    // The pointer moves first over the file list, then onto the surface; each move goes to
    // the innermost widget under the pointer, as the window system's would.
    void hints()
    {
        QFETCH(QString, surface);
        QFETCH(QString, hintText);
        frmfiles dialog(m_nomeFile, m_com);
        dialog.descrizione_file(1);
        ShowActive(dialog);
        // childAt() gives null over bare background, where the dialog itself gets the move. The
        // point is turned into the target's own coordinates, as QTest::mouseMove() expects.
        auto moveTo = [&](const QPoint &inDialog) {
            QWidget *under = dialog.childAt(inDialog);
            QWidget *target = under ? under : &dialog;
            QTest::mouseMove(target, target->mapFrom(&dialog, inDialog));
        };
        // The label is given a known text first: starting from an empty one, a surface that clears
        // the hint could not be told from one that leaves it.
        const QString first = QStringLiteral("Elenco dei Files della Directory attiva");
        auto *lblinforma = Control<QLabel>(dialog, "lblinforma");
        auto *filfile = Control<QWidget>(dialog, "filfile");
        // Two moves one pixel apart, so that at least the second is a real change of position
        // wherever the pointer stood before.
        moveTo(filfile->geometry().center() + QPoint(0, 1));
        moveTo(filfile->geometry().center());
        QCOMPARE(lblinforma->text(), first);
        // The controls begin 8 pixels from the left and top edges, so the point 3,3 lies on the
        // dialog's bare background.
        const QPoint point = surface == QLatin1String("frmfiles")
                                 ? QPoint(3, 3)
                                 : dialog.findChild<QWidget *>(surface)->geometry().center();
        moveTo(point + QPoint(1, 0));
        moveTo(point);
        QCOMPARE(lblinforma->text(), hintText.isNull() ? first : hintText);
    }

    // Takes folders away behind the dialog's back in two ways: a listed folder before it is
    // opened, then the open folder itself. Neither brings up a warning, unlike a drive that cannot
    // be read.
    void folderRemovedWhileOpen()
    {
        QVERIFY(QDir().mkpath(R(QStringLiteral("via/dentro"))));
        QVERIFY(Harness::WriteFile(R(QStringLiteral("via/via.htm")), "<html></html>"));
        frmfiles dialog(m_nomeFile, m_com);
        dialog.descrizione_file(1);
        ShowActive(dialog);
        WarningCatcher warnings;
        auto *dirdirectory = Control<DirList>(dialog, "dirdirectory");
        auto *filfile = Control<FileList>(dialog, "filfile");

        // A subfolder removed before it is opened.
        QVERIFY(Rows(dirdirectory).contains(QStringLiteral("via")));
        QVERIFY(QDir(R(QStringLiteral("via"))).removeRecursively());
        // The opening fails and the folder list reads its present folder again, which is why the
        // row is gone afterwards and the path unchanged.
        DoubleClickRow(dirdirectory, QStringLiteral("via"));
        QCOMPARE(ReadState(dialog).folder, m_root.path() + QLatin1Char('/'));
        QVERIFY(!Rows(dirdirectory).contains(QStringLiteral("via")));
        VerifyAgreement(dialog);

        // The open folder itself removed: its lists stay, and the way back still opens.
        QVERIFY(QDir().mkpath(R(QStringLiteral("via/dentro"))));
        QVERIFY(Harness::WriteFile(R(QStringLiteral("via/via.htm")), "<html></html>"));
        ClickRow(dirdirectory, m_root.path()); // a click alone opens nothing
        QCOMPARE(ReadState(dialog).folder, m_root.path() + QLatin1Char('/'));
        // The rows still come from the read made after the removal, so the folder made since is
        // missing; setting the same path reads the disk again.
        dirdirectory->SetPath(m_root.path()); // lists the new folder
        DoubleClickRow(dirdirectory, QStringLiteral("via"));
        QCOMPARE(Rows(filfile), QStringList({"via.htm"}));
        QVERIFY(QDir(R(QStringLiteral("via"))).removeRecursively());
        // Here the reread cannot help, as the open folder is gone along with "dentro": the lists
        // keep what they had, and the path stays on the removed folder.
        DoubleClickRow(dirdirectory, QStringLiteral("dentro"));
        QCOMPARE(ReadState(dialog).folder, R(QStringLiteral("via")));
        VerifyAgreement(dialog);
        // The new pattern makes the file list look at a folder that is gone: it ends up empty,
        // without a warning.
        QVERIFY(PickFromList(Control<QComboBox>(dialog, "cbotipofile"),
                             QStringLiteral("File Internet (*.html)")));
        QCOMPARE(Rows(filfile), QStringList());
        DoubleClickRow(dirdirectory, m_root.path());
        QCOMPARE(ReadState(dialog).folder, m_root.path() + QLatin1Char('/'));
        // The type chosen while the folder was gone is still in force, so the root shows b.html
        // and not the two .htm files.
        QCOMPARE(Rows(filfile), QStringList({"b.html"}));
        VerifyAgreement(dialog);
        QVERIFY(warnings.m_boxes.isEmpty());
    }

    // A folder's name that looks like markup is shown letter for letter: the label paints
    // exactly what a plain-text label of the same look paints.
    void folderLabelShowsTheName()
    {
        // Holds a tag and an entity, both of which rich text would change: the tag would turn into
        // italics and the entity into a single ampersand.
        const QString folder = QStringLiteral("<i>corsivo&amp;");
        QVERIFY(QDir().mkpath(R(folder)));
        frmfiles dialog(m_nomeFile, m_com);
        ShowActive(dialog);
        DoubleClickRow(Control<DirList>(dialog, "dirdirectory"), folder);
        auto *lblnomedir = Control<QLabel>(dialog, "lblnomedir");
        // text() returns the string as it was set, whatever the format, so this cannot show how
        // the label paints it; the pictures compared below do.
        QCOMPARE(lblnomedir->text(), R(folder));

        // Takes over font, palette, frame, alignment and size, so that a difference between the
        // two pictures can only come from the way the text is read.
        QLabel plainLabel;
        plainLabel.setTextFormat(Qt::PlainText);
        plainLabel.setText(lblnomedir->text());
        plainLabel.setFont(lblnomedir->font());
        plainLabel.setPalette(lblnomedir->palette());
        plainLabel.setFrameStyle(lblnomedir->frameStyle());
        plainLabel.setAlignment(lblnomedir->alignment());
        plainLabel.resize(lblnomedir->size());
        // grab() paints a widget even if it was not shown, as with the second label. Both pictures
        // are brought to one format without transparency, as images of different formats do not
        // compare as equal.
        const auto image = [](QWidget *label) {
            return label->grab().toImage().convertToFormat(QImage::Format_RGB32);
        };
        QCOMPARE(image(lblnomedir), image(&plainLabel));
        QVERIFY(QDir(R(folder)).removeRecursively());
    }
};

// The class carries Q_OBJECT and is defined in a source file, so the moc output has to be included
// after it; without that its meta-object code would be missing at link time.
LINDAVO_TEST_MAIN(TstFrmFiles)
#include "tst_frmfiles.moc"
