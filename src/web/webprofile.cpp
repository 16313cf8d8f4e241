#include "web/webprofile.h"

#include "web/localscheme.h"
#include "web/networkfilter.h"
#include "web/urllauncher.h"

#include <unistd.h>

namespace {

// The engine's switches, for every page. Off because a page that no one vetted meets them
// first, and an engine flaw there takes the renderer over: V8's JIT compilers (and with them
// WebAssembly), WebGL and WebGPU; and canvas reads, because a page could read the pixels of any
// image it names. Shared workers load their scripts and data past the request interceptor of
// this engine, so they are off; so is WebTransport, where the engine still has that switch
// (Qt 6.4: Qt 6.8 ignores it, and the network filter stops it). The rest only ever tries the
// network, which the network filter shuts off anyway: the resolver rules map every host name to
// none, so no name is looked up; WebRTC sends no UDP of its own; nothing is fetched in the
// background.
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

bool PrepareEngine()
{
    UrlLauncher::HandleWebAddresses();
    SetSwitches();
    return NetworkFilter::Install();
}

} // namespace WebProfile
