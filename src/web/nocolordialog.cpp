#include "web/nocolordialog.h"

#include <QChildEvent>
#include <QColorDialog>
#include <QWidget>

namespace {

void TurnDown(QColorDialog *dialog)
{
    dialog->setAttribute(Qt::WA_DontShowOnScreen);
    QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
}

} // namespace

void NoColorDialog::InstallOn(QWidget *view)
{
    view->installEventFilter(new NoColorDialog(view));
}

// The engine makes the dialog a child of the view and opens it at once: the view hears of it as
// it is polished, just before it would be shown; and every child of the view is watched as it
// shows, for a dialog polished before it was the view's.
bool NoColorDialog::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ChildAdded:
        static_cast<QChildEvent *>(event)->child()->installEventFilter(this);
        break;
    case QEvent::ChildPolished:
        if (auto *dialog = qobject_cast<QColorDialog *>(static_cast<QChildEvent *>(event)->child()))
            TurnDown(dialog);
        break;
    case QEvent::Show:
        if (auto *dialog = qobject_cast<QColorDialog *>(watched);
            dialog && !dialog->testAttribute(Qt::WA_DontShowOnScreen))
            TurnDown(dialog);
        break;
    default:
        break;
    }
    return false;
}
