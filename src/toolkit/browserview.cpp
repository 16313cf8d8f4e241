#include "toolkit/browserview.h"

#include "toolkit/diskname.h"

// The view's page is made on the default profile, which the program configures at start.
BrowserView::BrowserView(QWidget *parent) : QWebEngineView(parent) {}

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
