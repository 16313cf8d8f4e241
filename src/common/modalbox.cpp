/*
 * Runs a dialog's modal loop with a temporary event filter on it that undoes minimising, then
 * hands the keyboard back.
 */
#include "common/modalbox.h"

#include "toolkit/platform.h"

#include <QDialog>
#include <QEvent>
#include <QTimer>

namespace ModalBox {

namespace {

class StayShown : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *box = static_cast<QWidget *>(watched);
        // The zero timer delays the restore until this state change has been handled; a box
        // destroyed first cancels it.
        if (event->type() == QEvent::WindowStateChange && box->isMinimized())
            QTimer::singleShot(0, box, &QWidget::showNormal);
        return false;
    }
};

} // namespace

int Exec(QDialog &box, QWidget *under)
{
    StayShown stayShown;
    box.installEventFilter(&stayShown);
    const int result = box.exec();
    box.removeEventFilter(&stayShown);
    if (under)
        Platform::TakeFocus(under);
    return result;
}

} // namespace ModalBox
