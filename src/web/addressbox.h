#pragma once

#include <QDialog>
#include <QTimer>

class QPlainTextEdit;
class QPushButton;
class QUrl;

// The question whether to hand an address to the user's browser; exec() gives Accepted for "Sì".
// The answer has to be the user's own: a page can bring the box up in the middle of a word the
// user is typing, so its buttons have no access key and take nothing for the first second, and
// Enter and Esc mean "No" at any time. The site stands on a line of its own, above the whole
// address, which wraps at the box's width and scrolls when it is long: the box never grows past
// the screen.
class AddressBox : public QDialog
{
    Q_OBJECT

public:
    AddressBox(const QUrl &url, QWidget *parent);

    // How long the buttons take no input once the box is shown.
    static constexpr int HoldMs = 1000;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void SizeAddress(const QString &shown);
    void Release();

    QPlainTextEdit *m_address;
    QPushButton *m_yes;
    QPushButton *m_no;
    QTimer m_hold;
};
