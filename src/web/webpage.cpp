#include "web/webpage.h"

#include "web/localscheme.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QWebEngineDownloadRequest>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWidget>

namespace {

// How long after the user's key or button a link counts as clicked by the user: the engine
// tells a page's own navigations from a click only for new windows.
constexpr qint64 UserActionMs = 2000;

bool IsWebAddress(const QUrl &url)
{
    return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
}

// What a local page may show inside the view: local files through the program's own scheme
// (never "file:", whose loads the gate refuses), and the empty, inline and blob documents of its
// frames.
bool IsLocalContent(const QUrl &url)
{
    static const QStringList schemes = {LocalScheme::Name, QStringLiteral("about"),
                                        QStringLiteral("data"), QStringLiteral("blob")};
    return schemes.contains(url.scheme());
}

QString DialogTitle()
{
    return QStringLiteral("Messaggio della pagina");
}

} // namespace

WebPage::WebPage(QWidget *view) : QWebEnginePage(view), m_view(view)
{
    // Left to the engine, a click on a link of another scheme starts the desktop's opener.
    settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
    connect(this, &QWebEnginePage::newWindowRequested, this, &WebPage::OpenInPlace);
    connect(profile(), &QWebEngineProfile::downloadRequested, this, &WebPage::RefuseDownload);
    connect(this, &QWebEnginePage::loadFinished, this, [this](bool shown) {
        if (shown)
            m_opened.clear();
    });
}

void WebPage::UserActed()
{
    m_sinceUserActed.start();
}

bool WebPage::UserJustActed() const
{
    return m_sinceUserActed.isValid() && m_sinceUserActed.elapsed() < UserActionMs;
}

bool WebPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    if (IsWebAddress(url)) {
        if (isMainFrame && type == NavigationTypeLinkClicked && UserJustActed())
            OpenInBrowser(url);
        return false;
    }
    if (!IsLocalContent(url))
        return false;
    // A page the user opens starts with no dialogs shown.
    if (isMainFrame && type == NavigationTypeTyped) {
        m_opened = url;
        m_dialogs = 0;
    }
    return true;
}

// One click opens one address, however many the page asks for.
void WebPage::OpenInBrowser(const QUrl &url)
{
    m_sinceUserActed.invalidate();
    QDesktopServices::openUrl(url);
}

void WebPage::OpenInPlace(QWebEngineNewWindowRequest &request)
{
    if (!request.isUserInitiated())
        return;
    const QUrl url = request.requestedUrl();
    if (IsWebAddress(url))
        OpenInBrowser(url);
    else if (url.scheme() == LocalScheme::Name)
        load(url);
}

// A page never gets to pick a file: not for a form, not to open or save one through a script.
QStringList WebPage::chooseFiles(FileSelectionMode, const QStringList &, const QStringList &)
{
    return {};
}

// The engine hands over as a download what it cannot show (a PDF, an archive, a program): it
// is never saved. When it is the file the user opened, a box says why nothing new is shown.
void WebPage::RefuseDownload(QWebEngineDownloadRequest *download)
{
    if (download->page() != this)
        return;
    download->cancel();
    if (download->url() != m_opened)
        return;
    m_opened.clear();
    const QString file = LocalScheme::FileName(download->url());
    const QString name = file.isEmpty() ? download->url().toDisplayString() : file;
    QMessageBox box(QMessageBox::Information, QStringLiteral("File non mostrato"),
                    QStringLiteral("Questo file non può essere mostrato:\n%1\n\nIl visualizzatore "
                                   "mostra pagine web, testi e immagini; questo file (tipo %2) "
                                   "non è tra questi.")
                        .arg(name, download->mimeType()),
                    QMessageBox::Ok, m_view);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool WebPage::MayShowDialog()
{
    return ++m_dialogs <= MaxDialogs;
}

void WebPage::javaScriptAlert(const QUrl &, const QString &msg)
{
    if (!MayShowDialog())
        return;
    QMessageBox box(QMessageBox::Information, DialogTitle(), msg, QMessageBox::Ok, m_view);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool WebPage::javaScriptConfirm(const QUrl &, const QString &msg)
{
    // The engine asks through here whether to leave a page that wants to stay: the user has
    // just opened another one.
    if (msg == QCoreApplication::translate("QWebEnginePage",
                                           "Are you sure you want to leave this page? Changes "
                                           "that you made may not be saved."))
        return true;
    if (!MayShowDialog())
        return false;
    QMessageBox box(QMessageBox::Question, DialogTitle(), msg,
                    QMessageBox::Ok | QMessageBox::Cancel, m_view);
    box.setTextFormat(Qt::PlainText);
    return box.exec() == QMessageBox::Ok;
}

bool WebPage::javaScriptPrompt(const QUrl &, const QString &msg, const QString &defaultValue,
                               QString *result)
{
    if (!MayShowDialog())
        return false;
    QInputDialog dialog(m_view);
    dialog.setWindowTitle(DialogTitle());
    dialog.setLabelText(msg);
    for (QLabel *label : dialog.findChildren<QLabel *>())
        label->setTextFormat(Qt::PlainText);
    dialog.setTextValue(defaultValue);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    *result = dialog.textValue();
    return true;
}
