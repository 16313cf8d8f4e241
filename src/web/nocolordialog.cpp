#include "web/nocolordialog.h"

#include <QChildEvent>
#include <QColorDialog>
#include <QWidget>

void NoColorDialog::InstallOn(QWidget *view)
{
    view->installEventFilter(new NoColorDialog(view));
}

// The engine makes the dialog a child of the view and opens it at once; the view hears of it
// as it is polished, just before it would be shown.
bool NoColorDialog::eventFilter(QObject *, QEvent *event)
{
    if (event->type() != QEvent::ChildPolished)
        return false;
    if (auto *dialog = qobject_cast<QColorDialog *>(static_cast<QChildEvent *>(event)->child())) {
        dialog->setAttribute(Qt::WA_DontShowOnScreen);
        QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
    }
    return false;
}
