#include "common/focusframe.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

namespace FocusFrame {

namespace {

constexpr int Width = 2; // pixels, over the control's own frame and its content's edge

// Drawn above the control's scroll bars and viewport, and shown only while the control holds
// the focus; the mouse passes through it.
class Ring : public QWidget
{
public:
    explicit Ring(QWidget *control) : QWidget(control)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        hide();
        control->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::FocusIn:
            setGeometry(parentWidget()->rect());
            raise();
            show();
            break;
        case QEvent::FocusOut:
            hide();
            break;
        case QEvent::Resize:
            setGeometry(parentWidget()->rect());
            break;
        default:
            break;
        }
        return false;
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QPen pen(palette().color(QPalette::Active, QPalette::Highlight), Width);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        const qreal inset = Width / 2.0;
        painter.drawRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset));
    }
};

} // namespace

void Add(QWidget *control)
{
    new Ring(control);
}

} // namespace FocusFrame
