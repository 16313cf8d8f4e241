#pragma once

#include <QDialog>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

class DirList;
class DriveList;
class FileList;
class FrmPrincipale;
class QAbstractItemView;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWebEngineView;

// Helpers that drive the program's windows through real events, from inside their modal loops.
namespace Harness {

// Every message box shown while it lives is recorded and closed with its OK button from inside
// the box's own loop, so code that shows one returns.
class WarningCatcher : public QObject
{
public:
    struct Box
    {
        QMessageBox::Icon icon;
        QString title;
        QString text;
        QMessageBox::StandardButtons buttons;
    };

    WarningCatcher();
    ~WarningCatcher() override;

    QList<Box> boxes;
    QStringList texts() const;
    void clear() { boxes.clear(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// Runs a step inside the modal loop of the modal window named `objectName` once it is the
// active modal widget. If it does not come within the time, every modal window is rejected so
// that no loop is left waiting.
class ModalStep : public QObject
{
public:
    using Step = std::function<void(QDialog *)>;
    ModalStep(const QString &objectName, Step step, int timeoutMs = 15000);

    bool ran() const { return m_ran; }
    bool timedOut() const { return m_timedOut; }

private:
    void poll();

    QString m_name;
    Step m_step;
    QTimer m_timer;
    qint64 m_deadline;
    bool m_ran = false;
    bool m_timedOut = false;
};

// Rejects every visible modal dialog, innermost first.
void CloseAllModals();

// Opens "&Files" with Alt+F and picks the item with its access key, as a user does. Returns
// when the command has ended; false if the menu did not open.
bool ChooseMenu(FrmPrincipale &window, Qt::Key accessKey);

// The file dialog's controls, found by their names.
struct DialogControls
{
    explicit DialogControls(QDialog *dialog);
    bool complete() const;
    // The lists agree: one folder, shown by all three and by the label.
    bool agree() const;
    void pick(const QString &file) const;

    QDialog *window;
    FileList *files;
    DirList *folders;
    DriveList *drives;
    QLineEdit *name;
    QComboBox *types;
    QLabel *folderLabel;
    QLabel *hint;
    QPushButton *ok;
    QPushButton *cancel;
};

int RowOf(QAbstractItemView *view, const QString &text);
void ClickRow(QAbstractItemView *view, int row);
void DoubleClickRow(QAbstractItemView *view, int row);

// The page's text (document.body.innerText), or a null string if the script did not answer.
QString PageText(QWebEngineView *view, int timeoutMs = 10000);

// A folder of pages: each page's body is its own marker text.
class Fixture
{
public:
    Fixture();
    QString path() const { return m_dir.path(); }
    QString file(const QString &name) const;
    QString page(const QString &name, const QString &marker) const;
    QString write(const QString &name, const QByteArray &content) const;
    QString folder(const QString &name) const;

private:
    QTemporaryDir m_dir;
};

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
