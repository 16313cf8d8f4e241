#pragma once

#include <QObject>

class QWidget;

// A page's <input type="color"> would open Qt's colour dialog over the view: a box of the page's
// that counts with none of its others, and whose custom colours Qt writes under the home. The
// page gets none: the dialog is turned down before it shows, and the field keeps its colour.
class NoColorDialog : public QObject
{
public:
    static void InstallOn(QWidget *view);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};
