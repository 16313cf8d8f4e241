#pragma once

// The view and what confines the page it shows: each layer, the one thing it guarantees, its file
// and the test that proves it are in README.md beside this file.

#include "web/leavingwatch.h"

#include <QList>
#include <QWebEngineView>

#include <memory>

#include <sys/types.h>

class CaretReader;
class FindBar;
class QKeyEvent;
class QLabel;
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
    void Navigate(const QString &fileName);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void MakePage();
    void RendererEnded();
    void PageShown(bool ok);
    void ShowNotice(const QString &text);
    void ShowEngineNotice();
    void WatchBigPages();
    void HideWhileStreaming(const QUrl &address);
    void ShowStreamedPage();
    void AddAction(QMenu *menu, const QString &text, QWebEnginePage::WebAction action,
                   bool enabled = true);
    static void ActivateFirstItem(QMenu *menu);
    bool ViewKey(const QKeyEvent *key);
    void Zoom(int steps); // by that many steps; none: back to 100%
    void Find();
    void Print();
    void PrintToFile(const QPrinter &printer);
    static QString PrintName(QString title);

    WebPage *m_page = nullptr;
    FindBar *m_findBar = nullptr;
    CaretReader *m_caretReader;          // F7, on from the start with a screen reader
    std::unique_ptr<QPrinter> m_printer; // while a print runs
    QLabel *m_notice;                    // the program's own word when no renderer shows the page
    QLabel *m_picture;                   // the page left, while a big page streams in unseen
    QUrl m_loading;                      // the address the main frame is loading
    QUrl m_streaming;                    // the big page streaming in unseen
    bool m_rendererStarted = false;      // since the last renderer ended
    QList<pid_t> m_zygotes;              // the engine's, as its first renderer found them
    LeavingWatch m_leaving{this};
};
