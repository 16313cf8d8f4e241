#include "web/browserview.h"

#include "web/enginezygotes.h"
#include "web/findbar.h"
#include "web/localprofile.h"
#include "web/localscheme.h"
#include "web/webpage.h"

#include <QApplication>
#include <QChildEvent>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QTimer>
#include <QWebEngineContextMenuRequest>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <memory>
#include <utility>

#include <csignal>

namespace {

// How long a renderer may take to answer before the view takes it for stuck, and how long
// the view waits for an ended renderer to be gone.
constexpr int AnswerTimeout = 1000;
constexpr int EndTimeout = 3000;
constexpr int AskInterval = 100;     // between two questions while a page is being left
constexpr int NewPageTimeout = 5000; // once the new page is in, which may be busy loading

// Waits for the loop to be quit or the time to be over. The user's input waits meanwhile, so
// nothing the user does is handled while a renderer is being ended.
void Wait(QEventLoop &loop, int timeout)
{
    QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

// Ends the renderer at once.
void EndProcess(qint64 pid)
{
    if (pid > 0)
        kill(pid_t(pid), SIGKILL);
}

} // namespace

// The view's page is made on the program's profile at the view's first show, which starts the
// engine.
BrowserView::BrowserView(QWidget *parent) : QWebEngineView(parent), m_notice(new QLabel(this))
{
    m_notice->setObjectName(QStringLiteral("avvisopagina"));
    m_notice->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_notice->setWordWrap(true);
    m_notice->setTextFormat(Qt::PlainText);
    m_notice->setMargin(16);
    m_notice->setAutoFillBackground(true);
    m_notice->setFocusPolicy(Qt::StrongFocus);
    m_notice->hide();
    // Only a load that starts after the file was asked for is its load.
    connect(this, &QWebEngineView::loadStarted, this, [this] {
        if (m_watch)
            m_watch->loadStarted = true;
    });
    connect(this, &QWebEngineView::loadFinished, this, [this] {
        if (m_watch && m_watch->loadStarted)
            m_watch->loadEnded = true;
    });
    // Timers of the view's own, not single shots: a question still open when the view goes must
    // go with it.
    m_nextQuestion.setSingleShot(true);
    m_nextQuestion.setInterval(AskInterval);
    connect(&m_nextQuestion, &QTimer::timeout, this, [this] {
        if (m_watch)
            Ask(m_watch);
    });
    m_answerDue.setSingleShot(true);
    connect(&m_answerDue, &QTimer::timeout, this, &BrowserView::AnswerOverdue);
    connect(this, &QWebEngineView::printFinished, this, [this] { m_printer.reset(); });
}

// The page answers the questions still open as it goes, after the view's own parts are gone.
BrowserView::~BrowserView()
{
    *m_alive = false;
}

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
    WatchRenderer(url);
    load(url);
}

// The renderer is asked a bare literal, before the load and then every tenth of a second,
// until it answers once the load has ended: a page stuck in a script, or in a handler of its
// leaving (beforeunload, unload, pagehide, visibilitychange, which run only once the load is under
// way), does not answer. Then it is ended and the file is loaded again, in a new renderer.
// Until the engine has committed the new page a second without an answer is a stuck page; after
// that the renderer may be busy with the new page itself, which is given longer: the page left
// can still hold a renderer that it shares with the new one, by its unload handlers, which the
// engine runs once the new page is in, even once it has loaded. The page's own world: a world of
// the program's own would first have to be made in the page, on the way to the next.
void BrowserView::WatchRenderer(const QUrl &url)
{
    m_watch = std::make_shared<Watch>();
    m_watch->url = url;
    m_watch->leftEntry = history()->currentItemIndex();
    m_watch->leftVisit = history()->currentItem().lastVisited();
    m_watch->leftRenderer = page()->renderProcessPid();
    if (page()->renderProcessPid() > 0)
        Ask(m_watch);
}

// The page's entry in the history changes when the engine commits the new page, which it does
// only after the page before has been asked to leave: a new entry, or the same one visited anew.
bool BrowserView::NewPageIn(const Watch &watch)
{
    return history()->currentItemIndex() != watch.leftEntry ||
           history()->currentItem().lastVisited() != watch.leftVisit;
}

void BrowserView::Ask(const std::shared_ptr<Watch> &watch)
{
    const qint64 renderer = page()->renderProcessPid();
    if (watch != m_watch || renderer <= 0)
        return;
    // A new page that has loaded in a renderer of its own shares nothing with the page left: what
    // it does from then on is its own, however long it takes.
    if (watch->loadEnded && renderer != watch->leftRenderer) {
        m_watch.reset();
        return;
    }
    watch->answered = false;
    watch->askedRenderer = renderer;
    const bool loaded = watch->loadEnded;
    page()->runJavaScript(QStringLiteral("0"), QWebEngineScript::MainWorld,
                          [this, alive = m_alive, watch, loaded](const QVariant &) {
                              watch->answered = true;
                              if (!*alive || watch != m_watch)
                                  return;
                              if (loaded)
                                  m_watch.reset();
                              else
                                  m_nextQuestion.start();
                          });
    m_answerDue.start(NewPageIn(*watch) ? NewPageTimeout : AnswerTimeout);
}

void BrowserView::AnswerOverdue()
{
    const std::shared_ptr<Watch> watch = m_watch;
    // A renderer that gave way to another one for the new page holds nothing up.
    if (!watch || watch->answered || watch->askedRenderer != page()->renderProcessPid())
        return;
    m_watch.reset();
    EndRenderer();
    if (!m_watch) // no other file was asked for meanwhile
        load(watch->url);
}

void BrowserView::EndRenderer()
{
    QEventLoop loop;
    connect(page(), &QWebEnginePage::renderProcessTerminated, &loop, &QEventLoop::quit);
    m_endingRenderer = true;
    EndProcess(page()->renderProcessPid());
    Wait(loop, EndTimeout);
    m_endingRenderer = false;
}

// Drawn by the program over the view, not by the engine: it shows when no renderer can, and no
// page can make one up or read it. A renderer the view ends itself is not news. One that ends
// with no renderer started since the last one ended was never started: the engine can start
// none (no shared memory left), whatever status it gives; nor can it once its zygote is gone.
void BrowserView::RendererEnded()
{
    const bool started = std::exchange(m_rendererStarted, false);
    if (m_endingRenderer)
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

void BrowserView::ShowNotice(const QString &text)
{
    m_notice->setText(text);
    m_notice->setAccessibleName(text);
    m_notice->setGeometry(rect());
    m_notice->raise();
    m_notice->show();
}

void BrowserView::resizeEvent(QResizeEvent *event)
{
    QWebEngineView::resizeEvent(event);
    m_notice->setGeometry(rect());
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
    // Only the page's own input counts: a key pressed in a box over the view is not the page's.
    if (watched != focusProxy())
        return QWebEngineView::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress && m_page && ViewKey(static_cast<QKeyEvent *>(event)))
        return true;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::KeyPress:
        if (m_page)
            m_page->UserActed();
        break;
    default:
        break;
    }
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
        {Qt::Key_Left, Qt::AltModifier, [](BrowserView *v) { v->triggerPageAction(Page::Back); }},
        {Qt::Key_Right, Qt::AltModifier,
         [](BrowserView *v) { v->triggerPageAction(Page::Forward); }},
        {Qt::Key_F5, Qt::NoModifier, [](BrowserView *v) { v->triggerPageAction(Page::Reload); }},
        {Qt::Key_R, Qt::ControlModifier,
         [](BrowserView *v) { v->triggerPageAction(Page::Reload); }},
        // "+" and "=" need Shift on some keyboards.
        {Qt::Key_Plus, Qt::ControlModifier, [](BrowserView *v) { v->Zoom(1); }},
        {Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier, [](BrowserView *v) { v->Zoom(1); }},
        {Qt::Key_Equal, Qt::ControlModifier, [](BrowserView *v) { v->Zoom(1); }},
        {Qt::Key_Equal, Qt::ControlModifier | Qt::ShiftModifier,
         [](BrowserView *v) { v->Zoom(1); }},
        {Qt::Key_Minus, Qt::ControlModifier, [](BrowserView *v) { v->Zoom(-1); }},
        {Qt::Key_0, Qt::ControlModifier, [](BrowserView *v) { v->setZoomFactor(1.0); }},
        {Qt::Key_F, Qt::ControlModifier, [](BrowserView *v) { v->Find(); }},
        {Qt::Key_P, Qt::ControlModifier, [](BrowserView *v) { v->Print(); }},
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
    setZoomFactor(zoomFactor() + 0.1 * steps);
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
    // The dialog names the file to print to after it.
    printer->setDocName(title().isEmpty() ? url().fileName() : title());
    QPrintDialog dialog(printer.get(), this);
    dialog.setObjectName(QStringLiteral("dlgstampa"));
    if (m_page->ShowBox(dialog) != QDialog::Accepted)
        return;
    m_printer = std::move(printer);
    print(m_printer.get());
}

void BrowserView::AddAction(QMenu *menu, const QString &text, QWebEnginePage::WebAction action,
                            bool enabled)
{
    QAction *item = menu->addAction(text, this, [this, action] { m_page->triggerAction(action); });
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
}
