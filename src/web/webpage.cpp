#include "web/webpage.h"

#include "common/modalbox.h"
#include "web/localprofile.h"
#include "web/localscheme.h"
#include "web/urllauncher.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFontMetrics>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWebEngineDownloadRequest>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWidget>

namespace {

// How long after the user's key or button a link counts as clicked by the user: the engine
// tells a page's own navigations from a click only for new windows.
constexpr qint64 UserActionMs = 2000;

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

// The address as the launcher hands it on, every character of it plainly visible: a label
// breaks lines only between words, so a long address is cut into lines of its own.
QString ShownAddress(const QUrl &url)
{
    constexpr int LineLength = 80;
    const QString address = QString::fromLatin1(url.toEncoded());
    QStringList lines;
    for (int at = 0; at < address.size(); at += LineLength)
        lines << address.mid(at, LineLength);
    return lines.join(QLatin1Char('\n'));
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
    if (UrlLauncher::IsWebAddress(url)) {
        if (isMainFrame && type == NavigationTypeLinkClicked && UserJustActed())
            OpenInBrowser(url);
        return false;
    }
    if (!IsLocalContent(url))
        return false;
    if (isMainFrame && type == NavigationTypeTyped)
        m_opened = url;
    return true;
}

// One click asks about one address, however many the page asks for.
void WebPage::OpenInBrowser(const QUrl &url)
{
    m_sinceUserActed.invalidate();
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

// The box counts with the page's own: a page that asks again and again cannot keep the user
// from the menu.
void WebPage::AskToOpenInBrowser(const QUrl &url)
{
    if (!MayShowDialog())
        return;
    QMessageBox box(
        QMessageBox::Question, QStringLiteral("Indirizzo esterno"),
        QStringLiteral("Aprire questo indirizzo nel browser?\n%1").arg(ShownAddress(url)),
        QMessageBox::Yes | QMessageBox::No, m_view);
    box.setTextFormat(Qt::PlainText);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("&Sì"));
    box.button(QMessageBox::No)->setText(QStringLiteral("&No"));
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    if (ShowBox(box) == QMessageBox::Yes)
        QDesktopServices::openUrl(url);
}

void WebPage::OpenInPlace(QWebEngineNewWindowRequest &request)
{
    if (!request.isUserInitiated())
        return;
    const QUrl url = request.requestedUrl();
    if (UrlLauncher::IsWebAddress(url))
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
