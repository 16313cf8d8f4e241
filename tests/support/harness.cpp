#include "harness.h"

#include "main/frmprincipale.h"
#include "toolkit/dirlist.h"
#include "toolkit/drivelist.h"
#include "toolkit/drives.h"
#include "toolkit/filelist.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QWebEngineView>

#include <memory>

namespace Harness {

WarningCatcher::WarningCatcher()
{
    qApp->installEventFilter(this);
}

WarningCatcher::~WarningCatcher()
{
    qApp->removeEventFilter(this);
}

QStringList WarningCatcher::texts() const
{
    QStringList list;
    for (const Box &box : boxes)
        list << box.text;
    return list;
}

bool WarningCatcher::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Show)
        return false;
    auto *box = qobject_cast<QMessageBox *>(watched);
    if (!box)
        return false;
    boxes.append({box->icon(), box->windowTitle(), box->text(), box->standardButtons()});
    // Queued: the click must land inside the box's own loop, after exec() has started it.
    QTimer::singleShot(0, box, [box] {
        QAbstractButton *ok = box->button(QMessageBox::Ok);
        if (ok)
            QTest::mouseClick(ok, Qt::LeftButton);
        else
            box->reject();
    });
    return false;
}

ModalStep::ModalStep(const QString &objectName, Step step, int timeoutMs)
    : m_name(objectName), m_step(std::move(step)),
      m_deadline(QDateTime::currentMSecsSinceEpoch() + timeoutMs)
{
    m_timer.setInterval(5);
    connect(&m_timer, &QTimer::timeout, this, &ModalStep::poll);
    m_timer.start();
}

void ModalStep::poll()
{
    QWidget *modal = QApplication::activeModalWidget();
    auto *dialog = qobject_cast<QDialog *>(modal);
    if (dialog && dialog->objectName() == m_name && dialog->isVisible()) {
        m_timer.stop();
        m_ran = true;
        m_step(dialog);
        return;
    }
    if (QDateTime::currentMSecsSinceEpoch() > m_deadline) {
        m_timer.stop();
        m_timedOut = true;
        CloseAllModals();
    }
}

void CloseAllModals()
{
    while (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
        dialog->reject();
}

bool ChooseMenu(FrmPrincipale &window, Qt::Key accessKey)
{
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window, 5000))
        return false;
    auto *menu = window.menuBar()->findChild<QMenu *>(QStringLiteral("mnufiles"));
    if (!menu)
        return false;
    QTest::keyClick(&window, Qt::Key_F, Qt::AltModifier);
    if (!QTest::qWaitFor([menu] { return menu->isVisible(); }, 5000))
        return false;
    QTest::keyClick(menu, accessKey);
    return true;
}

DialogControls::DialogControls(QDialog *dialog)
    : window(dialog), files(dialog->findChild<FileList *>(QStringLiteral("filfile"))),
      folders(dialog->findChild<DirList *>(QStringLiteral("dirdirectory"))),
      drives(dialog->findChild<DriveList *>(QStringLiteral("drvunita"))),
      name(dialog->findChild<QLineEdit *>(QStringLiteral("txtnomefile"))),
      types(dialog->findChild<QComboBox *>(QStringLiteral("cbotipofile"))),
      folderLabel(dialog->findChild<QLabel *>(QStringLiteral("lblnomedir"))),
      hint(dialog->findChild<QLabel *>(QStringLiteral("lblinforma"))),
      ok(dialog->findChild<QPushButton *>(QStringLiteral("cmdok"))),
      cancel(dialog->findChild<QPushButton *>(QStringLiteral("cmdannulla")))
{
}

bool DialogControls::complete() const
{
    return files && folders && drives && name && types && folderLabel && hint && ok && cancel;
}

bool DialogControls::agree() const
{
    return files->Path() == folders->Path() && folderLabel->text() == folders->Path() &&
           drives->Drive() ==
               Drives::RootOf(QDir::fromNativeSeparators(folders->Path()), Drives::Roots());
}

void DialogControls::pick(const QString &file) const
{
    ClickRow(files, RowOf(files, file));
}

int RowOf(QAbstractItemView *view, const QString &text)
{
    const QAbstractItemModel *model = view->model();
    for (int row = 0; row < model->rowCount(view->rootIndex()); ++row)
        if (model->index(row, 0, view->rootIndex()).data().toString() == text)
            return row;
    return -1;
}

static QPoint CentreOfRow(QAbstractItemView *view, int row)
{
    const QModelIndex index = view->model()->index(row, 0, view->rootIndex());
    view->scrollTo(index);
    return view->visualRect(index).center();
}

void ClickRow(QAbstractItemView *view, int row)
{
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, CentreOfRow(view, row));
}

void DoubleClickRow(QAbstractItemView *view, int row)
{
    const QPoint centre = CentreOfRow(view, row);
    // As the window system delivers it: a click, then a second press that arrives as a double
    // click, then its release.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
}

QString PageText(QWebEngineView *view, int timeoutMs)
{
    auto answer = std::make_shared<QString>();
    auto done = std::make_shared<bool>(false);
    view->page()->runJavaScript(QStringLiteral("document.body ? document.body.innerText : ''"),
                                [answer, done](const QVariant &value) {
                                    *answer = value.toString();
                                    *done = true;
                                });
    if (!QTest::qWaitFor([done] { return *done; }, timeoutMs))
        return QString();
    return *answer;
}

Fixture::Fixture()
{
    m_dir.setAutoRemove(true);
}

QString Fixture::file(const QString &name) const
{
    return m_dir.filePath(name);
}

QString Fixture::page(const QString &name, const QString &marker) const
{
    return write(name, "<html><body>" + marker.toUtf8() + "</body></html>");
}

QString Fixture::write(const QString &name, const QByteArray &content) const
{
    QFile out(file(name));
    if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        out.write(content);
    return out.fileName();
}

QString Fixture::folder(const QString &name) const
{
    QDir(path()).mkpath(name);
    return file(name);
}

CurrentFolder::CurrentFolder(const QString &path) : m_previous(QDir::currentPath())
{
    QDir::setCurrent(path);
}

CurrentFolder::~CurrentFolder()
{
    QDir::setCurrent(m_previous);
}

} // namespace Harness
