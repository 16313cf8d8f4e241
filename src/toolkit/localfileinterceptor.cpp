#include "toolkit/localfileinterceptor.h"

#include <QFileInfo>
#include <QWebEngineProfile>

using Info = QWebEngineUrlRequestInfo;

namespace {

bool HasSuffix(const QUrl &url, const QStringList &suffixes)
{
    return suffixes.contains(QFileInfo(url.path()).suffix(), Qt::CaseInsensitive);
}

bool IsWebPage(const QUrl &url)
{
    return HasSuffix(url, {QStringLiteral("htm"), QStringLiteral("html"), QStringLiteral("xhtml"),
                           QStringLiteral("shtml")});
}

// Only local content can reach a file URL at all, so who asks is not looked at: a sandboxed
// frame's opaque origin or a blob worker is refused the same as the page itself.
bool Refuses(Info::ResourceType type, const QUrl &url)
{
    if (!url.isLocalFile())
        return false;
    switch (type) {
    case Info::ResourceTypeXhr:         // fetch and EventSource too
    case Info::ResourceTypeSubResource: // <link rel=preload as=fetch>, which fetch() then reuses
    case Info::ResourceTypeWorker:
    case Info::ResourceTypeSharedWorker:
    case Info::ResourceTypeServiceWorker:
        return true;
    case Info::ResourceTypeScript: // a JSON module hands the script the file's whole content
        return HasSuffix(url, {QStringLiteral("json")});
    case Info::ResourceTypeSubFrame: // <object> and <embed> of a document arrive as this too
    case Info::ResourceTypeObject:
    case Info::ResourceTypePluginResource:
        return !IsWebPage(url);
    default:
        return false;
    }
}

} // namespace

void LocalFileInterceptor::InstallOn(QWebEngineProfile *profile)
{
    if (profile->findChild<LocalFileInterceptor *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    profile->setUrlRequestInterceptor(new LocalFileInterceptor(profile));
}

void LocalFileInterceptor::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    if (Refuses(info.resourceType(), info.requestUrl()))
        info.block(true);
}
