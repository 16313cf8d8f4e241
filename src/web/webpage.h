#pragma once

#include <QElapsedTimer>
#include <QWebEnginePage>

class QDialog;
class QEvent;
class QWebEngineDownloadRequest;
class QWebEngineNewWindowRequest;
class QWidget;

// The page of the view: it shows local pages only. A link the user clicks to a web address is
// handed to the desktop's browser once the user has seen the address and said yes (AddressBox);
// no other address reaches any program. A new window the user asks for opens in this page; a script
// opens none. No file chooser, no download (a file the user opens that the engine cannot show gets
// a box that says so), and a page's dialogs stop after the first few.
class WebPage : public QWebEnginePage
{
    Q_OBJECT

public:
    // The dialogs of the page are shown over `view`.
    explicit WebPage(QWidget *view);

    // The view calls this on every key and mouse button the user presses or lets go in the
    // page: a web address is asked about only just after a click, Enter or Space.
    void UserActed(const QEvent &event);
    // The view calls this when the user opens a file: its page starts with no dialogs shown.
    void UserOpens();
    // Back, forward or reload as the user asks for them: the page they show starts with no
    // dialogs shown, as an opened file does.
    void UserTriggers(WebAction action);

    // Page dialogs shown between two pages the user asks for; later ones are not shown. The
    // question about a clicked link is the user's own, and not one of them.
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
    bool UserJustClicked() const;
    bool MayShowDialog();

    QWidget *m_view;
    QElapsedTimer m_sinceUserClicked; // valid while the user's last input was a click
    QUrl m_opened; // the address the user last opened, until it is shown or refused
    int m_dialogs = 0;
    bool m_asking = false; // a box asks whether to open an address
};
