#include "web/webprofile.h"

#include "toolkit/platform.h"
#include "web/localfilehandler.h"
#include "web/localpagegate.h"
#include "web/localscheme.h"
#include "web/networkfilter.h"
#include "web/urllauncher.h"

#include <QCoreApplication>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

// The engine's teardown can wait on a page (a renderer that never answers): once the event
// loop has ended, the program ends within a bound whatever a page is doing.
void BoundShutdown()
{
    std::thread([] {
        std::this_thread::sleep_for(std::chrono::seconds(5));
        std::_Exit(0);
    }).detach();
}

} // namespace

namespace WebProfile {

void RegisterScheme()
{
    LocalScheme::Register();
}

void PrepareEngine()
{
    // The order matters: the launcher is forked before the environment changes and before the
    // filter, so that the browser it starts inherits neither.
    UrlLauncher::Start();
    Platform::PrepareWebEngine();
#ifdef Q_OS_LINUX
    if (!NetworkFilter::Install()) {
        std::fprintf(stderr, "lindavo: impossibile chiudere la rete alle pagine: il programma "
                             "non può partire.\n");
        std::exit(1);
    }
#endif
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, BoundShutdown);
}

void Configure(QWebEngineProfile *profile)
{
    // A page from the disk may come from anywhere: every load it makes passes the gate.
    LocalPageGate::InstallOn(profile);
    LocalFileHandler::InstallOn(profile);
    QWebEngineSettings *settings = profile->settings();
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
    settings->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
    // Pages are told that the user reads Italian (navigator.language, Accept-Language).
    profile->setHttpAcceptLanguage(QStringLiteral("it-IT,it"));
}

} // namespace WebProfile
