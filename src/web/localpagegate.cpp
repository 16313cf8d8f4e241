#include "web/localpagegate.h"

using Info = QWebEngineUrlRequestInfo;
using LocalScheme::Kind;

namespace {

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

} // namespace

void LocalPageGate::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    const std::optional<LocalScheme::Admission> admission =
        Admit(info.resourceType(), info.requestUrl());
    if (admission)
        info.setHttpHeader(LocalScheme::StampHeader(), LocalScheme::Stamp(*admission));
    else
        info.block(true);
}

std::optional<LocalScheme::Admission> LocalPageGate::Admit(Info::ResourceType type, const QUrl &url)
{
    const std::optional<Kind> kind = KindAllowed(type);
    if (!kind || url.scheme() != LocalScheme::Name)
        return std::nullopt;
    return LocalScheme::Admission{*kind, type == Info::ResourceTypeMainFrame};
}
