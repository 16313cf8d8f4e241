#include "web/engine.h"

#include "common/language.h"
#include "web/diskhelper.h"
#include "web/urllauncher.h"
#include "web/webprofile.h"

#include <QLoggingCategory>

namespace Engine {

std::unique_ptr<QApplication> Start(int &argc, char **argv)
{
    // What the launcher starts gets the environment the user gave the program, and the
    // launcher nothing of what the program opens from here on.
    UrlLauncher::Fork();
    // Then the disk helper, likewise before any thread.
    DiskHelper::Fork();
    QApplication::setApplicationName(QStringLiteral("Lindavo"));
    QApplication::setApplicationVersion(QStringLiteral(LINDAVO_VERSION));
    // Lets the desktop match the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(LINDAVO_APP_ID));
    // The program keeps nothing: Qt and Mesa would otherwise cache shaders under the home. Mesa
    // reads its setting when Qt makes its OpenGL context, with the application object, and
    // again for any context made later.
    QCoreApplication::setAttribute(Qt::AA_DisableShaderDiskCache);
    qputenv("MESA_SHADER_CACHE_DISABLE", "true");
    // A screen reader reads the page only when this is set before the application object.
    qputenv("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", "1");
    WebProfile::RegisterScheme();

    auto app = std::make_unique<QApplication>(argc, argv);
    // The engine's notes on how it started (Qt 6.4 gives them as information, later releases
    // as debug messages, which Qt keeps quiet for its own categories) are printed only when
    // QT_LOGGING_RULES asks for them.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    // An empty display name, not a missing one: Qt then writes a window's empty caption as it
    // is, where it would put the application's name, and leaves "Errore" without a suffix.
    QGuiApplication::setApplicationDisplayName(QStringLiteral(""));
    Language::SetItalian();
    // After the connection to the display, before the first page.
    if (!WebProfile::PrepareEngine())
        return nullptr;
    return app;
}

} // namespace Engine
