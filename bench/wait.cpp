#include "wait.h"

#include "clock.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

bool WaitUntil(const std::function<bool()> &done, int timeoutMs)
{
    // The timer only wakes the loop now and then, so that the time limit is seen.
    QTimer wake;
    wake.start(20);
    const long long end = MonotonicNs() + timeoutMs * 1000000LL;
    while (!done() && MonotonicNs() < end)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return done();
}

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
