// Faults while the dialog is open, and the page engine's renderer dying: the program keeps
// working, within bounded time, and says what went wrong where it must.
#include "common/warnings.h"
#include "harness.h"
#include "main/frmprincipale.h"
#include "testmain.h"
#include "toolkit/dirlist.h"
#include "toolkit/drivelist.h"
#include "toolkit/drives.h"
#include "toolkit/filelist.h"
#include "web/browserview.h"
#include "web/localscheme.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QWebEnginePage>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Harness;

namespace {

int RowOpening(DirList *folders, const QString &path)
{
    for (int row = 0; row < folders->model()->rowCount(); ++row)
        if (folders->RowPath(row) == QDir::toNativeSeparators(path))
            return row;
    return -1;
}

} // namespace

class TstFaults : public QObject
{
    Q_OBJECT

private slots:
    void openFolderRemoved();
    void driveBecomesUnreadable();
    void folderOfManyFiles();
    void folderOfManySubfolders();
    void rendererDies();

private:
    // Opens the dialog through the menu, runs the step inside it; the main window's warnings
    // are collected in warnings.
    bool Open(FrmPrincipale &window, const std::function<void(const DialogControls &)> &step,
              int timeoutMs = 15000);
    bool OpenPage(FrmPrincipale &window, const QString &file, const QString &marker);
};

bool TstFaults::Open(FrmPrincipale &window, const std::function<void(const DialogControls &)> &step,
                     int timeoutMs)
{
    ModalStep modal(
        QStringLiteral("frmfiles"),
        [&](QDialog *dialog) {
            const DialogControls controls(dialog);
            if (!controls.Complete()) {
                qWarning("a control of the dialog is missing");
                dialog->reject();
                return;
            }
            step(controls);
            if (dialog->isVisible()) {
                qWarning("the step left the dialog open");
                dialog->reject();
            }
        },
        timeoutMs);
    return ChooseMenu(window, Qt::Key_A) && modal.Ran() && !modal.TimedOut();
}

// Opens a page through the dialog by its full name and waits until it shows.
bool TstFaults::OpenPage(FrmPrincipale &window, const QString &file, const QString &marker)
{
    QSignalSpy loads(window.WB1(), &QWebEngineView::loadFinished);
    const bool opened = Open(window, [&](const DialogControls &dialog) {
        QTest::keyClicks(dialog.m_name, file);
        QTest::mouseClick(dialog.m_ok, Qt::LeftButton);
    });
    return opened && WaitForLoad(loads) && PageText(window.WB1()) == marker;
}

// The folder the lists show is deleted from under them: picking, changing the type and
// confirming do not crash; the confirm ends in warning [6]; the lists can leave the folder.
void TstFaults::openFolderRemoved()
{
    Fixture fixture;
    fixture.Page(QStringLiteral("home.htm"), QStringLiteral("HOME"));
    const QString doomed = fixture.Folder(QStringLiteral("doomed"));
    fixture.Page(QStringLiteral("doomed/a.htm"), QStringLiteral("A"));
    fixture.Page(QStringLiteral("doomed/b.html"), QStringLiteral("B"));
    fixture.Folder(QStringLiteral("doomed/inner"));
    CurrentFolder current(fixture.Path());
    FrmPrincipale window;
    window.show();
    QVERIFY(WaitExposed(&window));
    WarningCatcher warnings;
    bool agreed = false;
    bool keptWorking = false;
    QVERIFY(Open(window, [&](const DialogControls &dialog) {
        DoubleClickRow(dialog.m_folders, RowOpening(dialog.m_folders, doomed));
        dialog.Pick(QStringLiteral("a.htm"));
        QDir(doomed).removeRecursively();
        QTest::keyClick(dialog.m_types, Qt::Key_Down);
        // A vanished folder does not open; the lists stay together on the removed one.
        DoubleClickRow(dialog.m_folders,
                       RowOpening(dialog.m_folders, doomed + QStringLiteral("/inner")));
        agreed = dialog.Agree() && dialog.m_folders->Path() == doomed;
        DoubleClickRow(dialog.m_folders, RowOpening(dialog.m_folders, fixture.Path()));
        QTest::keyClick(dialog.m_types, Qt::Key_Up);
        agreed = agreed && dialog.Agree() && dialog.m_folders->Path() == fixture.Path() &&
                 RowOf(dialog.m_files, QStringLiteral("home.htm")) >= 0;
        QTest::mouseClick(dialog.m_ok, Qt::LeftButton); // "a.htm" is no longer the selection
        keptWorking = !dialog.m_window->isVisible();
    }));
    QVERIFY(agreed);
    QVERIFY(keptWorking);
    QCOMPARE(warnings.Texts(), QStringList{Warnings::FileNotFound()});
    QCOMPARE(window.NomeFile, QStringLiteral("a.htm"));
    QCOMPARE(window.Com, QStringLiteral("frmprincipale"));

    // The next opening starts where the process stands, and a page opens.
    QVERIFY(OpenPage(window, QStringLiteral("home.htm"), QStringLiteral("HOME")));
}

// A drive that could be read when the dialog opened and no longer can: picking it gives
// warning [3] once and the lists go back to the drive they stood on.
void TstFaults::driveBecomesUnreadable()
{
    Fixture fixture;
    const QString drive = fixture.Folder(QStringLiteral("drive"));
    fixture.Page(QStringLiteral("drive/d.htm"), QStringLiteral("D"));
    fixture.Folder(QStringLiteral("start"));
    Drives::AddRootForTesting(drive);
    CurrentFolder current(fixture.File(QStringLiteral("start")));
    FrmPrincipale window;
    window.show();
    QVERIFY(WaitExposed(&window));
    WarningCatcher warnings;
    QStringList shownAtPick;
    bool agreed = false;
    QString driveAfter;
    QVERIFY(Open(window, [&](const DialogControls &dialog) {
        const int index = dialog.m_drives->findText(QDir::toNativeSeparators(drive));
        QVERIFY(index >= 0);
        QDir(drive).removeRecursively();
        dialog.m_drives->showPopup();
        ClickRow(dialog.m_drives->view(), index);
        shownAtPick = warnings.Texts();
        agreed = dialog.Agree();
        driveAfter = dialog.m_drives->Drive();
        QTest::mouseClick(dialog.m_cancel, Qt::LeftButton);
    }));
    Drives::ClearRootsForTesting();
    QCOMPARE(shownAtPick, QStringList{Warnings::WrongDrive()});
    QCOMPARE(warnings.m_boxes.at(0).m_title, QStringLiteral("Errore"));
    QVERIFY(agreed);
    QCOMPARE(driveAfter, QStringLiteral("/"));
}

// 100,000 files: the dialog opens, lists them all, and the last one can be picked and shown.
void TstFaults::folderOfManyFiles()
{
    Fixture fixture(FastScratchFolder());
    const QString big = fixture.Folder(QStringLiteral("big"));
    const QByteArray base = QFile::encodeName(big) + '/';
    for (int i = 0; i < 100000; ++i) {
        const QByteArray name = base + QByteArray::number(100000 + i) + ".htm";
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
    }
    fixture.Page(QStringLiteral("big/zz.htm"), QStringLiteral("LAST"));
    CurrentFolder current(big);
    FrmPrincipale window;
    window.show();
    QVERIFY(WaitExposed(&window));
    WarningCatcher warnings;
    QSignalSpy loads(window.WB1(), &QWebEngineView::loadFinished);
    int listed = 0;
    QVERIFY(Open(
        window,
        [&](const DialogControls &dialog) {
            listed = dialog.m_files->model()->rowCount();
            dialog.Pick(QStringLiteral("zz.htm"));
            QTest::mouseClick(dialog.m_ok, Qt::LeftButton);
        },
        60000));
    QCOMPARE(listed, 100001);
    QCOMPARE(warnings.Texts(), QStringList());
    QVERIFY(WaitForLoad(loads));
    QCOMPARE(PageText(window.WB1()), QStringLiteral("LAST"));
}

// 20,000 subfolders: listed, and the last one opens with a double click.
void TstFaults::folderOfManySubfolders()
{
    Fixture fixture(FastScratchFolder());
    const QString many = fixture.Folder(QStringLiteral("many"));
    const QByteArray base = QFile::encodeName(many) + '/';
    for (int i = 0; i < 20000; ++i)
        QVERIFY(::mkdir((base + QByteArray::number(100000 + i)).constData(), 0755) == 0);
    const QString last = many + QStringLiteral("/119999");
    fixture.Page(QStringLiteral("many/119999/p.htm"), QStringLiteral("P"));
    CurrentFolder current(many);
    FrmPrincipale window;
    window.show();
    QVERIFY(WaitExposed(&window));
    QSignalSpy loads(window.WB1(), &QWebEngineView::loadFinished);
    int subfolders = 0;
    bool opened = false;
    QVERIFY(Open(
        window,
        [&](const DialogControls &dialog) {
            subfolders = int(dialog.m_folders->model()->rowCount()) - int(many.count('/') + 1);
            DoubleClickRow(dialog.m_folders, RowOpening(dialog.m_folders, last));
            opened = dialog.m_folders->Path() == last && dialog.Agree();
            dialog.Pick(QStringLiteral("p.htm"));
            QTest::mouseClick(dialog.m_ok, Qt::LeftButton);
        },
        60000));
    QCOMPARE(subfolders, 20000);
    QVERIFY(opened);
    QVERIFY(WaitForLoad(loads));
    QCOMPARE(PageText(window.WB1()), QStringLiteral("P"));
}

// The renderer is killed under a shown page: the window stays, its menu works, the
// information window opens and closes, and the next page loads.
void TstFaults::rendererDies()
{
    Fixture fixture;
    fixture.Page(QStringLiteral("one.htm"), QStringLiteral("ONE"));
    fixture.Page(QStringLiteral("two.htm"), QStringLiteral("TWO"));
    CurrentFolder current(fixture.Path());
    FrmPrincipale window;
    window.show();
    QVERIFY(WaitExposed(&window));
    QVERIFY(OpenPage(window, QStringLiteral("one.htm"), QStringLiteral("ONE")));

    QSignalSpy died(window.WB1()->page(), &QWebEnginePage::renderProcessTerminated);
    const qint64 renderer = window.WB1()->page()->renderProcessPid();
    QVERIFY(renderer > 0);
    QCOMPARE(::kill(pid_t(renderer), SIGKILL), 0);
    QVERIFY(WaitForSignals(died));
    QVERIFY(window.isVisible());

    bool infoClosed = false;
    ModalStep info(QStringLiteral("FrmInfo"), [&](QDialog *dialog) {
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("CommandEsci")),
                          Qt::LeftButton);
        infoClosed = !dialog->isVisible();
    });
    QVERIFY(ChooseMenu(window, Qt::Key_I));
    QVERIFY(infoClosed);
    QCOMPARE(window.Com, QStringLiteral("info"));

    QVERIFY(OpenPage(window, QStringLiteral("two.htm"), QStringLiteral("TWO")));
    QCOMPARE(LocalScheme::FileName(window.WB1()->url()), fixture.File(QStringLiteral("two.htm")));
}

LINDAVO_TEST_MAIN(TstFaults)
#include "tst_faults.moc"
