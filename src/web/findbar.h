#pragma once

#include <QFrame>

class QLabel;
class QLineEdit;
class QPushButton;
class QWebEngineFindTextResult;
class QWebEngineView;

// The view's find bar over the page's top right corner: "Trova:", the text, the previous and
// next match, and the count. Enter goes to the next match, Shift+Enter to the previous one;
// Esc closes the bar and gives the keyboard back to the page.
class FindBar : public QFrame
{
    Q_OBJECT

public:
    explicit FindBar(QWebEngineView *view);

    // Shown, or brought back to its text, with the keyboard in it.
    void Open();
    void Close();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Find(bool backward = false);
    void ShowResult(const QWebEngineFindTextResult &result);
    void ShowCount(const QString &count);
    void Place();

    QWebEngineView *m_view;
    QLabel *m_caption;
    QLineEdit *m_text;
    QPushButton *m_previous;
    QPushButton *m_next;
    QLabel *m_count;
};
