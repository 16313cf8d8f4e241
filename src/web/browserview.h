#pragma once

#include <QWebEngineView>

#include <memory>

class FindBar;
class QKeyEvent;
class QPrinter;
class WebPage;

// The page view: a web view that is only ever told to show a local file, whose scripts cannot
// read other local files (see WebProfile) and whose page keeps to the rules of WebPage. Its
// context menu holds only what works in this program. Nothing dropped from outside the program
// reaches it: a page shows only files the user opened, and reads none it was given.
class BrowserView : public QWebEngineView
{
    Q_OBJECT

public:
    explicit BrowserView(QWidget *parent = nullptr);
    ~BrowserView() override;

    // Shows the file of that name. The text is a file name, never read as a URL: a relative
    // name is taken against the current folder, and '#', '%', '?' or a scheme-like prefix
    // stay part of the name.
    // A page stuck in a script never lets the next one show: its renderer is ended first.
    void Navigate(const QString &address);

    static QUrl FileUrl(const QString &fileName);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // What the view knows of the renderer while the file the user asked for is on its way.
    struct Watch
    {
        QUrl url;
        QVariant left; // the document being left, as the renderer names it
        bool loadStarted = false;
        bool loadEnded = false;
    };

    void WatchRenderer(const QUrl &url);
    void Ask(const std::shared_ptr<Watch> &watch);
    void Answered(const std::shared_ptr<Watch> &watch, const QVariant &document);
    void EndRenderer();
    void AddAction(QMenu *menu, const QString &text, QWebEnginePage::WebAction action,
                   bool enabled = true);
    bool ViewKey(const QKeyEvent *key);
    void Zoom(int steps);
    void Find();
    void Print();

    WebPage *m_page = nullptr;
    FindBar *m_findBar = nullptr;
    std::unique_ptr<QPrinter> m_printer; // while a print runs
    std::shared_ptr<Watch> m_watch;      // the last file asked for, while its renderer is watched
};
