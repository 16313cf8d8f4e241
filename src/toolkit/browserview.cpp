#include "toolkit/browserview.h"

#include "toolkit/diskname.h"
#include "toolkit/webpage.h"

#include <QChildEvent>
#include <QContextMenuEvent>
#include <QMenu>
#include <QWebEngineContextMenuRequest>

// The view's page is made on the default profile, which the program configures at start.
BrowserView::BrowserView(QWidget *parent) : QWebEngineView(parent), m_page(new WebPage(this))
{
    setPage(m_page);
}

void BrowserView::Navigate(const QString &address)
{
    load(FileUrl(address));
}

// Made from the name's bytes, percent-encoded, so that the engine opens exactly that file; a
// name that no file can hold gives no address. Runs of "/" are one, as on the disk: a leading
// "//" would otherwise name a host.
QUrl BrowserView::FileUrl(const QString &fileName)
{
#ifdef Q_OS_WIN
    return QUrl::fromLocalFile(DiskName::Absolute(fileName));
#else
    const std::optional<QByteArray> path = DiskName::Bytes(DiskName::Absolute(fileName));
    if (!path || path->isEmpty())
        return QUrl();
    QByteArray single;
    for (const char c : *path) {
        if (c != '/' || !single.endsWith('/'))
            single.append(c);
    }
    return QUrl::fromEncoded("file://" + single.toPercentEncoding("/!$&'()*+,;=:@[]"),
                             QUrl::StrictMode);
#endif
}

// The engine's input goes to a child widget that the view makes: watch the user's keys and
// buttons there, so that the page knows a link was clicked by the user.
bool BrowserView::event(QEvent *event)
{
    if (event->type() == QEvent::ChildAdded) {
        QObject *child = static_cast<QChildEvent *>(event)->child();
        if (child->isWidgetType())
            child->installEventFilter(this);
    }
    return QWebEngineView::event(event);
}

bool BrowserView::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::KeyPress:
        m_page->UserActed();
        break;
    default:
        break;
    }
    return QWebEngineView::eventFilter(watched, event);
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
        AddAction(menu, QStringLiteral("Copia &indirizzo link"),
                  QWebEnginePage::CopyLinkToClipboard);
    }
    menu->addSeparator();
    AddAction(menu, QStringLiteral("&Seleziona tutto"), QWebEnginePage::SelectAll,
              !request->isContentEditable() || (flags & Flag::CanSelectAll));
    menu->popup(event->globalPos());
}
