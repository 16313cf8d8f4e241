#include "paintwatch.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

PaintWatch::PaintWatch(QWidget *widget) : m_widget(widget)
{
    // Application-wide, since the widgets inside may be created after the watch.
    qApp->installEventFilter(this);
}

bool PaintWatch::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint && watched->isWidgetType() &&
        (watched == m_widget || m_widget->isAncestorOf(static_cast<QWidget *>(watched))))
        m_painted = true;
    return false;
}
