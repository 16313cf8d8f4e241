#include "common/language.h"
#include "main/frmprincipale.h"
#include "main/quitsignals.h"
#include "web/diskhelper.h"
#include "web/urllauncher.h"
#include "web/webprofile.h"

#include <QApplication>
#include <QByteArray>
#include <QLoggingCategory>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

// While the application object is made, a fatal message of Qt ends the program with status 1,
// not an abort: after Qt's reason, one line says what failed. Every message is printed by Qt's
// own handler as it comes.
QtMessageHandler g_qtHandler = nullptr;
std::atomic_bool g_noDisplay = false;

void StartupHandler(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // Qt's X11 platform says this when no X server answers.
    if (qstrcmp(context.category, "qt.qpa.xcb") == 0 &&
        text.contains(QLatin1String("could not connect to display")))
        g_noDisplay = true;
    g_qtHandler(type, context, text);
    if (type != QtFatalMsg)
        return;
    const QByteArray display = qgetenv("DISPLAY");
    if (g_noDisplay)
        std::fprintf(stderr,
                     "lindavo: impossibile raggiungere lo schermo (DISPLAY=%s): il programma non "
                     "può partire.\n",
                     display.isEmpty() ? "non impostato" : display.constData());
    else
        std::fprintf(stderr, "lindavo: impossibile avviare l'interfaccia grafica: il programma "
                             "non può partire.\n");
    std::fflush(stderr);
    std::_Exit(1);
}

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

int main(int argc, char *argv[])
{
    // First: what the launcher starts gets the environment the user gave the program, and the
    // launcher nothing of what the program opens from here on.
    UrlLauncher::Fork();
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

    g_qtHandler = qInstallMessageHandler(StartupHandler);
    QApplication app(argc, argv);
    qInstallMessageHandler(g_qtHandler);
    // The engine's notes on how it started (Qt 6.4 gives them as information, later releases
    // as debug messages, which Qt keeps quiet for its own categories) are printed only when
    // QT_LOGGING_RULES asks for them.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    Language::SetItalian();
    // An empty display name, not a missing one: Qt then writes a window's empty caption as it
    // is, where it would put the application's name, and leaves "Errore" without a suffix.
    QGuiApplication::setApplicationDisplayName(QStringLiteral(""));
    // After the connection to the display, before the first page.
    WebProfile::PrepareEngine();
    QObject::connect(&app, &QCoreApplication::aboutToQuit, BoundShutdown);
    QuitSignals::Install();

    // The web engine starts after the window's first paint, with the window's view.
    FrmPrincipale principale;
    principale.showMaximized();
    return app.exec();
}
