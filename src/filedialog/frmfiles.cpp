#include "filedialog/frmfiles.h"

#include "main/frmprincipale.h"

frmfiles::frmfiles(FrmPrincipale &principale, QWidget *parent)
    : QDialog(parent), m_principale(principale)
{
    setObjectName(QStringLiteral("frmfiles"));
}

void frmfiles::descrizione_file(qint16 &Tipo)
{
    Q_UNUSED(Tipo);
}
