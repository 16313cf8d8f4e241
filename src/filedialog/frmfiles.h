#pragma once

#include <QDialog>

class FrmPrincipale;

// The program's own file dialog (being built).
class frmfiles : public QDialog
{
    Q_OBJECT

public:
    explicit frmfiles(FrmPrincipale &principale, QWidget *parent = nullptr);

    void descrizione_file(qint16 &Tipo);

private:
    FrmPrincipale &m_principale;
};
