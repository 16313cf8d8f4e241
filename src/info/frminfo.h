#pragma once

#include <QDialog>
#include <QString>

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// The information window: the tested-hardware note and the usage agreement.
class FrmInfo : public QDialog
{
    Q_OBJECT

public:
    explicit FrmInfo(QWidget *parent = nullptr);

    void contratto();

    // The agreement as contratto puts it into TxtAbout: its lines joined with CR LF breaks.
    static QString AgreementText();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void CreateFrameInfo();
    void CreateCommandEsci();
    void SetAccessibility();
    void Load();

    void CommandEsci_Click();

    QGroupBox *m_frameinfo = nullptr;
    QPlainTextEdit *m_txtabout = nullptr;
    QLabel *m_lblinfo = nullptr;
    QPushButton *m_commandesci = nullptr;
};
