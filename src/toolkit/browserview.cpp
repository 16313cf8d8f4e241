#include "toolkit/browserview.h"

#include "toolkit/localfileinterceptor.h"

#include <QFileInfo>
#include <QWebEngineProfile>

BrowserView::BrowserView(QWidget *parent) : QWebEngineView(parent)
{
    // The view's page is made on the default profile; a page from the disk may come from
    // anywhere, so keep it from reading other local files.
    LocalFileInterceptor::InstallOn(QWebEngineProfile::defaultProfile());
}

void BrowserView::Navigate(const QString &address)
{
    load(FileUrl(address));
}

QUrl BrowserView::FileUrl(const QString &fileName)
{
    return QUrl::fromLocalFile(QFileInfo(fileName).absoluteFilePath());
}
