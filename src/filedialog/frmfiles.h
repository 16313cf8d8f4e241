#pragma once

#include <QDialog>
#include <QHash>

class DirList;
class DriveList;
class FileList;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The program's own file dialog: drive, folder and file lists, a name box, a file-type list
// and a hint line. It answers its caller through the two coordination fields it is given,
// the main window's NomeFile and Com.
class frmfiles : public QDialog
{
    Q_OBJECT

public:
    frmfiles(QString &nomeFile, QString &com, QWidget *parent = nullptr);

    void descrizione_file(qint16 Tipo);

    // Every closing passes here: OK, Annulla, Esc and the window being closed.
    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    QLabel *CreateLabel(const char *name, const QString &text, const QRect &place);
    void CreateControls();
    void SetAppearance();
    void SetUpTabOrder();
    void SetUpHints();
    void SetAccessibility();
    void ConnectEvents();

    void Load();
    void Unload();
    void drvunita_Change();
    void dirdirectory_Change();
    void filfile_Click();
    void filfile_DblClick();
    void cbotipofile_Click();
    void cmdok_Click();
    void cmdannulla_Click();
    void MouseMove(QObject *surface);
    void ShowFolder();
    void SelectType(int index);

    QString &NomeFile;
    QString &Com;

    QLabel *lblnomefile = nullptr;
    FileList *filfile = nullptr;
    QLineEdit *txtnomefile = nullptr;
    QLabel *lbltipofile = nullptr;
    QComboBox *cbotipofile = nullptr;
    QPushButton *cmdannulla = nullptr;
    QLabel *lbldirectory = nullptr;
    QPushButton *cmdok = nullptr;
    DirList *dirdirectory = nullptr;
    QLabel *lblunita = nullptr;
    DriveList *drvunita = nullptr;
    QLabel *lblnomedir = nullptr;
    QLabel *lblinforma = nullptr;

    // The hint line's text for each surface that sets it.
    QHash<const QObject *, QString> m_hints;
};
