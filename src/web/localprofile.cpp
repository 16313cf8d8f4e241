#include "web/localprofile.h"

#include "web/decodedmedia.h"
#include "web/localfilehandler.h"
#include "web/localpagegate.h"
#include "web/localscheme.h"
#include "web/pagestorage.h"

#include <QCoreApplication>
#include <QDir>
#include <QWebEngineSettings>

LocalProfile *LocalProfile::Instance()
{
    // Owned by the application object: it goes after every page, which must go before it.
    static LocalProfile *const profile = new LocalProfile;
    return profile;
}

LocalProfile::LocalProfile()
    : QWebEngineProfile(QCoreApplication::instance()), m_handler(new LocalFileHandler(this)),
      m_storage(QDir::tempPath() + QStringLiteral("/lindavo-XXXXXX"))
{
    // A page from the disk may come from anywhere: every load it makes passes the gate.
    setUrlRequestInterceptor(new LocalPageGate(this));
    installUrlSchemeHandler(LocalScheme::Name.toLatin1(), m_handler);
    PageStorage::InstallOn(this);
    DecodedMedia::InstallOn(this);
    QWebEngineSettings *rules = settings();
    rules->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    rules->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
    // A file dropped on the view is not shown: only a file the user opens is.
    rules->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    rules->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
    rules->setAttribute(QWebEngineSettings::WebGLEnabled, false);
    if (m_storage.isValid())
        setPersistentStoragePath(m_storage.path());
    // Pages are told that the user reads Italian (navigator.language, Accept-Language).
    setHttpAcceptLanguage(QStringLiteral("it-IT,it"));
}

void LocalProfile::SetChosenFile(const QUrl &address)
{
    m_handler->SetChosenFile(address);
}
