#include "info/frminfo.h"

FrmInfo::FrmInfo(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmInfo"));
}
