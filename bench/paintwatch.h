#pragma once

#include <QObject>

class QWidget;

// Notes when a widget, or any widget inside it, has been painted since the last reset().
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(QWidget *widget);
    void reset() { m_painted = false; }
    bool painted() const { return m_painted; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_widget;
    bool m_painted = false;
};
