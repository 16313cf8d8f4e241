#pragma once

#include "web/localscheme.h"

#include <QWebEngineUrlRequestInterceptor>

#include <optional>

// The one gate every load of a page passes: an allow-list of request kinds. Only local web pages
// (in the main frame, frames, objects and embeds), style sheets, scripts, images, fonts, media
// and favicons load, and only through the program's own scheme; each request let through gets
// the stamp of its kind, which the scheme's handler asks for before it opens a file. Nothing
// else loads: no other kind of request, no other scheme, no address. The gate touches no disk.
class LocalPageGate : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT

public:
    explicit LocalPageGate(QObject *parent) : QWebEngineUrlRequestInterceptor(parent) {}

    void interceptRequest(QWebEngineUrlRequestInfo &info) override;

    // What a request of that type for that address may fetch; none for a request refused.
    static std::optional<LocalScheme::Admission> Admit(QWebEngineUrlRequestInfo::ResourceType type,
                                                       const QUrl &url);
};
