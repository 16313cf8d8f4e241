#include "web/browserview.h"

#include "web/caretreader.h"
#include "web/enginezygotes.h"
#include "web/findbar.h"
#include "web/localfilehandler.h"
#include "web/localprofile.h"
#include "web/localscheme.h"
#include "web/nocolordialog.h"
#include "web/webpage.h"
#include "web/webprofile.h"

#include <QAccessible>
#include <QApplication>
#include <QChildEvent>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QWebEngineContextMenuRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>

#include <algorithm>
#include <memory>
#include <utility>

// The view's page is made on the program's profile at the view's first show, which starts the
// engine.
BrowserView::BrowserView(QWidget *parent)
    : QWebEngineView(parent), m_caretReader(new CaretReader(this)), m_notice(new QLabel(this)),
      m_picture(new QLabel(this))
{
    m_picture->setObjectName(QStringLiteral("immaginepagina"));
    m_picture->setAccessibleName(QStringLiteral("La pagina di prima, mentre la nuova si carica"));
    m_picture->hide();
    m_notice->setObjectName(QStringLiteral("avvisopagina"));
    m_notice->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_notice->setWordWrap(true);
    m_notice->setTextFormat(Qt::PlainText);
    m_notice->setMargin(16);
    m_notice->setAutoFillBackground(true);
    m_notice->setFocusPolicy(Qt::StrongFocus);
    m_notice->hide();
    NoColorDialog::InstallOn(this);
    connect(this, &QWebEngineView::printFinished, this, [this] { m_printer.reset(); });
    connect(this, &QWebEngineView::pdfPrintingFinished, this, [this] { m_printer.reset(); });
    connect(this, &QWebEngineView::loadFinished, this, &BrowserView::PageShown);
    connect(this, &QWebEngineView::loadStarted, m_caretReader, &CaretReader::PageLeft);
}

BrowserView::~BrowserView() = default;

void BrowserView::Navigate(const QString &fileName)
{
    // The engine would show nothing, and say nothing of it.
    if (EngineZygotes::AnyGone(m_zygotes)) {
        ShowEngineNotice();
        return;
    }
    const QUrl url = LocalScheme::Address(fileName);
    MakePage();
    m_page->UserOpens();
    LocalProfile::Instance()->SetChosenFile(url);
    m_notice->hide();
    m_leaving.Start(url);
    load(url);
}

// Drawn by the program over the view, not by the engine: it shows when no renderer can, and no
// page can make one up or read it. A renderer the view ends itself is not news. One that ends
// with no renderer started since the last one ended was never started: the engine can start
// none (no shared memory left), whatever status it gives; nor can it once its zygote is gone.
void BrowserView::RendererEnded()
{
    const bool started = std::exchange(m_rendererStarted, false);
    if (m_leaving.EndingRenderer())
        return;
    if (started && !EngineZygotes::AnyGone(m_zygotes))
        ShowNotice(QStringLiteral(
            "La pagina non è più mostrata: il processo che la mostrava è terminato (per "
            "esempio per mancanza di memoria).\n\nPer vederla di nuovo, aprila con «Apri» "
            "dal menu «Files»."));
    else
        ShowEngineNotice();
}

void BrowserView::ShowEngineNotice()
{
    ShowNotice(QStringLiteral(
        "Le pagine non possono più essere mostrate: il motore che le mostra non riesce ad "
        "avviarsi.\n\nChiudi il programma con «Esci» dal menu «Files» e avvialo di nuovo."));
}

// Each new page takes the keyboard, however it came (opened, followed, back or forward, reload),
// unless the user is in a box or the find bar; with the caret, it starts at the page's top. The
// page's title is told.
void BrowserView::PageShown(bool ok)
{
    if (!ok || !isVisible() || QApplication::activeModalWidget() ||
        (m_findBar && m_findBar->isAncestorOf(QApplication::focusWidget())))
        return;
    setFocus(Qt::OtherFocusReason);
    // The page's input is what a screen reader finds with the focus: named after the page and
    // told as taking the focus again (a link of the page left may have had it in the engine's
    // tree), it gives the title.
    if (QWidget *input = focusProxy(); input && input->hasFocus()) {
        input->setAccessibleName(title());
        input->setAccessibleDescription(QString());
        QAccessibleEvent focus(input, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }
    m_caretReader->PageShown();
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    if (!title().isEmpty()) {
        QAccessibleAnnouncementEvent announcement(this, title());
        QAccessible::updateAccessibility(&announcement);
    }
#endif
}

void BrowserView::ShowNotice(const QString &text)
{
    m_notice->setText(text);
    m_notice->setAccessibleName(text);
    m_notice->setGeometry(rect());
    m_notice->raise();
    m_notice->show();
}

// The older engine lays a page out again after each piece of its body, 64 KiB from the program's
// scheme, and a big page so takes several times as long as by "file:". A page that is not shown
// is not laid out: a big page streams in unseen, under a picture of the page left, and shows as
// soon as its last byte is handed over (or it has loaded, or failed). Its scripts meanwhile see
// a hidden page.
void BrowserView::WatchBigPages()
{
    if (WebProfile::ReadsBodiesOffMainThread())
        return;
    const LocalFileHandler *handler = LocalProfile::Instance()->Handler();
    connect(m_page, &QWebEnginePage::loadingChanged, this,
            [this](const QWebEngineLoadingInfo &info) {
                if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus)
                    m_loading = info.url();
                else
                    ShowStreamedPage();
            });
    connect(handler, &LocalFileHandler::BigPageComing, this, &BrowserView::HideWhileStreaming);
    connect(handler, &LocalFileHandler::BigPageHandedOver, this, [this](const QUrl &address) {
        if (address == m_streaming)
            ShowStreamedPage();
    });
}

void BrowserView::HideWhileStreaming(const QUrl &address)
{
    if (address != m_loading || !m_streaming.isEmpty() || !isVisible())
        return;
    m_streaming = address;
    m_picture->setPixmap(grab());
    m_picture->setGeometry(rect());
    m_picture->raise();
    m_picture->show();
    m_page->setVisible(false);
}

void BrowserView::ShowStreamedPage()
{
    if (m_streaming.isEmpty())
        return;
    m_streaming.clear();
    m_page->setVisible(isVisible());
    m_picture->hide();
    m_picture->clear();
}

void BrowserView::resizeEvent(QResizeEvent *event)
{
    QWebEngineView::resizeEvent(event);
    m_notice->setGeometry(rect());
    m_picture->setGeometry(rect());
    m_caretReader->NotePlace();
}

// The view's page, made at its first show or its first file, whichever comes first: it starts
// the engine, on the program's profile. A page asked of the view before then would be one of the
// engine's own, on the default profile, without the program's rules: the program asks for none.
void BrowserView::MakePage()
{
    if (m_page)
        return;
    m_page = new WebPage(this);
    setPage(m_page);
    m_caretReader->SetPage(m_page);
    // Looked at as a page loads: the engine tells of no renderer that it starts.
    const auto noteRenderer = [this] {
        if (m_page->renderProcessPid() <= 0)
            return;
        m_rendererStarted = true;
        if (m_zygotes.isEmpty())
            m_zygotes = EngineZygotes::Running();
    };
    connect(m_page, &QWebEnginePage::loadProgress, this, noteRenderer);
    connect(m_page, &QWebEnginePage::loadFinished, this, noteRenderer);
    connect(m_page, &QWebEnginePage::renderProcessTerminated, this, &BrowserView::RendererEnded);
    connect(m_page, &QWebEnginePage::scrollPositionChanged, m_caretReader, &CaretReader::NotePlace);
    WatchBigPages();
}

// The engine's input goes to a child widget that the view makes: watch the user's keys and
// buttons there, so that the page knows a link was clicked by the user.
bool BrowserView::event(QEvent *event)
{
    if (event->type() == QEvent::Show) {
        MakePage();
    } else if (event->type() == QEvent::ChildAdded) {
        QObject *child = static_cast<QChildEvent *>(event)->child();
        if (child->isWidgetType())
            child->installEventFilter(this);
    }
    return QWebEngineView::event(event);
}

bool BrowserView::eventFilter(QObject *watched, QEvent *event)
{
    // A new renderer's widget comes on top of the picture of the page left.
    if (event->type() == QEvent::Show && watched != m_picture && !m_streaming.isEmpty())
        m_picture->raise();
    // Only the page's own input counts: a key pressed in a box over the view is not the page's.
    if (watched != focusProxy())
        return QWebEngineView::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress && m_page && ViewKey(static_cast<QKeyEvent *>(event)))
        return true;
    if (event->type() == QEvent::KeyPress && m_page &&
        m_caretReader->KeyPressed(*static_cast<QKeyEvent *>(event)))
        return true;
    if (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::FocusIn)
        m_caretReader->NotePlace();
    if (m_page)
        m_page->UserActed(*event);
    return QWebEngineView::eventFilter(watched, event);
}

// A drag from within the program (text or an image of the page) has a source; one from outside
// has none, and is refused before the page hears of it.
void BrowserView::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->source())
        QWebEngineView::dragEnterEvent(event);
    else
        event->ignore();
}

void BrowserView::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->source())
        QWebEngineView::dragMoveEvent(event);
    else
        event->ignore();
}

void BrowserView::dropEvent(QDropEvent *event)
{
    if (event->source())
        QWebEngineView::dropEvent(event);
    else
        event->ignore();
}

// The keys of a web view, none of them on the menu. They are taken before the page sees them, so
// no page can keep them from the user.
bool BrowserView::ViewKey(const QKeyEvent *key)
{
    using Page = QWebEnginePage;
    struct Key
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        void (*action)(BrowserView *view);
    };
    static const Key keys[] = {
        {Qt::Key_Left, Qt::AltModifier,
         [](BrowserView *v) { v->m_page->UserTriggers(Page::Back); }},
        {Qt::Key_Right, Qt::AltModifier,
         [](BrowserView *v) { v->m_page->UserTriggers(Page::Forward); }},
        {Qt::Key_F5, Qt::NoModifier, [](BrowserView *v) { v->m_page->UserTriggers(Page::Reload); }},
        {Qt::Key_R, Qt::ControlModifier,
         [](BrowserView *v) { v->m_page->UserTriggers(Page::Reload); }},
        // "+" and "=" need Shift on some keyboards.
        {Qt::Key_Plus, Qt::ControlModifier, [](BrowserView *v) { v->Zoom(1); }},
        {Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier, [](BrowserView *v) { v->Zoom(1); }},
        {Qt::Key_Equal, Qt::ControlModifier, [](BrowserView *v) { v->Zoom(1); }},
        {Qt::Key_Equal, Qt::ControlModifier | Qt::ShiftModifier,
         [](BrowserView *v) { v->Zoom(1); }},
        {Qt::Key_Minus, Qt::ControlModifier, [](BrowserView *v) { v->Zoom(-1); }},
        {Qt::Key_0, Qt::ControlModifier, [](BrowserView *v) { v->Zoom(0); }},
        {Qt::Key_F, Qt::ControlModifier, [](BrowserView *v) { v->Find(); }},
        {Qt::Key_P, Qt::ControlModifier, [](BrowserView *v) { v->Print(); }},
        {Qt::Key_F7, Qt::NoModifier, [](BrowserView *v) { v->m_caretReader->Toggle(); }},
    };
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    for (const Key &known : keys) {
        if (known.key == key->key() && known.modifiers == modifiers) {
            known.action(this);
            return true;
        }
    }
    return false;
}

void BrowserView::Zoom(int steps)
{
    setZoomFactor(steps ? zoomFactor() + 0.1 * steps : 1.0);
    m_caretReader->NotePlace();
}

void BrowserView::Find()
{
    if (!m_findBar)
        m_findBar = new FindBar(this);
    m_findBar->Open();
}

// Through Qt's print dialog; one print at a time, the printer kept until it is done.
void BrowserView::Print()
{
    if (m_printer)
        return;
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // The dialog names the file to print to after it, in the folder it shows.
    printer->setDocName(PrintName(title().isEmpty() ? url().fileName() : title()));
    QPrintDialog dialog(printer.get(), this);
    dialog.setObjectName(QStringLiteral("dlgstampa"));
    if (m_page->ShowBox(dialog) != QDialog::Accepted)
        return;
    m_printer = std::move(printer);
    if (m_printer->outputFormat() == QPrinter::PdfFormat && !m_printer->outputFileName().isEmpty())
        PrintToFile(*m_printer);
    else
        print(m_printer.get());
}

// A PDF file gets the engine's own PDF, which keeps the page's text and fonts; Qt's printer
// would get a picture of each page.
void BrowserView::PrintToFile(const QPrinter &printer)
{
    const QPageRanges ranges =
        printer.printRange() == QPrinter::PageRange ? printer.pageRanges() : QPageRanges();
    printToPdf(printer.outputFileName(), printer.pageLayout(), ranges);
}

// The page's title as a plain file name: the title is the page's to choose, the folder is not.
QString BrowserView::PrintName(QString title)
{
    title.replace(QLatin1Char('/'), QLatin1Char('_'));
    title.remove(QRegularExpression(QStringLiteral("[\\x00-\\x1f\\x7f]")));
    qsizetype start = 0;
    while (start < title.size() && (title[start] == QLatin1Char('.') ||
                                    title[start] == QLatin1Char('_') || title[start].isSpace()))
        ++start;
    title = title.mid(start).trimmed();
    return title.isEmpty() ? QStringLiteral("pagina") : title;
}

void BrowserView::AddAction(QMenu *menu, const QString &text, QWebEnginePage::WebAction action,
                            bool enabled)
{
    QAction *item = menu->addAction(text, this, [this, action] { m_page->UserTriggers(action); });
    item->setEnabled(enabled);
}

// Only what works in this program: no second window, no download, no save, no developer tools.
void BrowserView::contextMenuEvent(QContextMenuEvent *event)
{
    const QWebEngineContextMenuRequest *request = lastContextMenuRequest();
    if (!request)
        return;
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("menupagina"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    using Flag = QWebEngineContextMenuRequest::EditFlag;
    const auto flags = request->editFlags();
    if (request->isContentEditable()) {
        AddAction(menu, QStringLiteral("&Annulla"), QWebEnginePage::Undo, flags & Flag::CanUndo);
        AddAction(menu, QStringLiteral("Ri&peti"), QWebEnginePage::Redo, flags & Flag::CanRedo);
        menu->addSeparator();
        AddAction(menu, QStringLiteral("&Taglia"), QWebEnginePage::Cut, flags & Flag::CanCut);
        AddAction(menu, QStringLiteral("&Copia"), QWebEnginePage::Copy, flags & Flag::CanCopy);
        AddAction(menu, QStringLiteral("&Incolla"), QWebEnginePage::Paste, flags & Flag::CanPaste);
    } else if (!request->selectedText().isEmpty()) {
        AddAction(menu, QStringLiteral("&Copia"), QWebEnginePage::Copy);
    } else {
        // As the engine judges it: it skips pages that the user never acted on.
        AddAction(menu, QStringLiteral("&Indietro"), QWebEnginePage::Back,
                  m_page->action(QWebEnginePage::Back)->isEnabled());
        AddAction(menu, QStringLiteral("&Avanti"), QWebEnginePage::Forward,
                  m_page->action(QWebEnginePage::Forward)->isEnabled());
        AddAction(menu, QStringLiteral("&Ricarica"), QWebEnginePage::Reload);
    }
    if (request->linkUrl().isValid()) {
        menu->addSeparator();
        // The file's own address, as the user knows it, not the scheme's.
        const QUrl link = LocalScheme::FileAddress(request->linkUrl());
        menu->addAction(QStringLiteral("Copia indirizzo &link"), this,
                        [link] { QApplication::clipboard()->setText(link.toString()); });
    }
    menu->addSeparator();
    AddAction(menu, QStringLiteral("&Seleziona tutto"), QWebEnginePage::SelectAll,
              !request->isContentEditable() || (flags & Flag::CanSelectAll));
    menu->popup(event->globalPos());
    ActivateFirstItem(menu);
}

// A menu opened from the keyboard has no item under the mouse: its first item takes the
// keyboard, and a screen reader reads the menu from there.
void BrowserView::ActivateFirstItem(QMenu *menu)
{
    const QList<QAction *> items = menu->actions();
    const auto first = std::find_if(items.begin(), items.end(), [](const QAction *item) {
        return item->isEnabled() && !item->isSeparator();
    });
    if (first != items.end())
        menu->setActiveAction(*first);
}
