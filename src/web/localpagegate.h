#pragma once

#include <QString>
#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>

class QWebEngineProfile;

// The one gate every load of a page passes: an allow-list. The file the user chose shows in
// the main frame whatever its type; otherwise only local web pages (in the main frame, frames,
// objects and embeds), style sheets, scripts, images, fonts, media and favicons load, each
// only as a regular file whose real name (links followed) has an extension of its kind.
// Nothing else loads: no other kind of request, no other scheme, no address.
class LocalPageGate : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT

public:
    // Puts one gate on the profile, owned by it; a second call does nothing.
    static void InstallOn(QWebEngineProfile *profile);

    // Tells the profile's gate the address of the file the user chose; without a gate it does
    // nothing.
    static void Choose(QWebEngineProfile *profile, const QUrl &file);

    void interceptRequest(QWebEngineUrlRequestInfo &info) override;

private:
    explicit LocalPageGate(QObject *parent) : QWebEngineUrlRequestInterceptor(parent) {}

    bool Lets(const QWebEngineUrlRequestInfo &info) const;

    QString chosen; // the chosen file's real name
};
