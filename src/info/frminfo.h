#pragma once

#include <QDialog>

// The information window (being built).
class FrmInfo : public QDialog
{
    Q_OBJECT

public:
    explicit FrmInfo(QWidget *parent = nullptr);
};
