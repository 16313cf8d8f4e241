#include "common/dialogframe.h"

#include "toolkit/platform.h"

#include <QApplication>
#include <QScreen>
#include <QScrollArea>
#include <QWidget>

namespace {

// The controls that take the keyboard by Tab, in the dialog's tab order.
QList<QWidget *> TabOrder(QWidget *dialog)
{
    QList<QWidget *> order;
    for (QWidget *widget = dialog->nextInFocusChain(); widget != dialog;
         widget = widget->nextInFocusChain())
        if (widget->focusPolicy() & Qt::TabFocus)
            order.append(widget);
    return order;
}

// Where the screen cannot hold the dialog at its size (a small screen, a large scale factor),
// the dialog takes the room there is and its controls stand, at their places, in an area that
// scrolls the control with the keyboard into sight. The tab order stays as it was.
void FitScreen(QWidget *dialog, int borders)
{
    const QScreen *screen = dialog->screen();
    const QSize room = (QSizeF(screen->availableGeometry().size()) -
                        QSizeF(borders, borders) / screen->devicePixelRatio())
                           .toSize();
    if (dialog->width() <= room.width() && dialog->height() <= room.height())
        return;
    const QList<QWidget *> order = TabOrder(dialog);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("areacontrolli"));
    content->setFixedSize(dialog->size());
    for (QWidget *control : dialog->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        const QRect place = control->geometry();
        const bool hidden = control->isHidden();
        control->setParent(content);
        control->setGeometry(place);
        control->setHidden(hidden);
    }
    auto *area = new QScrollArea(dialog);
    area->setObjectName(QStringLiteral("scorrimento"));
    area->setFrameShape(QFrame::NoFrame);
    area->setFocusPolicy(Qt::NoFocus);
    area->setWidget(content);
    dialog->setFixedSize(dialog->size().boundedTo(room));
    area->setGeometry(dialog->rect());
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
    QObject::connect(qApp, &QApplication::focusChanged, area,
                     [area, content](QWidget *, QWidget *now) {
                         if (now && content->isAncestorOf(now))
                             area->ensureWidgetVisible(now);
                     });
}

} // namespace

// Worked out in device pixels, where the border's width is given, so that the whole window
// stands centred at any scale factor. The position given to Qt is that of the border's outer
// corner.
void PlaceDialog(QWidget *dialog)
{
    const int borders = 2 * Platform::SetThinBorder(dialog);
    FitScreen(dialog, borders);
    const QScreen *screen = dialog->screen();
    const qreal ratio = screen->devicePixelRatio();
    const QSizeF whole = QSizeF(dialog->size()) * ratio + QSizeF(borders, borders);
    const QSizeF room = QSizeF(screen->geometry().size()) * ratio - whole;
    dialog->move(screen->geometry().topLeft() +
                 QPoint(qRound(room.width() / 2 / ratio), qRound(room.height() / 2 / ratio)));
}
