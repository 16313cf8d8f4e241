#include "common/finestre.h"

#include "toolkit/platform.h"

#include <QScreen>
#include <QWidget>

// Worked out in device pixels, where the border's width is given, so that the whole window
// stands centred at any scale factor. The position given to Qt is that of the border's outer
// corner.
void BordoECentro(QWidget *finestra)
{
    const int bordi = 2 * Platform::ThinBorder(finestra);
    const QScreen *schermo = finestra->screen();
    const qreal rapporto = schermo->devicePixelRatio();
    const QSizeF intero = QSizeF(finestra->size()) * rapporto + QSizeF(bordi, bordi);
    const QSizeF libero = QSizeF(schermo->geometry().size()) * rapporto - intero;
    finestra->move(schermo->geometry().topLeft() + QPoint(qRound(libero.width() / 2 / rapporto),
                                                          qRound(libero.height() / 2 / rapporto)));
}
