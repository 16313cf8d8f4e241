#include "web/webprofile.h"

#include "web/caretbrowsing.h"
#include "web/localfilehandler.h"
#include "web/localpagegate.h"
#include "web/localscheme.h"
#include "web/networkfilter.h"
#include "web/urllauncher.h"

#include <QDir>
#include <QTemporaryDir>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include <cstdio>
#include <cstdlib>

#include <unistd.h>

namespace {

// The engine's switches, for every page. Off because a page that no one vetted meets them
// first, and an engine flaw there takes the renderer over: V8's JIT compilers (and with them
// WebAssembly), WebGL and WebGPU; and canvas reads, because a page could read the pixels of any
// image it names. Shared workers load their scripts and data past the request interceptor of
// this engine, so they are off; so is WebTransport, where the engine still has that switch
// (Qt 6.4: Qt 6.8 ignores it, and the network filter stops it). The rest only ever tries the
// network, which the network filter shuts off anyway: no host name is looked up, WebRTC sends
// no UDP of its own, nothing is fetched in the background.
void SetSwitches()
{
    WebProfile::TurnOffSandboxForRoot();
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    flags += " \"--js-flags=--jitless --no-expose-wasm\""
             " --disable-3d-apis"
             " --disable-reading-from-canvas"
             " --disable-blink-features=SharedWorker,WebTransport,WebGPU"
             " \"--host-resolver-rules=MAP * ~NOTFOUND\""
             " --force-webrtc-ip-handling-policy=disable_non_proxied_udp"
             " --disable-background-networking";
    // With a screen reader on the desktop, pages are read by a caret that the arrow keys move.
    flags += " " + CaretBrowsing::Switch();
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());
}

} // namespace

namespace WebProfile {

void RegisterScheme()
{
    LocalScheme::Register();
}

void TurnOffSandboxForRoot()
{
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

void PrepareEngine()
{
    UrlLauncher::HandleWebAddresses();
    SetSwitches();
    if (!NetworkFilter::Install()) {
        std::fprintf(stderr, "lindavo: impossibile chiudere la rete alle pagine: il programma "
                             "non può partire.\n");
        std::exit(1);
    }
}

void Configure(QWebEngineProfile *profile)
{
    // A page from the disk may come from anywhere: every load it makes passes the gate.
    LocalPageGate::InstallOn(profile);
    LocalFileHandler::InstallOn(profile);
    QWebEngineSettings *settings = profile->settings();
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
    // A file dropped on the view is not shown: only a file the user opens is.
    settings->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    settings->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
    settings->setAttribute(QWebEngineSettings::WebGLEnabled, false);
    // The profile keeps nothing, but the engine still makes folders in its storage path when a
    // page asks for storage (indexedDB, caches, navigator.storage): they go to a private
    // temporary folder, never under the home, and go with the program.
    static QTemporaryDir storage(QDir::tempPath() + QStringLiteral("/lindavo-XXXXXX"));
    if (storage.isValid())
        profile->setPersistentStoragePath(storage.path());
    // Pages are told that the user reads Italian (navigator.language, Accept-Language).
    profile->setHttpAcceptLanguage(QStringLiteral("it-IT,it"));
}

} // namespace WebProfile
