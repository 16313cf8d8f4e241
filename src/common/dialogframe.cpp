#include "common/dialogframe.h"

#include "toolkit/platform.h"

#include <QScreen>
#include <QWidget>

// Worked out in device pixels, where the border's width is given, so that the whole window
// stands centred at any scale factor. The position given to Qt is that of the border's outer
// corner.
void SetBorderAndCentre(QWidget *dialog)
{
    const int borders = 2 * Platform::ThinBorder(dialog);
    const QScreen *screen = dialog->screen();
    const qreal ratio = screen->devicePixelRatio();
    const QSizeF whole = QSizeF(dialog->size()) * ratio + QSizeF(borders, borders);
    const QSizeF room = QSizeF(screen->geometry().size()) * ratio - whole;
    dialog->move(screen->geometry().topLeft() +
                 QPoint(qRound(room.width() / 2 / ratio), qRound(room.height() / 2 / ratio)));
}
