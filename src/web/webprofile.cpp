#include "web/webprofile.h"

#include "web/decodedmedia.h"
#include "web/localscheme.h"
#include "web/networkfilter.h"
#include "web/urllauncher.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

namespace {

// Chromium keeps only the last of each feature switch it is given: every feature the program
// turns on or off goes into these lists, and each list is given once.
QByteArray FeatureSwitches()
{
    QStringList blinkOff = {QStringLiteral("SharedWorker"), QStringLiteral("WebTransport"),
                            QStringLiteral("WebGPU")};
    blinkOff += DecodedMedia::BlinkFeaturesOff();
    const QStringList featuresOn;
    const QStringList featuresOff;
    QByteArray switches;
    const auto add = [&switches](const char *name, const QStringList &features) {
        if (!features.isEmpty())
            switches += QByteArray(" --") + name + '=' + features.join(QLatin1Char(',')).toLatin1();
    };
    add("disable-blink-features", blinkOff);
    add("enable-features", featuresOn);
    add("disable-features", featuresOff);
    return switches;
}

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
             " \"--host-resolver-rules=MAP * ~NOTFOUND\""
             " --force-webrtc-ip-handling-policy=disable_non_proxied_udp"
             " --disable-background-networking";
    flags += FeatureSwitches();
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());
}

// Without a runtime folder (outside a desktop session), the engine's sound client would note
// one under the home (~/.config/pulse) and make another in /tmp, both left behind: it gets a
// private one, made before the engine starts and removed when the program ends.
void KeepSoundOffTheHome()
{
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") ||
        !qEnvironmentVariableIsEmpty("PULSE_RUNTIME_PATH"))
        return;
    static QTemporaryDir sound(QDir::tempPath() + QStringLiteral("/lindavo-XXXXXX"));
    if (sound.isValid())
        qputenv("PULSE_RUNTIME_PATH", QFile::encodeName(sound.path()));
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
    KeepSoundOffTheHome();
    return NetworkFilter::Install();
}

} // namespace WebProfile
