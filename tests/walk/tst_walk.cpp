// A random walk of user actions over the main window, the file dialog and the information
// window, each step checked against WalkModel. LINDAVO_WALK_SEED and LINDAVO_WALK_STEPS replay
// or lengthen a walk; a failure prints both and the steps taken.
#include "harness.h"
#include "main/frmprincipale.h"
#include "testmain.h"
#include "toolkit/dirlist.h"
#include "toolkit/drivelist.h"
#include "toolkit/drives.h"
#include "toolkit/filelist.h"
#include "walkmodel.h"
#include "web/browserview.h"
#include "web/localscheme.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QWindow>

#include <QEventLoop>

#include <functional>
#include <random>

using namespace Harness;

namespace {

constexpr int DefaultSteps = 5000;
constexpr int SettleMs = 20000;  // the longest a step may take to come to rest
constexpr int LoggedSteps = 300; // the steps a failure prints; the log file holds them all

// A seed of 0 is accepted, since `ok` and not the value tells whether the text was a number.
// Without a usable one the clock gives the seed, cut to its low 31 bits.
quint32 SeedFromEnvironment()
{
    bool ok = false;
    const quint32 seed = qEnvironmentVariable("LINDAVO_WALK_SEED").toUInt(&ok);
    return ok ? seed : quint32(QDateTime::currentMSecsSinceEpoch() & 0x7fffffff);
}

// Zero, a negative number and text that is not a number all fall back to the default.
int StepsFromEnvironment()
{
    bool ok = false;
    const int steps = qEnvironmentVariableIntValue("LINDAVO_WALK_STEPS", &ok);
    return ok && steps > 0 ? steps : DefaultSteps;
}

// Climbs to the nearest ancestor that has a name. An unnamed QLineEdit inside cbotipofile reads
// "QLineEdit in cbotipofile".
QString NameOf(const QWidget *widget)
{
    if (!widget)
        return QStringLiteral("nothing");
    return widget->objectName().isEmpty()
               ? QString::fromLatin1(widget->metaObject()->className()) + QLatin1String(" in ") +
                     NameOf(widget->parentWidget())
               : widget->objectName();
}

// Gives null for a null window, and also when the name exists on a widget of another type.
template <typename T> T *Control(QWidget *window, const char *name)
{
    return window ? window->findChild<T *>(QLatin1String(name)) : nullptr;
}

} // namespace

// Drives the walk one step per tick, from whatever modal loop is innermost. A step that has not
// come to rest is looked at again when something it waits for happens: a window shown or
// hidden, a page loaded, a command returned; or at its deadline.
class Walk : public QObject
{
public:
    Walk(FrmPrincipale &window, const QString &root, quint32 seed, int steps);
    ~Walk() override;

    bool finished() const { return m_finished; }
    // Called from inside Fail or Finish. It can be set after construction, because the first tick
    // is only queued there and needs a running event loop.
    std::function<void()> onFinished;
    // Empty as long as nothing has gone wrong.
    QString failure() const { return m_failure; }
    QStringList log() const { return m_log; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Tick();
    void ScheduleTick();
    void TakeDrivesOfTheDialog(QDialog *dialog);
    bool Settled() const;
    // Returns the differences between the windows and the model, or an empty string when there are
    // none.
    QString Check() const;
    QString CheckDialog(QDialog *dialog) const;
    void Fail(const QString &why);
    void Step();
    void Finish();
    // `count` must be at least 1. Every draw moves the one generator on, so adding, dropping or
    // reordering draws changes the walk that a given seed replays.
    int Pick(int count) { return int(std::uniform_int_distribution<int>(0, count - 1)(m_random)); }
    // The list must not be empty.
    template <typename T> const T &PickFrom(const QList<T> &list)
    {
        return list.at(Pick(int(list.size())));
    }
    void Note(const QString &what);

    void MainStep();
    void DialogStep(QDialog *dialog);
    void InfoStep(QDialog *info);
    void RunMenu(Qt::Key accessKey);
    void PickInPopup(QComboBox *box, int index);
    void Hover(QDialog *dialog);
    void TypeName(QDialog *dialog);
    bool Inside(const QString &folder) const;
    bool Allowed(const QString &folder) const;

    // Held by reference, so the window has to outlive the walk.
    FrmPrincipale &m_window;
    // Has no slash at its end, since Inside and Allowed add one when they compare.
    QString m_root;
    // What the windows should look like. A step updates it before it acts, because the action may
    // open a window whose loop runs further ticks before the action returns, and those compare
    // with the model.
    WalkModel m_model;
    std::mt19937 m_random;
    int m_steps;
    int m_step = 0;
    QStringList m_log;
    // Holds the warnings of the current step only; Tick empties it together with the model's list
    // before the next one.
    WarningCatcher m_warnings;
    // Never emptied, so that its count can be compared with the model's running total of
    // navigations.
    QSignalSpy m_loads;
    // Set while a tick is at work, so that a tick arriving from a nested loop does not start a
    // second step in the middle of the first. RunMenu lifts it on purpose.
    bool m_busy = false;
    bool m_tickPending = false;
    int m_commands = 0; // menu commands not yet returned
    qint64 m_settleDeadline = 0;
    // Wakes the walk for the deadline when nothing else does. It runs one millisecond longer than
    // the allowance, so that the time is past when Tick compares it.
    QTimer m_settleTimer;
    QStringList m_drivesBefore; // read just before "&Apri": the dialog reads them after
    // True from the menu command until the dialog's drives have been taken into the model, once
    // for each opening.
    bool m_dialogJustOpened = false;
    bool m_finished = false;
    QString m_failure;
    QString m_agreement; // the information window's text as its first opening showed it
    // Limits the checks of the text and its scroll position to the state in which the window
    // opens, since later steps type in it and scroll it.
    bool m_infoJustOpened = false;
};

Walk::Walk(FrmPrincipale &window, const QString &root, quint32 seed, int steps)
    : m_window(window), m_root(root), m_model(Drives::Roots()), m_random(seed), m_steps(steps),
      m_loads(window.WB1(), &QWebEngineView::loadFinished)
{
    // Filters the events of the whole application, because the dialogs do not exist yet and are
    // made anew for each opening.
    qApp->installEventFilter(this);
    // The spy was connected earlier, in the initializer list, so it has already counted a load
    // when this connection asks for a tick.
    connect(window.WB1(), &QWebEngineView::loadFinished, this, &Walk::ScheduleTick);
    m_settleTimer.setSingleShot(true);
    connect(&m_settleTimer, &QTimer::timeout, this, &Walk::ScheduleTick);
    m_settleDeadline = QDateTime::currentMSecsSinceEpoch() + SettleMs;
    m_settleTimer.start(SettleMs + 1);
    // Only queued, so no step is taken before the caller's event loop runs.
    ScheduleTick();
}

Walk::~Walk()
{
    qApp->removeEventFilter(this);
}

bool Walk::eventFilter(QObject *watched, QEvent *event)
{
    // Child widgets are shown and hidden all the time and are passed over; the test for a widget
    // type has to come before the cast.
    if ((event->type() == QEvent::Show || event->type() == QEvent::Hide) &&
        watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow())
        ScheduleTick();
    // The walk only watches: the event goes on to its receiver.
    return false;
}

// LINDAVO_WALK_TRACE=1 prints each step as it is taken.
void Walk::Note(const QString &what)
{
    // The number is that of the step being taken, so a log line and a failure message with the
    // same number belong together.
    m_log << QStringLiteral("%1 %2").arg(m_step).arg(what);
    static const bool trace = qEnvironmentVariableIsSet("LINDAVO_WALK_TRACE");
    if (trace)
        qInfo("  %s", qPrintable(m_log.last()));
}

// A new timer for every tick: a timer does not fire again while its own handler runs, and a
// step that opens a window stays inside its handler until the window closes.
void Walk::ScheduleTick()
{
    // Several causes may ask for a tick in the same moment, such as a window hidden and a page
    // loaded; one pending tick serves them all.
    if (m_tickPending || m_finished)
        return;
    m_tickPending = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the tick runs. Cleared afterwards, it would block every request made
        // while a step sits inside a window it has opened, and the walk would stop there.
        m_tickPending = false;
        Tick();
    });
}

// One round: wait for rest, compare with the model, then take the next step. The comparison thus
// judges the step before, and the last step is judged before Finish begins.
void Walk::Tick()
{
    if (m_finished || m_busy)
        return; // a busy step asks for the next tick when it ends
    m_busy = true;
    // Not at rest yet: no new tick is asked for, since polling would keep the loop busy. The event
    // filter, a page load, the end of a command or the timer brings the next one.
    if (!Settled()) {
        if (QDateTime::currentMSecsSinceEpoch() > m_settleDeadline)
            Fail(QStringLiteral("the step did not come to rest: ") + Check());
        m_busy = false;
        return;
    }
    // Has to come before Check, which compares the drive entries with those the model takes over
    // here.
    if (m_dialogJustOpened && m_model.m_window == WalkModel::Window::Dialog)
        TakeDrivesOfTheDialog(qobject_cast<QDialog *>(QApplication::activeModalWidget()));
    const QString mismatch = Check();
    if (!mismatch.isEmpty()) {
        Fail(mismatch);
        m_busy = false;
        return;
    }
    // Both lists are emptied together, after they were found equal, so the next comparison covers
    // one step only.
    m_warnings.Clear();
    m_model.m_warnings.clear();
    // The new deadline is set before the step is taken, because the step may stay inside a
    // window's loop while nested ticks already measure against it.
    m_settleDeadline = QDateTime::currentMSecsSinceEpoch() + SettleMs;
    m_settleTimer.start(SettleMs + 1);
    if (m_step >= m_steps)
        Finish();
    else
        Step();
    // After a menu command this runs only when its window has closed again and the nested ticks
    // are over. The tick asked for next then finds the main window in charge.
    m_busy = false;
    ScheduleTick();
}

// At rest: the windows open are the ones the model expects, every menu command has returned
// when the main window is in charge, every warning expected has been shown and every page
// expected has loaded.
bool Walk::Settled() const
{
    QWidget *modal = QApplication::activeModalWidget();
    switch (m_model.m_window) {
    case WalkModel::Window::Main:
        // A window can be gone while the command that opened it is still on its way back. Another
        // menu command started then would be nested inside the old one.
        if (modal || m_commands > 0)
            return false;
        break;
    case WalkModel::Window::Dialog:
        // Compared by object name, so another modal window on top, a message box for instance,
        // counts as not yet at rest.
        if (!modal || modal->objectName() != QLatin1String("frmfiles"))
            return false;
        break;
    case WalkModel::Window::Info:
        if (!modal || modal->objectName() != QLatin1String("FrmInfo"))
            return false;
        break;
    }
    // At least as many, not exactly as many: a warning or a load too many must not make the walk
    // wait for its deadline, but reach Check, which reports it.
    return m_warnings.m_boxes.size() >= m_model.m_warnings.size() &&
           m_loads.count() >= m_model.m_navigations;
}

// The dialog read the drives between the two readings around its opening: a volume mounted or
// unmounted meanwhile may show in it or not, and the model follows the reading it matches.
void Walk::TakeDrivesOfTheDialog(QDialog *dialog)
{
    // Cleared first, so that this happens once for each opening. If a control is missing, nothing
    // is taken over here and CheckDialog reports it right after.
    m_dialogJustOpened = false;
    const DialogControls controls(dialog);
    if (controls.Complete())
        m_model.DrivesRead(m_drivesBefore, Drives::Roots(), Items(controls.m_drives));
}

QString Walk::Check() const
{
    QStringList wrong;
    // Collects every difference instead of stopping at the first, since several together often
    // show which part went wrong.
    const auto expect = [&wrong](const char *what, const auto &actual, const auto &expected) {
        if (actual != expected)
            wrong << QStringLiteral("%1: got %2, want %3")
                         .arg(QLatin1String(what), QDebug::toString(actual),
                              QDebug::toString(expected));
    };
    expect("Com", m_window.Com, m_model.Com);
    expect("NomeFile", m_window.NomeFile, m_model.NomeFile);
    // Texts and order must both agree, and a step for which the model expects no warning must show
    // none.
    expect("warnings", m_warnings.Texts(), m_model.m_warnings);
    for (const WarningCatcher::Box &box : m_warnings.m_boxes) {
        expect("warning icon", int(box.m_icon), int(QMessageBox::Warning));
        expect("warning title", box.m_title, QStringLiteral("Errore"));
    }
    expect("navigations", int(m_loads.count()), m_model.m_navigations);
    // Before the first navigation there is no page to compare; afterwards only the last one
    // counts.
    if (m_model.m_navigations > 0 && !m_loads.isEmpty()) {
        expect("page", LocalScheme::FileName(m_window.WB1()->url()), m_model.m_lastNavigation);
        // The argument of loadFinished tells whether the page loaded without an error.
        expect("page loaded", m_loads.last().at(0).toBool(), true);
    }
    QWidget *modal = QApplication::activeModalWidget();
    // With the main window in charge no modal window may be open, and both names are empty.
    expect("open window", modal ? modal->objectName() : QString(),
           m_model.m_window == WalkModel::Window::Dialog ? QStringLiteral("frmfiles")
           : m_model.m_window == WalkModel::Window::Info ? QStringLiteral("FrmInfo")
                                                         : QString());
    if (m_model.m_window == WalkModel::Window::Dialog && modal)
        wrong << CheckDialog(qobject_cast<QDialog *>(modal));
    if (m_model.m_window == WalkModel::Window::Info && modal && m_infoJustOpened) {
        auto *text = Control<QPlainTextEdit>(modal, "TxtAbout");
        if (!text)
            wrong << QStringLiteral("no TxtAbout");
        else {
            // InfoStep fills m_agreement in the first opening, after this check has passed over
            // it.
            if (!m_agreement.isEmpty()) // the first opening sets what every other one shows
                expect("agreement", text->toPlainText(), m_agreement);
            // A window opened after one that was scrolled to its end must start at the top again.
            expect("agreement scrolled", text->verticalScrollBar()->value(), 0);
        }
    }
    // CheckDialog adds an empty string when all is well. It has to go, because Tick takes an empty
    // result as agreement and a lone separator would look like a failure.
    wrong.removeAll(QString());
    return wrong.join(QStringLiteral("; "));
}

// The same kind of comparison for the controls of the file dialog; an empty string means that they
// agree.
QString Walk::CheckDialog(QDialog *dialog) const
{
    const DialogControls controls(dialog);
    if (!controls.Complete())
        return QStringLiteral("a control of the dialog is missing");
    QStringList wrong;
    const auto expect = [&wrong](const char *what, const auto &actual, const auto &expected) {
        if (actual != expected)
            wrong << QStringLiteral("%1: got %2, want %3")
                         .arg(QLatin1String(what), QDebug::toString(actual),
                              QDebug::toString(expected));
    };
    // The folder list, the file list and the label must all show this one path, so a change that
    // reaches only some of them is caught.
    const QString path = QDir::toNativeSeparators(m_model.PathText());
    expect("folder list path", controls.m_folders->Path(), path);
    expect("file list path", controls.m_files->Path(), path);
    expect("folder label", controls.m_folderLabel->text(), path);
    expect("drive", controls.m_drives->Drive(), QDir::toNativeSeparators(m_model.m_drive));
    expect("drive entries", Items(controls.m_drives), m_model.m_drives);
    // The contents of folders outside the walk's own (such as /tmp) change under it.
    if (m_model.m_path == QLatin1String("/") || Inside(m_model.m_path)) {
        expect("folder rows", Rows(controls.m_folders), m_model.FolderRows());
        expect("file rows", Rows(controls.m_files), m_model.Files());
    }
    expect("file pattern", controls.m_files->Pattern(), m_model.Pattern());
    expect("selected file", controls.m_files->FileName(), m_model.m_selected);
    expect("name box", controls.m_name->text(), m_model.m_nameBox);
    expect("hint", controls.m_hint->text(), m_model.m_hint);
    expect("type entries", Items(controls.m_types), WalkModel::TypeEntries);
    // Index and text are compared separately, because the type list can be typed in and its text
    // then need not be that of the entry at the index.
    expect("type index", controls.m_types->currentIndex(), m_model.m_typeIndex);
    expect("type text", controls.m_types->currentText(), m_model.m_typeText);
    return wrong.join(QStringLiteral("; "));
}

// m_finished is set before the windows are closed. Closing them hides windows and lets waiting
// commands return, and each of these would otherwise ask for another tick and another step.
void Walk::Fail(const QString &why)
{
    m_failure = QStringLiteral("step %1: %2").arg(m_step).arg(why);
    m_finished = true;
    CloseAllModals();
    if (onFinished)
        onFinished();
}

// Tick comes here only after Settled and Check, so the modal window found is the one the model
// names.
void Walk::Step()
{
    ++m_step;
    QWidget *modal = QApplication::activeModalWidget();
    switch (m_model.m_window) {
    case WalkModel::Window::Main:
        MainStep();
        break;
    case WalkModel::Window::Dialog:
        DialogStep(qobject_cast<QDialog *>(modal));
        break;
    case WalkModel::Window::Info:
        InfoStep(qobject_cast<QDialog *>(modal));
        break;
    }
}

// The menu opens with Alt+F; its item's access key runs the command, which does not return
// while its window is open: the next ticks run inside that window's loop.
void Walk::RunMenu(Qt::Key accessKey)
{
    m_window.activateWindow();
    // The menu is looked up by name under the menu bar and tested together with the activation,
    // since the keys below need both.
    auto *menu = m_window.menuBar()->findChild<QMenu *>(QStringLiteral("mnufiles"));
    if (!WaitActive(&m_window, 5000) || !menu)
        return Fail(QStringLiteral("the main window is not active"));
    QTest::keyClick(&m_window, Qt::Key_F, Qt::AltModifier);
    if (!WaitFor([menu] { return menu->isVisible(); }, 5000))
        return Fail(QStringLiteral("Alt+F did not open the menu"));
    // These three lines must come before the key, which may not return until the window it opens
    // has closed. The command is counted, the lock is lifted and a tick is queued, so that the
    // walk can go on inside that window. Should the tick run before the window is up, Settled
    // sends it away and the window's Show event brings another.
    ++m_commands;
    m_busy = false;
    ScheduleTick();
    QTest::keyClick(menu, accessKey);
    // Reached when the command has returned; until then Settled holds back any step on the main
    // window.
    --m_commands;
}

void Walk::MainStep()
{
    // Of 14 equal chances 10 open the file dialog, 3 open the information window and 1 makes a
    // drive come or go.
    const int action = Pick(14);
    if (action < 10) {
        Note(QStringLiteral("main: Alt+F, A"));
        m_model.Apri();
        // Read at the last moment before the command; TakeDrivesOfTheDialog reads again once the
        // dialog is open.
        m_drivesBefore = Drives::Roots();
        m_dialogJustOpened = true;
        RunMenu(Qt::Key_A);
    } else if (action < 13) {
        Note(QStringLiteral("main: Alt+F, I"));
        m_model.Info();
        m_infoJustOpened = true;
        RunMenu(Qt::Key_I);
    } else {
        // A drive that comes and goes between openings.
        const QString on = m_root + QStringLiteral("/drvflip");
        const QString off = on + QStringLiteral(".off");
        // The folder is renamed rather than deleted, so its page is still there when it returns.
        // The root stays registered throughout; only its existence changes.
        const bool present = QFileInfo(on).isDir();
        Note(present ? QStringLiteral("main: drive drvflip removed")
                     : QStringLiteral("main: drive drvflip back"));
        QDir().rename(present ? on : off, present ? off : on);
    }
}

// The separator keeps a neighbour out: with /tmp/w as the root, /tmp/w/start is inside and /tmp/w2
// is not. The path is cleaned first, so a slash at the end or a ".." does not matter.
bool Walk::Inside(const QString &folder) const
{
    const QString clean = QDir::cleanPath(folder);
    return clean == m_root || clean.startsWith(m_root + QLatin1Char('/'));
}

// The walk's own folders and the way down to them.
bool Walk::Allowed(const QString &folder) const
{
    const QString clean = QDir::cleanPath(folder);
    // With /tmp/w as the root, /tmp becomes "/tmp/", which begins "/tmp/w/" and is allowed, while
    // "/usr/" does not. "/" already ends in its slash and gets no second one.
    const QString prefix = clean == QLatin1String("/") ? clean : clean + QLatin1Char('/');
    return Inside(clean) || (m_root + QLatin1Char('/')).startsWith(prefix);
}

void Walk::DialogStep(QDialog *dialog)
{
    const DialogControls controls(dialog);
    if (!controls.Complete())
        return Fail(QStringLiteral("a control of the dialog is missing"));
    // Outside the walk's folders the list itself says what a user sees there.
    const bool own = m_model.m_path == QLatin1String("/") || Inside(m_model.m_path);
    const QStringList shown = own ? m_model.Files() : Rows(controls.m_files);
    // The limits below add up, so the distance from one to the next is the share in a hundred: 14
    // for a click on a file, 4 for a double click, and so on. When no file is shown, the first
    // three branches are passed over and all values under 32 type a name.
    const int action = Pick(100);
    if (action < 14 && !shown.isEmpty()) {
        const QString file = PickFrom(shown);
        Note(QStringLiteral("dialog: click file %1").arg(QDebug::toString(file)));
        m_model.ClickFile(file);
        // The row is found by its name, so the model and the click mean the same file.
        ClickRow(controls.m_files, file);
    } else if (action < 18 && !shown.isEmpty()) {
        const QString file = PickFrom(shown);
        Note(QStringLiteral("dialog: double click file %1").arg(QDebug::toString(file)));
        m_model.DoubleClickFile(file);
        DoubleClickRow(controls.m_files, file);
    } else if (action < 21 && !shown.isEmpty()) {
        const bool end = Pick(2) == 0;
        Note(end ? QStringLiteral("dialog: End in file list")
                 : QStringLiteral("dialog: Home in file list"));
        // The key moves the list's cursor row, to the first row when it has none; only a move
        // selects, and so picks.
        const int target =
            end && controls.m_files->currentIndex().isValid() ? int(shown.size()) - 1 : 0;
        if (controls.m_files->currentIndex().row() != target)
            m_model.PickFile(shown.at(target));
        QTest::keyClick(controls.m_files, end ? Qt::Key_End : Qt::Key_Home);
    } else if (action < 32) {
        TypeName(dialog);
    } else if (action < 39) {
        Note(QStringLiteral("dialog: click OK"));
        m_model.Confirm();
        QTest::mouseClick(controls.m_ok, Qt::LeftButton);
    } else if (action < 45) {
        QWidget *focus = dialog->focusWidget();
        Note(QStringLiteral("dialog: Enter on %1").arg(NameOf(focus)));
        // Enter presses the button that has the focus, so on "Annulla" it cancels; from any other
        // control it confirms.
        if (focus == controls.m_cancel)
            m_model.Cancel();
        else
            m_model.Confirm();
        QTest::keyClick(focus ? focus : dialog, Qt::Key_Return);
    } else if (action < 48) {
        Note(QStringLiteral("dialog: click Annulla"));
        m_model.Cancel();
        QTest::mouseClick(controls.m_cancel, Qt::LeftButton);
    } else if (action < 51) {
        QWidget *focus = dialog->focusWidget();
        Note(QStringLiteral("dialog: Esc on %1").arg(NameOf(focus)));
        // Esc cancels wherever the focus is.
        m_model.Cancel();
        QTest::keyClick(focus ? focus : dialog, Qt::Key_Escape);
    } else if (action < 56) {
        QWidget *focus = dialog->focusWidget();
        Note(QStringLiteral("dialog: Tab from %1").arg(NameOf(focus)));
        // Nothing the model holds changes with the focus, but the Enter, Esc and Tab of later
        // steps start from where it lands.
        QTest::keyClick(focus ? focus : dialog, Qt::Key_Tab);
    } else if (action < 66) {
        const QStringList paths = m_model.FolderRowPaths();
        QList<int> rows;
        // Only rows that keep the walk in its own folders, or on the way down to them, may be
        // opened; the others are left out before the draw.
        for (int row = 0; row < paths.size(); ++row)
            if (Allowed(paths.at(row)))
                rows << row;
        if (rows.isEmpty())
            return Note(QStringLiteral("dialog: no folder to open"));
        const QString folder = paths.at(PickFrom(rows));
        // Four times in five the folder is opened. Otherwise it is clicked once, which must change
        // nothing, and so the model is not told.
        const bool open = Pick(5) != 0;
        Note(QStringLiteral("dialog: %1 folder %2")
                 .arg(open ? QStringLiteral("double click") : QStringLiteral("click"))
                 .arg(QDebug::toString(folder)));
        // Found by the folder it opens: a shared folder such as /tmp changes under the walk.
        int row = 0;
        while (row < controls.m_folders->model()->rowCount() &&
               controls.m_folders->RowPath(row) != folder)
            ++row;
        if (row == controls.m_folders->model()->rowCount())
            return Fail(QStringLiteral("no row opens %1").arg(folder));
        if (open) {
            m_model.OpenFolder(folder);
            DoubleClickRow(controls.m_folders, row);
        } else {
            ClickRow(controls.m_folders, row);
        }
    } else if (action < 72) {
        QList<int> rows;
        // Volumes that happen to be mounted on the machine are in the list too but are never
        // picked, because their contents are unknown to the walk.
        for (int i = 0; i < m_model.m_drives.size(); ++i)
            if (m_model.m_drives.at(i) == QLatin1String("/") ||
                m_model.m_drives.at(i).startsWith(m_root))
                rows << i;
        const int index = PickFrom(rows);
        Note(QStringLiteral("dialog: pick drive %1").arg(m_model.m_drives.at(index)));
        m_model.PickDrive(m_model.m_drives.at(index));
        PickInPopup(controls.m_drives, index);
    } else if (action < 77) {
        const int index = Pick(2);
        Note(QStringLiteral("dialog: pick type %1").arg(index));
        m_model.PickType(index);
        PickInPopup(controls.m_types, index);
    } else if (action < 79) {
        const bool down = Pick(2) == 0;
        Note(down ? QStringLiteral("dialog: Down in type list")
                  : QStringLiteral("dialog: Up in type list"));
        // The list has two entries, and the arrow keys stop at its ends: Up at index 0 stays at 0.
        // Picking is then not reported to the model, since the index does not move.
        const int index = qBound(0, m_model.m_typeIndex + (down ? 1 : -1), 1);
        if (index != m_model.m_typeIndex)
            m_model.PickType(index);
        QTest::keyClick(controls.m_types, down ? Qt::Key_Down : Qt::Key_Up);
    } else if (action < 83) {
        static const QStringList typed = {
            QStringLiteral("zz"), QStringLiteral("*.txt"), QStringLiteral("(*.txt)"),
            QStringLiteral("File Internet (*.html)"), QStringLiteral("file internet (*.htm)")};
        const QString text = PickFrom(typed);
        Note(QStringLiteral("dialog: type %1 in type list").arg(QDebug::toString(text)));
        m_model.TypeInTypeList(text);
        QLineEdit *edit = controls.m_types->lineEdit();
        // The click puts the focus in the edit line, and Ctrl+A selects its text, so the keys that
        // follow replace it.
        QTest::mouseClick(edit, Qt::LeftButton);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, text);
    } else {
        Hover(dialog);
    }
}

void Walk::TypeName(QDialog *dialog)
{
    auto *name = Control<QLineEdit>(dialog, "txtnomefile");
    const QStringList shown = m_model.Files();
    // A mixture on purpose: names that exist, one that differs from a file only in case, one that
    // is missing, an empty file, a folder, blanks alone, paths down, up and absolute, and no text
    // at all. Some name files outside the folder now shown.
    QStringList vocabulary = {QStringLiteral("a.htm"),
                              QStringLiteral("A.htm"),
                              QStringLiteral("b.html"),
                              QStringLiteral("e.htm"),
                              QStringLiteral("nope.htm"),
                              QStringLiteral("sub1/f.htm"),
                              QStringLiteral("   "),
                              QStringLiteral("x y.htm"),
                              QStringLiteral("sub1"),
                              QStringLiteral("../start/a.htm"),
                              m_root + QStringLiteral("/drvok/i.htm"),
                              m_root + QStringLiteral("/start/C.HTM"),
                              QString()};
    // Adds a name that the list really shows at the moment, if there is one.
    if (!shown.isEmpty())
        vocabulary << PickFrom(shown);
    const QString text = PickFrom(vocabulary);
    // An empty text is never appended, as that would do nothing; the generator is then not drawn
    // from at all.
    const bool append = !text.isEmpty() && Pick(6) == 0;
    Note(QStringLiteral("dialog: %1 %2 in name box")
             .arg(append ? QStringLiteral("append") : QStringLiteral("type"))
             .arg(QDebug::toString(text)));
    m_model.SetNameBox(append ? m_model.m_nameBox + text : text);
    QTest::mouseClick(name, Qt::LeftButton);
    if (append) {
        // The click may have set the cursor in the middle of the text, so End moves it behind the
        // last character.
        QTest::keyClick(name, Qt::Key_End);
    } else {
        // Backspace is needed for the empty text: keyClicks then sends no key that could replace
        // the selection.
        QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(name, Qt::Key_Backspace);
    }
    QTest::keyClicks(name, text);
}

// Opens the list with a click and clicks the entry, as a user picks one.
void Walk::PickInPopup(QComboBox *box, int index)
{
    if (!PickFromList(box, index))
        return Fail(QStringLiteral("the list of %1 did not open").arg(box->objectName()));
    // Makes sure the list is closed before the dialog is activated again; an open popup would take
    // the mouse and the keys of the next step.
    if (box->view()->isVisible())
        box->hidePopup();
    // The window system gives the activation back to the dialog once the list closes.
    QWidget *window = box->window();
    window->activateWindow();
    if (!WaitActive(window, 5000))
        Fail(QStringLiteral("the dialog did not come back after the list of %1")
                 .arg(box->objectName()));
}

// Moves the pointer over one surface of the dialog, through the dialog's window as the
// window system delivers it.
void Walk::Hover(QDialog *dialog)
{
    static const QStringList surfaces = {
        QStringLiteral("cmdannulla"),   QStringLiteral("cmdok"),
        QStringLiteral("dirdirectory"), QStringLiteral("filfile"),
        QStringLiteral("lblnomedir"),   QStringLiteral("txtnomefile"),
        QStringLiteral("frmfiles"),     QStringLiteral("lblunita"),
        QStringLiteral("lbldirectory"), QStringLiteral("lbltipofile"),
        QStringLiteral("lblnomefile"),  QStringLiteral("drvunita"),
        QStringLiteral("cbotipofile"),  QStringLiteral("lblinforma")};
    // One name is drawn from captions, buttons, lists and the window itself, so the pointer also
    // crosses surfaces that are not meant to be used.
    const QString surface = PickFrom(surfaces);
    QPoint point(2, 2); // the window's background, left of the first caption
    if (surface != QLatin1String("frmfiles")) {
        auto *control = dialog->findChild<QWidget *>(surface);
        if (!control)
            return Fail(QStringLiteral("no control %1").arg(surface));
        // Over a list, a point among its rows: its scroll bars raise no move of their own.
        if (auto *list = qobject_cast<QAbstractItemView *>(control))
            control = list->viewport();
        // Stays one pixel inside the edges: a width of 10 gives x from 1 to 8. qMax keeps the
        // count for Pick at 1 or more when a control is very small.
        const QRect area = control->rect();
        point = control->mapTo(dialog, QPoint(area.left() + 1 + Pick(qMax(1, area.width() - 2)),
                                              area.top() + 1 + Pick(qMax(1, area.height() - 2))));
    }
    Note(QStringLiteral("dialog: pointer over %1 at %2,%3")
             .arg(surface)
             .arg(point.x())
             .arg(point.y()));
    // The model needs the place on the screen as well as the surface, because moving to the point
    // where the pointer already is raises no event; stillPointer checks that case.
    m_model.PointerTo(surface, dialog->mapToGlobal(point));
    QTest::mouseMove(dialog->windowHandle(), point);
}

void Walk::InfoStep(QDialog *info)
{
    auto *text = Control<QPlainTextEdit>(info, "TxtAbout");
    auto *esci = Control<QPushButton>(info, "CommandEsci");
    if (!text || !esci)
        return Fail(QStringLiteral("a control of the information window is missing"));
    // The text of the first opening becomes the standard for all later ones.
    if (m_agreement.isEmpty())
        m_agreement = text->toPlainText();
    // From the first step on, the scroll position is the user's and is no longer compared.
    m_infoJustOpened = false;
    info->activateWindow();
    // An access key such as Alt+E works only in the active window.
    if (!WaitActive(info, 5000))
        return Fail(QStringLiteral("the information window is not active"));
    const int action = Pick(10);
    if (action < 4) {
        Note(QStringLiteral("info: click Esci"));
        m_model.CloseInfo();
        QTest::mouseClick(esci, Qt::LeftButton);
    } else if (action < 5) {
        Note(QStringLiteral("info: Alt+E"));
        m_model.CloseInfo();
        QTest::keyClick(text, Qt::Key_E, Qt::AltModifier);
    } else if (action < 7) {
        // Neither key may close this window. The model is not told, so if one did, the walk would
        // wait for the window in vain and fail.
        const bool enter = Pick(2) == 0;
        Note(enter ? QStringLiteral("info: Enter") : QStringLiteral("info: Esc"));
        QTest::keyClick(text, enter ? Qt::Key_Return : Qt::Key_Escape);
    } else if (action < 9) {
        Note(QStringLiteral("info: type in the agreement"));
        QTest::keyClicks(text, QStringLiteral("ciao"));
    } else {
        // Scrolls to the end, which gives the next opening something to have reset.
        Note(QStringLiteral("info: Ctrl+End"));
        QTest::keyClick(text, Qt::Key_End, Qt::ControlModifier);
    }
}

// The last step: close what is open, then "&Esci" closes the main window.
void Walk::Finish()
{
    // Runs once for each window still open: it closes the window and returns, and the next tick
    // checks the result and comes here again, as m_step has already reached its limit.
    if (m_model.m_window == WalkModel::Window::Dialog) {
        ++m_step;
        Note(QStringLiteral("dialog: click Annulla (end of walk)"));
        m_model.Cancel();
        QTest::mouseClick(Control<QPushButton>(QApplication::activeModalWidget(), "cmdannulla"),
                          Qt::LeftButton);
        return;
    }
    if (m_model.m_window == WalkModel::Window::Info) {
        ++m_step;
        Note(QStringLiteral("info: click Esci (end of walk)"));
        m_model.CloseInfo();
        QTest::mouseClick(Control<QPushButton>(QApplication::activeModalWidget(), "CommandEsci"),
                          Qt::LeftButton);
        return;
    }
    Note(QStringLiteral("main: Alt+F, E"));
    RunMenu(Qt::Key_E);
    // If RunMenu has failed, m_finished is already set and its message is kept.
    if (!m_finished && m_window.isVisible())
        Fail(QStringLiteral("\"&Esci\" left the main window open"));
    m_finished = true;
    // May be the second call, after one from Fail, so the function has to bear being called twice.
    if (onFinished)
        onFinished();
}

class TstWalk : public QObject
{
    Q_OBJECT

private slots:
    void random_walk();
    void stillPointer();
};

void TstWalk::random_walk()
{
    const quint32 seed = SeedFromEnvironment();
    const int steps = StepsFromEnvironment();
    qInfo("walk: LINDAVO_WALK_SEED=%u LINDAVO_WALK_STEPS=%d", seed, steps);
    const QString logFile = QDir::current().absoluteFilePath(
        QStringLiteral("random_walk-%1.log").arg(seed)); // where the test started

    Fixture fixture;
    // The canonical path has no symbolic links in it. The walk compares paths as text, so its root
    // must be spelled the way a resolved path is.
    const QString root = QDir(fixture.Path()).canonicalPath();
    QDir().mkpath(root + QStringLiteral("/start/sub1/deeper"));
    QDir().mkpath(root + QStringLiteral("/start/sub 2"));
    QDir().mkpath(root + QStringLiteral("/drvok/inner"));
    QDir().mkpath(root + QStringLiteral("/drvflip"));
    // Gives each page its own base name in capitals, "H" for start/sub1/deeper/h.htm, as its
    // second argument.
    const auto page = [&](const QString &name) {
        fixture.Page(name, QFileInfo(name).baseName().toUpper());
    };
    for (const char *name : {"start/a.htm", "start/b.html", "start/C.HTM", "start/x y.htm",
                             "start/sub1/f.htm", "start/sub1/g.html", "start/sub1/deeper/h.htm",
                             "drvok/i.htm", "drvok/inner/j.htm", "drvflip/k.html"})
        page(QString::fromLatin1(name));
    // An empty page and a text file: the first fits the .htm pattern but has no content, the
    // second does not fit it.
    fixture.Write(QStringLiteral("start/e.htm"), QByteArray());
    fixture.Write(QStringLiteral("start/note.txt"), "note");
    // The target is relative and is looked up from the folder of the link, so it means
    // start/a.htm.
    QFile::link(QStringLiteral("a.htm"), root + QStringLiteral("/start/link.htm"));

    Drives::AddRootForTesting(root + QStringLiteral("/drvok"));
    // This folder is never made: it is the drive that is listed but cannot be opened.
    Drives::AddRootForTesting(root + QStringLiteral("/drvbad"));
    Drives::AddRootForTesting(root + QStringLiteral("/drvflip"));
    CurrentFolder current(root + QStringLiteral("/start"));
    const bool quitOnClose = qApp->quitOnLastWindowClosed();
    qApp->setQuitOnLastWindowClosed(false); // "&Esci" is the walk's last step, not the test's

    {
        FrmPrincipale window;
        window.show();
        QVERIFY(WaitExposed(&window));
        // A plain event loop: a test wait sleeps between its rounds of events.
        QEventLoop loop;
        // A last resort in case the walk hangs where its own deadline cannot reach it. It allows
        // two seconds for each step and ten steps more: for 5000 steps 10,020,000 ms, or 2 hours
        // and 47 minutes.
        QTimer::singleShot((steps + 10) * 2000, &loop, &QEventLoop::quit);
        // Declared after the window and the loop, so it is destroyed before both; its callback
        // refers to the loop.
        Walk walk(window, root, seed, steps);
        walk.onFinished = [&loop] { loop.quit(); };
        loop.exec();
        const bool ended = walk.finished();
        const QString replay =
            QStringLiteral("replay with LINDAVO_WALK_SEED=%1 LINDAVO_WALK_STEPS=%2")
                .arg(seed)
                .arg(steps);
        // When the loop was ended by the timer above, the walk has no failure of its own to
        // report.
        QString why = !ended ? QStringLiteral("the walk did not end") : walk.failure();
        if (!why.isEmpty()) {
            why += QStringLiteral("; ") + replay + QStringLiteral("; every step in ") + logFile;
            const QStringList log = walk.log();
            QFile out(logFile);
            if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
                out.write(
                    (replay + QLatin1Char('\n') + log.join(QLatin1Char('\n')) + QLatin1Char('\n'))
                        .toUtf8());
            // One message: Qt Test stops printing after its 2000th.
            qInfo("walk failed; %s; the last %d steps:\n%s", qPrintable(replay), LoggedSteps,
                  qPrintable(
                      log.mid(qMax(0, int(log.size()) - LoggedSteps)).join(QLatin1Char('\n'))));
        }
        // A walk cut off by the timer may leave a dialog open, and its loop must not outlive the
        // window.
        CloseAllModals();
        QVERIFY2(why.isEmpty(), qPrintable(why));
    }
    // Put back only after the block above has destroyed the window, so that closing it cannot end
    // the application.
    qApp->setQuitOnLastWindowClosed(quitOnClose);
    Drives::ClearRootsForTesting();
}

// Seed 8080, steps 78,796 to 78,817: the pointer was moved over "&OK" and left there; the dialog
// closed, a new one opened under the still pointer, and the walk moved the pointer to that same
// point again. No move comes, so the new dialog's hint stays empty until the pointer moves.
void TstWalk::stillPointer()
{
    Fixture fixture;
    CurrentFolder current(fixture.Path());
    WarningCatcher warnings; // each "&Annulla" shows [6]: no file was ever confirmed
    FrmPrincipale window;
    window.show();
    QVERIFY(WaitExposed(&window));
    WalkModel model(Drives::Roots());
    QStringList shown, modelled;
    // Opens the dialog once, moves the pointer to the middle of "&OK" plus each shift in turn,
    // notes the hint on the screen and the hint in the model, and cancels.
    const auto opening = [&](const QList<QPoint> &shifts) {
        model.Apri();
        // Set up before the menu is used, because ChooseMenu does not return while the dialog is
        // open; the function given here acts inside the dialog's loop.
        ModalStep step(QStringLiteral("frmfiles"), [&](QDialog *dialog) {
            const DialogControls controls(dialog);
            for (const QPoint &shift : shifts) {
                const QPoint point = controls.m_ok->geometry().center() + shift;
                // The model comes first, as in the walk, and gets the same screen point that the
                // real move goes to.
                model.PointerTo(QStringLiteral("cmdok"), dialog->mapToGlobal(point));
                QTest::mouseMove(dialog->windowHandle(), point);
                shown << controls.m_hint->text();
                modelled << model.m_hint;
            }
            model.Cancel();
            QTest::mouseClick(controls.m_cancel, Qt::LeftButton);
        });
        // A failed check returns from the lambda only, so the comparisons at the end still run.
        QVERIFY(ChooseMenu(window, Qt::Key_A));
        QVERIFY(step.Ran() && !step.TimedOut());
    };
    opening({QPoint(0, 0)});
    // The first point repeats the one where the pointer was left, and the second is one pixel to
    // the right, a real move.
    opening({QPoint(0, 0), QPoint(1, 0)});
    const QString ok = QStringLiteral("Conferma la Scelta");
    // One hint from the first opening and two from the second: shown, then empty for the move that
    // did not happen, then shown again.
    QCOMPARE(shown, QStringList({ok, QString(), ok}));
    QCOMPARE(modelled, shown);
}

LINDAVO_TEST_MAIN(TstWalk)
#include "tst_walk.moc"
