#include "web/webpage.h"

#include "common/modalbox.h"
#include "web/addressbox.h"
#include "web/localprofile.h"
#include "web/localscheme.h"
#include "web/urllauncher.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFontMetrics>
#include <QGridLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTimer>
#include <QWebEngineDownloadRequest>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWidget>

namespace {

// How long after the user's click, Enter or Space a link counts as clicked by the user: the
// engine tells a page's own navigations from a click only for new windows, and counts any key
// as the user's action, a letter typed into a field of the page too.
constexpr qint64 UserClickMs = 2000;

// What follows a link in a browser: the left button let go over it, or Enter or Space on it
// (the middle button opens it in a new window). Anything else the user presses is not a click,
// and no key is while the page's keyboard is in a text field: the engine asks for the input
// method there.
bool IsClick(const QEvent &event, const QWidget *input)
{
    switch (event.type()) {
    case QEvent::MouseButtonRelease: {
        const Qt::MouseButton button = static_cast<const QMouseEvent &>(event).button();
        return button == Qt::LeftButton || button == Qt::MiddleButton;
    }
    case QEvent::KeyPress: {
        const auto &key = static_cast<const QKeyEvent &>(event);
        if (key.isAutoRepeat() || input->testAttribute(Qt::WA_InputMethodEnabled))
            return false;
        return (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter ||
                key.key() == Qt::Key_Space);
    }
    default:
        return false;
    }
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

// Wide enough for a window manager to show the title whole beside its buttons: a title bar's
// font is often bold and larger than the program's.
int TitleWidth(const QString &title)
{
    QFont font = QApplication::font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.25);
    return QFontMetrics(font).horizontalAdvance(title) + 160;
}

} // namespace

WebPage::WebPage(QWidget *view) : QWebEnginePage(LocalProfile::Instance(), view), m_view(view)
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

void WebPage::UserOpens()
{
    m_dialogs = 0;
}

// Only what the user did last counts: a letter typed after a click is no click.
void WebPage::UserActed(const QEvent &event)
{
    switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
        if (IsClick(event, m_view->focusProxy() ? m_view->focusProxy() : m_view))
            m_sinceUserClicked.start();
        else
            m_sinceUserClicked.invalidate();
        break;
    default:
        break;
    }
}

bool WebPage::UserJustClicked() const
{
    return m_sinceUserClicked.isValid() && m_sinceUserClicked.elapsed() < UserClickMs;
}

void WebPage::UserTriggers(WebAction action)
{
    const bool goes =
        action == Back || action == Forward || action == Reload || action == ReloadAndBypassCache;
    if (goes && this->action(action)->isEnabled())
        m_dialogs = 0;
    triggerAction(action);
}

bool WebPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    if (UrlLauncher::IsWebAddress(url)) {
        if (isMainFrame && type == NavigationTypeLinkClicked && UserJustClicked())
            OpenInBrowser(url);
        return false;
    }
    if (!IsLocalContent(url))
        return false;
    // A frame shows files of the scheme alone. A document of the page's own making (srcdoc,
    // blob:, about:blank once the frame showed a page) would be a new window of the page's
    // origin, which the page could reach before the program's scripts have run in it.
    if (!isMainFrame && url.scheme() != LocalScheme::Name)
        return false;
    if (isMainFrame && type == NavigationTypeTyped)
        m_opened = url;
    return true;
}

// One click asks about one address, however many the page asks for.
void WebPage::OpenInBrowser(const QUrl &url)
{
    m_sinceUserClicked.invalidate();
    if (m_asking)
        return;
    m_asking = true;
    // Asked once the engine has its answer: a modal loop inside its navigation would run the
    // page on meanwhile.
    QTimer::singleShot(0, this, [this, url] {
        AskToOpenInBrowser(url);
        m_asking = false;
    });
}

// Only a click of the user's brings the box up, one box a click: it does not count with the
// page's dialogs, and it still asks once those are used up.
void WebPage::AskToOpenInBrowser(const QUrl &url)
{
    // The engine takes some hosts that Qt does not (a label ending in "-"): nothing to show.
    if (!url.isValid() || url.host().isEmpty())
        return;
    AddressBox box(url, m_view);
    if (ShowBox(box) == QDialog::Accepted)
        QDesktopServices::openUrl(url);
}

void WebPage::OpenInPlace(QWebEngineNewWindowRequest &request)
{
    if (!request.isUserInitiated())
        return;
    const QUrl url = request.requestedUrl();
    if (UrlLauncher::IsWebAddress(url)) {
        if (UserJustClicked())
            OpenInBrowser(url);
    } else if (url.scheme() == LocalScheme::Name)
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
    ShowBox(box);
}

// Every box of a page or of the view: shown whole over the view, and the keyboard back in the
// window once it closes.
int WebPage::ShowBox(QDialog &box)
{
    const int width = TitleWidth(box.windowTitle());
    // A message box sets its own fixed size from its layout's: a spacer widens that.
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout()))
        grid->addItem(new QSpacerItem(width, 0), grid->rowCount(), 0, 1, grid->columnCount());
    else
        box.setMinimumWidth(width);
    return ModalBox::Exec(box, m_view);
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
    ShowBox(box);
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
    return ShowBox(box) == QMessageBox::Ok;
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
    if (ShowBox(dialog) != QDialog::Accepted)
        return false;
    *result = dialog.textValue();
    return true;
}

// What a page writes to its console is the page's affair: none of it reaches the terminal.
void WebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &, int,
                                       const QString &)
{
}
