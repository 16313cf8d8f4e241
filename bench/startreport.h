#pragma once

#include "clock.h"

#include <QCoreApplication>
#include <QEvent>
#include <QString>
#include <QWidget>

#include <cstdio>
#include <functional>
#include <utility>

// What the start programs tell lindavo_bench: one line per moment, on the monotonic clock.
inline void PrintMoment(const char *moment, bool ok = true)
{
    std::printf("%s %lld %d\n", moment, MonotonicNs(), ok ? 1 : 0);
    std::fflush(stdout);
}

// A page that times its own script names itself "script MS": that time, before "loaded".
inline void PrintScriptTime(const QString &title)
{
    if (title.startsWith(QLatin1String("script ")))
        std::printf("script %s\n", qPrintable(title.mid(7)));
}

// Holds the program, its engine and its helpers as they are until lindavo_bench has measured
// them and sends a line.
inline void WaitForQuitLine()
{
    char line[16];
    if (!std::fgets(line, sizeof line, stdin))
        return;
}

// Prints "painted" once the window's first paint has been drawn, then runs `then`: the report is
// queued behind the paint, so it comes after the whole window and its children are drawn and
// flushed.
class FirstPaintReport : public QObject
{
public:
    explicit FirstPaintReport(QWidget *window, std::function<void()> then = {})
        : m_window(window), m_then(std::move(then))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Paint) {
            m_window->removeEventFilter(this);
            QMetaObject::invokeMethod(
                this,
                [this] {
                    PrintMoment("painted");
                    if (m_then)
                        m_then();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    QWidget *m_window;
    std::function<void()> m_then;
};
