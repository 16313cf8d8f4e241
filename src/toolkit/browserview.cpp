#include "toolkit/browserview.h"

#include <QFileInfo>

// The view's page is made on the default profile, which the program configures at start.
BrowserView::BrowserView(QWidget *parent) : QWebEngineView(parent) {}

void BrowserView::Navigate(const QString &address)
{
    load(FileUrl(address));
}

QUrl BrowserView::FileUrl(const QString &fileName)
{
    return QUrl::fromLocalFile(QFileInfo(fileName).absoluteFilePath());
}
