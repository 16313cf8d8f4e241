#include "web/nocolordialog.h"

#include <QChildEvent>
#include <QColorDialog>
#include <QWidget>

void NoColorDialog::InstallOn(QWidget *view)
{
    view->installEventFilter(new NoColorDialog(view));
}

// The engine makes the dialog a child of the view, connects its answers and opens it. The view
// hears of it as it is polished, and keeps it off the screen; every child of the view is watched
// as it shows, and a colour dialog is turned down once it is open, so that the engine hears the
// answer.
bool NoColorDialog::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ChildAdded:
        static_cast<QChildEvent *>(event)->child()->installEventFilter(this);
        break;
    case QEvent::ChildPolished:
        if (auto *dialog = qobject_cast<QColorDialog *>(static_cast<QChildEvent *>(event)->child()))
            dialog->setAttribute(Qt::WA_DontShowOnScreen);
        break;
    case QEvent::Show:
        if (auto *dialog = qobject_cast<QColorDialog *>(watched)) {
            dialog->setAttribute(Qt::WA_DontShowOnScreen);
            QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
        }
        break;
    default:
        break;
    }
    return false;
}
