/*
 * Drives the program's widgets with synthesised input and waits for the outcome, including while a
 * modal exec() blocks the test. The waits keep the event loop turning, so timers, callbacks and
 * other windows' events run during them. ModalWatch sees a window being shown through an
 * application-wide event filter and queues a handler; WarningCatcher, ModalStep and RunModal build
 * on it, so it has to be in place before the window opens. The row helpers turn a text into a row
 * and a row into a click. Fixture, SlowShare and CurrentFolder hold files, a server and the
 * current folder, and give them up when destroyed.
 */
#include "harness.h"

#include "main/frmprincipale.h"
#include "toolkit/dirlist.h"
#include "toolkit/drivelist.h"
#include "toolkit/drives.h"
#include "toolkit/filelist.h"
#include "web/browserview.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWindow>

#include <memory>

namespace Harness {

// Looks through /proc for direct children of `parent`; grandchildren are not counted. Entries
// without a readable stat file, such as folders that are no process or a process that has just
// ended, are skipped.
int EngineProcesses(qint64 parent)
{
    int found = 0;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold blanks and parentheses.
        const QByteArray text = stat.readAll();
        // Searching for the last ')' keeps a parenthesis inside the name from shifting the fields.
        // In "42 (QtWebEngineProc) S 7 ..." the text after ") " splits into "S", "7", so field 1
        // is the parent, 7. The kernel cuts the name to 15 characters, hence the test on its
        // beginning.
        const qsizetype open = text.indexOf('('), close = text.lastIndexOf(')');
        const QList<QByteArray> fields = text.mid(close + 2).split(' ');
        if (fields.value(1).toLongLong() == parent &&
            text.mid(open + 1, close - open - 1).startsWith("QtWebEngine"))
            ++found;
    }
    return found;
}

bool WaitExposed(QWidget *window, int timeoutMs)
{
    // windowHandle() is null until the widget has a native window, so it is tested before it is
    // asked about exposure.
    return WaitFor(
        [window] { return window->windowHandle() && window->windowHandle()->isExposed(); },
        timeoutMs);
}

bool WaitActive(QWidget *window, int timeoutMs)
{
    return WaitFor([window] { return window->isActiveWindow(); }, timeoutMs);
}

// Signals already in the spy count too, so the spy may be filled before the call. With one
// recorded and `count` 3, the loop waits twice, both times with what is left of the same deadline.
bool WaitForSignals(QSignalSpy &spy, int count, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (spy.count() < count)
        if (deadline.hasExpired() || !spy.wait(int(qMax<qint64>(1, deadline.remainingTime()))))
            return spy.count() >= count;
    return true;
}

bool WaitForLoad(QSignalSpy &loads, int timeoutMs)
{
    if (!WaitForSignals(loads, 1, timeoutMs))
        return false;
    // Taking the signal out of the spy lets a second call with the same spy wait for the following
    // load instead of reading this result again.
    return loads.takeFirst().at(0).toBool();
}

bool LoadSync(BrowserView *view, const QString &file, int timeoutMs)
{
    // The spy has to exist before Navigate, or a load that finishes early would go unrecorded and
    // the wait would run to its deadline.
    QSignalSpy loads(view, &QWebEngineView::loadFinished);
    view->Navigate(file);
    return WaitForLoad(loads, timeoutMs);
}

QVariant RunScript(QWebEnginePage *page, const QString &script, int timeoutMs)
{
    // Shared with the callback, which may come after a timed-out wait has returned.
    struct Answer
    {
        QVariant value;
        bool given = false;
        QEventLoop *loop = nullptr;
    };
    // The callback holds its own reference to the answer, so a late one writes to live memory even
    // though this function's locals are gone.
    auto answer = std::make_shared<Answer>();
    QEventLoop loop;
    answer->loop = &loop;
    page->runJavaScript(script, [answer](const QVariant &value) {
        answer->value = value;
        answer->given = true;
        if (answer->loop)
            answer->loop->quit();
    });
    // The loop is the timer's context object, so a timer still pending when the answer comes first
    // is dropped with the loop.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    // A callback that has already run called quit() on a loop not yet started, which has no
    // effect; entering exec() then would wait out the whole timeout.
    if (!answer->given)
        loop.exec();
    // The loop lives on this stack frame. Clearing the pointer keeps a late callback from calling
    // quit() on a destroyed object.
    answer->loop = nullptr;
    return answer->value;
}

QVariant WaitForAnswer(QWebEnginePage *page, const QString &script,
                       const std::function<bool(const QVariant &)> &done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    QVariant answer;
    // The script is asked at least once, even with no time left, and the deadline is checked after
    // `done`, so an answer accepted at the last moment still counts.
    do
        answer = RunScript(page, script, int(qMax<qint64>(1, deadline.remainingTime())));
    while (!done(answer) && !deadline.hasExpired());
    return answer;
}

QString Answer(QWebEngineView *view, const QString &script, const QString &expected, int timeoutMs)
{
    return WaitForAnswer(
               view->page(), script,
               [&expected](const QVariant &answer) {
                   // An invalid answer turns into empty text, so without the validity test a
                   // timeout would pass for an expected text that is empty.
                   return answer.isValid() && answer.toString() == expected;
               },
               timeoutMs)
        .toString();
}

QString PageText(QWebEngineView *view, int timeoutMs)
{
    const QVariant text = RunScript(
        view->page(), QStringLiteral("document.body ? document.body.innerText : ''"), timeoutMs);
    return text.isValid() ? text.toString().trimmed() : QString();
}

ModalWatch::ModalWatch(Match wanted, Handle handle)
    : m_wanted(std::move(wanted)), m_handle(std::move(handle))
{
    qApp->installEventFilter(this);
}

ModalWatch::~ModalWatch()
{
    qApp->removeEventFilter(this);
}

// Returns false on every path, so the window still receives its Show event and behaves as it would
// unwatched.
bool ModalWatch::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Show || !watched->isWidgetType())
        return false;
    auto *window = static_cast<QWidget *>(watched);
    if (!window->isWindow() || !m_wanted(window))
        return false;
    // Queued: exec() shows the window, then starts its loop; the call lands inside that loop.
    QPointer<ModalWatch> self(this);
    // Between the Show event and the queued call the window may be closed or deleted, or the watch
    // may end. The guarded pointers and the visibility test make the handler skip those cases.
    QPointer<QWidget> shown(window);
    QTimer::singleShot(0, window, [self, shown] {
        if (self && shown && shown->isVisible())
            self->m_handle(shown);
    });
    return false;
}

// The box is recorded before it is closed, while its texts and buttons can still be read. One
// without an OK button is rejected instead, so its loop ends as well.
WarningCatcher::WarningCatcher()
    : m_watch([](QWidget *window) { return qobject_cast<QMessageBox *>(window) != nullptr; },
              [this](QWidget *window) {
                  auto *box = static_cast<QMessageBox *>(window);
                  m_boxes.append({box->icon(), box->windowTitle(), box->text(),
                                  box->standardButtons(), box->isModal()});
                  if (QAbstractButton *ok = box->button(QMessageBox::Ok))
                      QTest::mouseClick(ok, Qt::LeftButton);
                  else
                      box->reject();
              })
{
}

QStringList WarningCatcher::Texts() const
{
    QStringList list;
    for (const Box &box : m_boxes)
        list << box.m_text;
    return list;
}

// The step runs at most once: the matcher stops accepting windows after m_ran is set, and the
// handler tests it again because two Show events may both be queued before the first handler runs.
ModalStep::ModalStep(const QString &objectName, Step step, int timeoutMs)
    : m_step(std::move(step)),
      m_watch(
          [this, objectName](QWidget *window) {
              return !m_ran && window->isModal() && qobject_cast<QDialog *>(window) &&
                     window->objectName() == objectName;
          },
          [this](QWidget *window) {
              if (m_ran || m_timedOut)
                  return;
              // Set before WaitActive, which runs events and could otherwise let a second queued
              // call start the step again.
              m_ran = true;
              // The timeout covers the wait for the window to appear; the step itself is not
              // limited by it.
              m_deadline.stop();
              WaitActive(window, 5000); // the step's keys go where the focus is
              m_step(static_cast<QDialog *>(window));
          })
{
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        m_timedOut = true;
        CloseAllModals();
    });
    m_deadline.start(timeoutMs);
}

// The guard keeps running during the step, unlike ModalStep's deadline. A step that leaves the
// dialog open therefore ends in a rejection at the timeout, and exec() returns QDialog::Rejected.
int RunModal(QDialog &dialog, const std::function<void()> &step, int timeoutMs)
{
    ModalWatch watch([&dialog](QWidget *window) { return window == &dialog; },
                     [&step](QWidget *window) {
                         WaitActive(window, 5000);
                         step();
                     });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &dialog, [] { CloseAllModals(); });
    guard.start(timeoutMs);
    return dialog.exec();
}

void CloseAllModals()
{
    // reject() hides the dialog, so the next pass finds the one beneath it. The loop ends when no
    // modal widget is left or the active one is not a QDialog.
    while (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
        dialog->reject();
}

bool ChooseMenu(FrmPrincipale &window, Qt::Key accessKey)
{
    window.activateWindow();
    if (!WaitActive(&window, 5000))
        return false;
    auto *menu = window.menuBar()->findChild<QMenu *>(QStringLiteral("mnufiles"));
    if (!menu)
        return false;
    QTest::keyClick(&window, Qt::Key_F, Qt::AltModifier);
    if (!WaitFor([menu] { return menu->isVisible(); }, 5000))
        return false;
    // The key goes to the open menu, not the window. A command that calls exec() holds this call
    // until its dialog closes, so whatever is to close the dialog must be set up before
    // ChooseMenu.
    QTest::keyClick(menu, accessKey);
    return true;
}

// A control that is missing or of another type leaves a null pointer here. Agree() and Pick() use
// the pointers untested, so check Complete() first.
DialogControls::DialogControls(QDialog *dialog)
    : m_window(dialog), m_files(dialog->findChild<FileList *>(QStringLiteral("filfile"))),
      m_folders(dialog->findChild<DirList *>(QStringLiteral("dirdirectory"))),
      m_drives(dialog->findChild<DriveList *>(QStringLiteral("drvunita"))),
      m_name(dialog->findChild<QLineEdit *>(QStringLiteral("txtnomefile"))),
      m_types(dialog->findChild<QComboBox *>(QStringLiteral("cbotipofile"))),
      m_folderLabel(dialog->findChild<QLabel *>(QStringLiteral("lblnomedir"))),
      m_hint(dialog->findChild<QLabel *>(QStringLiteral("lblinforma"))),
      m_ok(dialog->findChild<QPushButton *>(QStringLiteral("cmdok"))),
      m_cancel(dialog->findChild<QPushButton *>(QStringLiteral("cmdannulla")))
{
}

bool DialogControls::Complete() const
{
    return m_files && m_folders && m_drives && m_name && m_types && m_folderLabel && m_hint &&
           m_ok && m_cancel;
}

bool DialogControls::Agree() const
{
    // The drive is not compared with the folder directly: RootOf finds which of the known roots
    // the folder lies under, given the path with forward slashes.
    return m_files->Path() == m_folders->Path() && m_folderLabel->text() == m_folders->Path() &&
           m_drives->Drive() ==
               Drives::RootOf(QDir::fromNativeSeparators(m_folders->Path()), Drives::Roots());
}

void DialogControls::Pick(const QString &file) const
{
    ClickRow(m_files, RowOf(m_files, file));
}

QStringList Rows(const QAbstractItemView *view)
{
    QStringList rows;
    const QAbstractItemModel *model = view->model();
    for (int row = 0; row < model->rowCount(view->rootIndex()); ++row)
        rows << model->index(row, 0, view->rootIndex()).data().toString();
    return rows;
}

QStringList Items(const QComboBox *box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// The match is exact and case-sensitive; the first of several equal rows wins, and -1 means there
// is none.
int RowOf(const QAbstractItemView *view, const QString &text)
{
    return int(Rows(view).indexOf(text));
}

static QPoint CentreOfRow(QAbstractItemView *view, int row)
{
    const QModelIndex index = view->model()->index(row, 0, view->rootIndex());
    // visualRect() is relative to the viewport as currently scrolled, so a row out of sight must
    // be brought into view before its centre is taken.
    view->scrollTo(index);
    return view->visualRect(index).center();
}

void ClickRow(QAbstractItemView *view, int row, Qt::KeyboardModifiers modifiers)
{
    QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, CentreOfRow(view, row));
}

void ClickRow(QAbstractItemView *view, const QString &text)
{
    ClickRow(view, RowOf(view, text));
}

void DoubleClickRow(QAbstractItemView *view, int row)
{
    // Taken once, so both presses land on the same point even if the first click makes the list
    // scroll.
    const QPoint centre = CentreOfRow(view, row);
    // As the window system delivers it: a click, then a second press that arrives as a double
    // click, then its release.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
}

void DoubleClickRow(QAbstractItemView *view, const QString &text)
{
    DoubleClickRow(view, RowOf(view, text));
}

bool PickFromList(QComboBox *box, int index)
{
    if (index < 0 || index >= box->count())
        return false;
    box->showPopup();
    QAbstractItemView *list = box->view();
    if (!WaitFor([list] { return list->isVisible(); }, 5000))
        return false;
    ClickRow(list, index);
    return true;
}

// findText() gives -1 for an unknown text, which the index overload refuses before opening the
// popup.
bool PickFromList(QComboBox *box, const QString &text)
{
    return PickFromList(box, box->findText(text));
}

Fixture::Fixture()
{
    m_dir.setAutoRemove(true);
}

// QTemporaryDir replaces the XXXXXX with random characters, so several fixtures can share one base
// folder.
Fixture::Fixture(const QString &base) : m_dir(base + QStringLiteral("/lindavo-XXXXXX"))
{
    m_dir.setAutoRemove(true);
}

QString FastScratchFolder()
{
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    return shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath();
}

QString Fixture::File(const QString &name) const
{
    return m_dir.filePath(name);
}

// The marker is inserted as it stands, so a '<' or '&' in it is read as HTML.
QString Fixture::Page(const QString &name, const QString &marker) const
{
    return Write(name, "<html><body>" + marker.toUtf8() + "</body></html>");
}

QString SlowShare::Start(const QString &file, int seconds, bool reads)
{
    // Error output goes straight to the test's own, leaving standard output for the "ready" and
    // "read" lines parsed here.
    m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList arguments{m_script, Path(), file, QString::number(seconds)};
    if (reads)
        arguments << QStringLiteral("reads");
    m_server.start(QStringLiteral("/usr/bin/python3"), arguments);
    if (!m_server.waitForStarted())
        return QStringLiteral("/usr/bin/python3 does not start");
    // Watching the state as well ends the wait at once when the script exits without a word.
    WaitFor([&] { return m_server.canReadLine() || m_server.state() != QProcess::Running; },
            PageTimeoutMs);
    const QString said = QString::fromUtf8(m_server.readLine()).trimmed();
    m_mounted = m_server.state() == QProcess::Running && said == QLatin1String("ready");
    if (m_mounted)
        return QString();
    // The exit code is settled once the process has finished, and Unavailable() reads it after a
    // failed start.
    m_server.waitForFinished();
    return said.isEmpty() ? QStringLiteral("the share said nothing") : said;
}

// Does nothing unless the share is mounted, so an explicit call followed by the destructor's is
// harmless. The destructor body runs before the members go, so the unmount comes before the mount
// folder's removal.
void SlowShare::Stop()
{
    if (!m_mounted)
        return;
    m_mounted = false;
    // A server with waits under way does not end when asked to.
    m_server.kill();
    m_server.waitForFinished();
    QProcess::execute(QStringLiteral("fusermount3"), {"-u", "-z", Path()});
}

bool SlowShare::Unavailable() const
{
    return m_server.state() == QProcess::NotRunning && m_server.exitCode() == 77;
}

// Adds to a running total and leaves an unfinished line for the next call. QProcess receives
// output through the event loop, so poll this from a wait such as WaitFor rather than a bare loop.
int SlowShare::ReadsBegun()
{
    while (m_server.canReadLine())
        m_reads += m_server.readLine().trimmed() == "read";
    return m_reads;
}

bool WriteFile(const QString &path, const QByteArray &content)
{
    QFile out(path);
    return out.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           out.write(content) == content.size();
}

QString Fixture::Write(const QString &name, const QByteArray &content) const
{
    WriteFile(File(name), content);
    return File(name);
}

// Parents are made too, and an existing folder is fine. Write() creates no folders, so a file in a
// subfolder needs this call first.
QString Fixture::Folder(const QString &name) const
{
    QDir(Path()).mkpath(name);
    return File(name);
}

// The old folder is read before the change. The setting belongs to the whole process, so nested
// instances must end in reverse order, as scopes do.
CurrentFolder::CurrentFolder(const QString &path) : m_previous(QDir::currentPath())
{
    QDir::setCurrent(path);
}

CurrentFolder::~CurrentFolder()
{
    QDir::setCurrent(m_previous);
}

namespace {

// Pixels within two of the image's edges in the hue of the focus colour, the style's or the
// program's: the frame that says a control has the focus.
int FocusFramePixels(const QImage &image)
{
    const QColor focus = QApplication::palette().color(QPalette::Active, QPalette::Highlight);
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const bool edge = x < 2 || y < 2 || x >= image.width() - 2 || y >= image.height() - 2;
            const QColor seen = image.pixelColor(x, y);
            // The saturation floor keeps out greys, whose hue is reported as -1 and would pass for
            // a focus hue near 0. With a focus saturation of 240, a pixel needs at least 80.
            if (edge && qAbs(seen.hslHue() - focus.hslHue()) <= 20 &&
                seen.hslSaturation() >= focus.hslSaturation() / 3)
                ++count;
        }
    return count;
}

} // namespace

QStringList FocusNotShown(QWidget *window, const QStringList &tabOrder)
{
    QStringList unseen;
    for (const QString &name : tabOrder) {
        auto *control = window->findChild<QWidget *>(name);
        if (!control)
            return {QStringLiteral("no control ") + name};
        // Measured before Tab, so edge pixels that have the focus hue anyway are subtracted later.
        // The control must not have the focus yet.
        const int without = FocusFramePixels(control->grab().toImage());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *focus = QApplication::focusWidget();
        // Focus on a child counts, for controls built of several widgets. Any other result ends
        // the check, since later Tabs would be out of step with the names.
        if (focus != control && !control->isAncestorOf(focus))
            return {name + QStringLiteral(" does not get the focus")};
        // Most of the way round: at least as many pixels as the control is wide and high.
        const int with = FocusFramePixels(control->grab().toImage());
        // For a control of 100 by 24 pixels the gain must reach 124: a full one-pixel frame adds
        // 244 and passes, a one-pixel line along the bottom adds 100 and is reported.
        if (with - without < control->width() + control->height())
            unseen << QStringLiteral("%1 (%2 -> %3)").arg(name).arg(without).arg(with);
    }
    return unseen;
}

} // namespace Harness
