#include "web/webprofile.h"

#include "web/decodedmedia.h"
#include "web/localscheme.h"
#include "web/networkfilter.h"
#include "web/urllauncher.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>
#include <QVersionNumber>

#include <unistd.h>

namespace {

// The Blink features that are off, in one switch: the engine keeps only the last of each.
QByteArray BlinkFeaturesOff()
{
    QStringList features = {QStringLiteral("SharedWorker"), QStringLiteral("WebTransport"),
                            QStringLiteral("WebGPU")};
    features += DecodedMedia::BlinkFeaturesOff();
    return " --disable-blink-features=" + features.join(QLatin1Char(',')).toLatin1();
}

// The engine keeps only the last --enable-features it is given: the features already asked for
// and this one go into one.
QByteArray WithFeature(const QByteArray &flags, const QString &feature)
{
    const QString prefix = QStringLiteral("--enable-features=");
    QStringList kept, features;
    for (const QString &flag : QProcess::splitCommand(QString::fromLocal8Bit(flags))) {
        if (flag.startsWith(prefix))
            features += flag.mid(prefix.size()).split(QLatin1Char(','), Qt::SkipEmptyParts);
        else if (flag.contains(QLatin1Char(' ')) || flag.contains(QLatin1Char('"')))
            kept += QLatin1Char('"') + QString(flag).replace("\"", "\"\"\"") + QLatin1Char('"');
        else
            kept += flag;
    }
    if (!features.contains(feature))
        features += feature;
    kept += prefix + features.join(QLatin1Char(','));
    return kept.join(QLatin1Char(' ')).toLocal8Bit();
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
    flags += BlinkFeaturesOff();
    // A page's body is parsed as a whole, not laid out again after every 64 KiB that Qt's loader
    // of the program's scheme hands over; the older engine knows no such feature.
    if (WebProfile::ReadsBodiesOffMainThread())
        flags = WithFeature(flags, QStringLiteral("ThreadedBodyLoader"));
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

bool ReadsBodiesOffMainThread()
{
    return QVersionNumber::fromString(QLatin1String(qWebEngineVersion())) >= QVersionNumber(6, 8);
}

bool PrepareEngine()
{
    UrlLauncher::HandleWebAddresses();
    SetSwitches();
    KeepSoundOffTheHome();
    return NetworkFilter::Install();
}

} // namespace WebProfile
