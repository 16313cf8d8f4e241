#pragma once

#include <QElapsedTimer>
#include <QWebEnginePage>

class QDialog;
class QWebEngineDownloadRequest;
class QWebEngineNewWindowRequest;
class QWidget;

// The page of the view: it shows local pages only. A link the user clicks to a web address is
// handed to the desktop's browser once the user has seen the address and said yes; no other
// address reaches any program. A new window the user asks for opens in this page; a script opens
// none. No file chooser, no download (a file the user opens that the engine cannot show gets a
// box that says so), and a page's dialogs stop after the first few.
class WebPage : public QWebEnginePage
{
    Q_OBJECT

public:
    // The dialogs of the page are shown over `view`.
    explicit WebPage(QWidget *view);

    // The view calls this on every key or mouse button the user presses in the page.
    void UserActed();
    // The view calls this when the user opens a file: its page starts with no dialogs shown.
    void UserOpens();

    // Page dialogs shown between two files the user opens; later ones are not shown.
    static constexpr int MaxDialogs = 3;

    // Shows a box of the page or of the view modally over the view; exec()'s result.
    int ShowBox(QDialog &box);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    QStringList chooseFiles(FileSelectionMode mode, const QStringList &oldFiles,
                            const QStringList &acceptedMimeTypes) override;
    void javaScriptAlert(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptConfirm(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptPrompt(const QUrl &securityOrigin, const QString &msg,
                          const QString &defaultValue, QString *result) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message,
                                  int lineNumber, const QString &sourceID) override;

private:
    void RefuseDownload(QWebEngineDownloadRequest *download);
    void OpenInPlace(QWebEngineNewWindowRequest &request);
    void OpenInBrowser(const QUrl &url);
    void AskToOpenInBrowser(const QUrl &url);
    bool UserJustActed() const;
    bool MayShowDialog();

    QWidget *m_view;
    QElapsedTimer m_sinceUserActed;
    QUrl m_opened; // the address the user last opened, until it is shown or refused
    int m_dialogs = 0;
    bool m_asking = false; // a box asks whether to open an address
};
