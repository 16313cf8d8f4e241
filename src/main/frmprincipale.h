#pragma once

#include <QMainWindow>
#include <QString>

class BrowserView;

// The start-up window: the page view WB1, the menu "&Files" and the coordination fields
// through which the file dialog answers.
class FrmPrincipale : public QMainWindow
{
    Q_OBJECT
    Q_PROPERTY(QString NomeFile MEMBER NomeFile)
    Q_PROPERTY(QString Com MEMBER Com)

public:
    explicit FrmPrincipale(QWidget *parent = nullptr);

    QString NomeFile;
    QString Com;

    void AvviaNavigazione();

    BrowserView *WB1() const { return m_wb1; }

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CreateMenu();
    void CreateView();
    void FitView();
    void Load();
    static bool OffersOpenGL();
    void StartView();

    void mnuapri_Click();
    void mnuinfo_Click();
    void MnuEsci_Click();

    BrowserView *m_wb1 = nullptr;
    bool m_viewStarted = false;
};
