#include "web/localpagegate.h"

#include "toolkit/diskname.h"

#include <QFileInfo>
#include <QSet>
#include <QWebEngineProfile>

#include <optional>

#include <climits>
#include <cstdlib>
#include <sys/stat.h>

using Info = QWebEngineUrlRequestInfo;

namespace {

// What a file is, by the extension of its real name.
enum class Kind { Page, StyleSheet, Script, Image, Font, Media, Other };

Kind KindOf(const QString &realName)
{
    static const QSet<QString> pages{"htm", "html", "xhtml", "xht", "shtml"};
    static const QSet<QString> images{"png", "apng", "jpg", "jpeg", "jfif", "pjpeg", "pjp",
                                      "gif", "bmp",  "ico", "cur",  "webp", "avif",  "svg"};
    static const QSet<QString> fonts{"ttf", "otf", "ttc", "woff", "woff2"};
    static const QSet<QString> media{"mp3", "m4a", "aac", "wav", "flac", "opus", "oga",
                                     "ogg", "ogv", "mp4", "m4v", "mov",  "webm"};
    const QString suffix = QFileInfo(realName).suffix().toLower();
    if (pages.contains(suffix))
        return Kind::Page;
    if (suffix == QLatin1String("css"))
        return Kind::StyleSheet;
    if (suffix == QLatin1String("js") || suffix == QLatin1String("mjs"))
        return Kind::Script;
    if (images.contains(suffix))
        return Kind::Image;
    if (fonts.contains(suffix))
        return Kind::Font;
    if (media.contains(suffix))
        return Kind::Media;
    return Kind::Other;
}

// The kind a request may fetch. Every kind of request not named here is refused, also those
// that a later engine adds: a JSON module (a script request on one engine, a kind of its own
// on another), fetch and XMLHttpRequest, workers, prefetch, pings, reports, WebSockets.
std::optional<Kind> KindAllowed(Info::ResourceType type)
{
    switch (type) {
    case Info::ResourceTypeMainFrame:
    case Info::ResourceTypeSubFrame: // <object> and <embed> of a document arrive as this too
    case Info::ResourceTypeObject:
        return Kind::Page;
    case Info::ResourceTypeStylesheet:
        return Kind::StyleSheet;
    case Info::ResourceTypeScript:
        return Kind::Script;
    case Info::ResourceTypeImage:
    case Info::ResourceTypeFavicon:
        return Kind::Image;
    case Info::ResourceTypeFontResource:
        return Kind::Font;
    case Info::ResourceTypeMedia:
        return Kind::Media;
    default:
        return std::nullopt;
    }
}

// A file URL's real name: symbolic links followed, and only for a regular file on this
// machine (never a folder, a pipe, a device or a socket, which could hang the reader). Empty
// otherwise. The name is taken byte for byte, so that a name that is not UTF-8 is
// judged as the very file the engine would open.
QString RealFileName(const QUrl &url)
{
    if (!url.isLocalFile() || !url.host().isEmpty())
        return QString();
    const QByteArray path =
        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    char real[PATH_MAX];
    struct stat status;
    if (path.isEmpty() || path.contains('\0') || !realpath(path.constData(), real) ||
        stat(real, &status) != 0 || !S_ISREG(status.st_mode))
        return QString();
    return DiskName::Text(real);
}

} // namespace

void LocalPageGate::InstallOn(QWebEngineProfile *profile)
{
    if (profile->findChild<LocalPageGate *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    profile->setUrlRequestInterceptor(new LocalPageGate(profile));
}

void LocalPageGate::Choose(QWebEngineProfile *profile, const QUrl &file)
{
    if (auto *gate = profile->findChild<LocalPageGate *>(QString(), Qt::FindDirectChildrenOnly))
        gate->chosen = RealFileName(file);
}

void LocalPageGate::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    if (!Lets(info))
        info.block(true);
}

bool LocalPageGate::Lets(const QWebEngineUrlRequestInfo &info) const
{
    const std::optional<Kind> allowed = KindAllowed(info.resourceType());
    if (!allowed)
        return false;
    const QString realName = RealFileName(info.requestUrl());
    if (realName.isEmpty())
        return false;
    if (info.resourceType() == Info::ResourceTypeMainFrame && realName == chosen)
        return true;
    return KindOf(realName) == *allowed;
}
