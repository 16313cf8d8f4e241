#pragma once

#include "wait.h"

#include <QDialog>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QVariant>

#include <functional>

class BrowserView;
class DirList;
class DriveList;
class FileList;
class FrmPrincipale;
class QAbstractItemView;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QProcess;
class QSignalSpy;
class QWebEnginePage;
class QWebEngineView;

// Helpers that drive the program's windows through real events, from inside their modal loops.
// Every wait runs a real event loop and ends on the event it waits for, or at its deadline.
namespace Harness {

constexpr int PageTimeoutMs = 30000; // the first page also starts the engine

// How many helper processes the web engine has started for the process of that id.
int EngineProcesses(qint64 parent);

bool WaitExposed(QWidget *window, int timeoutMs = 10000);
bool WaitActive(QWidget *window, int timeoutMs = 10000);

// Waits until the spy holds at least `count` signals.
bool WaitForSignals(QSignalSpy &spy, int count = 1, int timeoutMs = PageTimeoutMs);

// Waits for the next load the spy (on loadFinished) records; true if that load succeeded.
bool WaitForLoad(QSignalSpy &loads, int timeoutMs = PageTimeoutMs);
// Shows the file through Navigate and waits until it has loaded.
bool LoadSync(BrowserView *view, const QString &file, int timeoutMs = PageTimeoutMs);

// The script's result, waited on its callback; an invalid QVariant if none came in time.
QVariant RunScript(QWebEnginePage *page, const QString &script, int timeoutMs = PageTimeoutMs);
// Asks the script again after each answer until `done` accepts one, for pages that change in
// their own time; the last answer, an invalid QVariant if none came in time.
QVariant WaitForAnswer(QWebEnginePage *page, const QString &script,
                       const std::function<bool(const QVariant &)> &done,
                       int timeoutMs = PageTimeoutMs);
// The view's page's answer as text, asked again after each answer until it is `expected`.
QString Answer(QWebEngineView *view, const QString &script, const QString &expected,
               int timeoutMs = PageTimeoutMs);
// The page's text (document.body.innerText, trimmed), or a null string if the script did not
// answer. The answer comes back from the page's renderer, so the event loop has run past
// every navigation asked before.
QString PageText(QWebEngineView *view, int timeoutMs = PageTimeoutMs);

// Calls `handle` from inside the modal loop of every modal window that `wanted` accepts, once
// the loop runs: one way for boxes and windows alike.
class ModalWatch : public QObject
{
public:
    using Match = std::function<bool(QWidget *)>;
    using Handle = std::function<void(QWidget *)>;
    ModalWatch(Match wanted, Handle handle);
    ~ModalWatch() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Match m_wanted;
    Handle m_handle;
};

// Every message box shown while it lives is recorded and closed with its OK button from inside
// the box's own loop, so code that shows one returns.
class WarningCatcher : public QObject
{
public:
    struct Box
    {
        QMessageBox::Icon m_icon;
        QString m_title;
        QString m_text;
        QMessageBox::StandardButtons m_buttons;
        bool m_modal;
    };

    WarningCatcher();

    QList<Box> m_boxes;
    QStringList Texts() const;
    void Clear() { m_boxes.clear(); }

private:
    ModalWatch m_watch;
};

// Runs a step inside the modal loop of the modal window named `objectName`, once that window is
// shown and active. If it does not come within the time, every modal window is rejected so
// that no loop is left waiting.
class ModalStep : public QObject
{
public:
    using Step = std::function<void(QDialog *)>;
    ModalStep(const QString &objectName, Step step, int timeoutMs = 15000);

    bool Ran() const { return m_ran; }
    bool TimedOut() const { return m_timedOut; }

private:
    Step m_step;
    ModalWatch m_watch;
    QTimer m_deadline;
    bool m_ran = false;
    bool m_timedOut = false;
};

// Shows the dialog modally with exec(), runs the step inside its loop; the step must close it.
// Returns exec()'s result.
int RunModal(QDialog &dialog, const std::function<void()> &step, int timeoutMs = 15000);

// Rejects every visible modal dialog, innermost first.
void CloseAllModals();

// Opens "&Files" with Alt+F and picks the item with its access key, as a user does. Returns
// when the command has ended; false if the menu did not open.
bool ChooseMenu(FrmPrincipale &window, Qt::Key accessKey);

// The file dialog's controls, found by their names.
struct DialogControls
{
    explicit DialogControls(QDialog *dialog);
    bool Complete() const;
    // The lists agree: one folder, shown by all three and by the label.
    bool Agree() const;
    void Pick(const QString &file) const;

    QDialog *m_window;
    FileList *m_files;
    DirList *m_folders;
    DriveList *m_drives;
    QLineEdit *m_name;
    QComboBox *m_types;
    QLabel *m_folderLabel;
    QLabel *m_hint;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};

// Rows of a list as shown, and clicks on them at the row's centre, as the mouse gives them.
QStringList Rows(const QAbstractItemView *view);
QStringList Items(const QComboBox *box);
int RowOf(const QAbstractItemView *view, const QString &text);
void ClickRow(QAbstractItemView *view, int row, Qt::KeyboardModifiers modifiers = {});
void ClickRow(QAbstractItemView *view, const QString &text);
void DoubleClickRow(QAbstractItemView *view, int row);
void DoubleClickRow(QAbstractItemView *view, const QString &text);
// Opens the drop-down list and clicks its entry; false if the list did not open.
bool PickFromList(QComboBox *box, int index);
bool PickFromList(QComboBox *box, const QString &text);

// Presses Tab from the window's focus widget once for each name, the names being the controls
// that Tab reaches in turn; the names of those that look the same with the focus as without.
QStringList FocusNotShown(QWidget *window, const QStringList &tabOrder);

// A FUSE share (the Python script `script`, tests/pages/slowshare.py) of one file, in a folder of
// its own, that answers every look-up of a name, or with `reads` every read, late; ended and
// unmounted as it goes.
class SlowShare
{
public:
    explicit SlowShare(const QString &script) : m_script(script) {}
    ~SlowShare() { Stop(); }
    SlowShare(const SlowShare &) = delete;
    SlowShare &operator=(const SlowShare &) = delete;

    // Serves `file` `seconds` late; what the share said when it does not run, empty once it is
    // ready. With `reads`, it says "read" as each read begins to wait (ReadsBegun).
    QString Start(const QString &file, int seconds, bool reads = false);
    // Ends the server, which ends every wait on the share, and unmounts it.
    void Stop();
    // No FUSE share can be made here (the script's exit code 77).
    bool Unavailable() const;
    QString Path() const { return m_mountPoint.path(); }
    // How many reads have begun to wait, of a share whose reads are late.
    int ReadsBegun();

private:
    const QString m_script;
    QTemporaryDir m_mountPoint;
    QProcess m_server;
    bool m_mounted = false;
    int m_reads = 0;
};

// Starts the test's share, or skips the test where no FUSE share can be made.
#define START_SLOW_SHARE(share, ...)                                                               \
    do {                                                                                           \
        const QString said = (share).Start(__VA_ARGS__);                                           \
        if (!said.isEmpty() && (share).Unavailable())                                              \
            QSKIP(qPrintable("no FUSE share can be made here: " + said));                          \
        QVERIFY2(said.isEmpty(), qPrintable("the share did not start: " + said));                  \
    } while (false)

// Writes the file whole, made anew; false when it cannot be.
bool WriteFile(const QString &path, const QByteArray &content);

// A folder of pages: each page's body is its own marker text.
class Fixture
{
public:
    Fixture();
    // In the folder `base`, for instance a memory file system for a fixture of many files.
    explicit Fixture(const QString &base);
    QString Path() const { return m_dir.path(); }
    QString File(const QString &name) const;
    QString Page(const QString &name, const QString &marker) const;
    QString Write(const QString &name, const QByteArray &content) const;
    QString Folder(const QString &name) const;

private:
    QTemporaryDir m_dir;
};

// A memory file system's folder when the machine has one (/dev/shm), else the temporary folder:
// for fixtures of many thousand files that a test lists, where the disk is not the point.
QString FastScratchFolder();

// Makes the process's current folder `path` for its lifetime: the dialog's lists start there.
class CurrentFolder
{
public:
    explicit CurrentFolder(const QString &path);
    ~CurrentFolder();

private:
    QString m_previous;
};

} // namespace Harness
