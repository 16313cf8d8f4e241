#include "main/frmprincipale.h"
#include "main/quitsignals.h"
#include "web/engine.h"

#include <QApplication>
#include <QByteArray>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

// While the program starts, a fatal message of Qt ends the program with status 1,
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
    g_qtHandler = qInstallMessageHandler(StartupHandler);
    const std::unique_ptr<QApplication> app = Engine::Start(argc, argv);
    qInstallMessageHandler(g_qtHandler);
    if (!app) {
        std::fprintf(stderr, "lindavo: impossibile chiudere la rete alle pagine: il programma "
                             "non può partire.\n");
        return 1;
    }
    QObject::connect(app.get(), &QCoreApplication::aboutToQuit, BoundShutdown);
    QuitSignals::Install();

    // The web engine starts after the window's first paint, with the window's view.
    FrmPrincipale principale;
    principale.showMaximized();
    return app->exec();
}
