#include "main/frmprincipale.h"
#include "toolkit/webprofile.h"

#include <QApplication>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

namespace {

// While the application object is made, Qt's messages are held back: if the platform cannot
// be reached, one clear line replaces them and the program ends with status 1, not an abort.
QStringList g_messaggiAvvio;
QtMessageHandler g_gestorePrecedente = nullptr;

void GestoreAvvio(QtMsgType tipo, const QMessageLogContext &contesto, const QString &testo)
{
    if (tipo == QtFatalMsg) {
        std::fprintf(stderr,
                     "lindavo: impossibile raggiungere lo schermo (DISPLAY=%s): il "
                     "programma non può partire.\n",
                     qgetenv("DISPLAY").isEmpty() ? "non impostato" : qgetenv("DISPLAY").data());
        std::fflush(stderr);
        std::_Exit(1);
    }
    Q_UNUSED(contesto);
    g_messaggiAvvio << testo;
}

void FineAvvio()
{
    qInstallMessageHandler(g_gestorePrecedente);
    for (const QString &messaggio : std::as_const(g_messaggiAvvio))
        qWarning("%s", qPrintable(messaggio));
    g_messaggiAvvio.clear();
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication::setApplicationName(QStringLiteral("Lindavo"));
    QApplication::setApplicationVersion(QStringLiteral(LINDAVO_VERSION));
    // Lets the desktop match the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(LINDAVO_APP_ID));

    g_gestorePrecedente = qInstallMessageHandler(GestoreAvvio);
    QApplication app(argc, argv);
    FineAvvio();
    // An empty display name, not a missing one: Qt then writes a window's empty caption as it
    // is, where it would put the application's name, and leaves "Errore" without a suffix.
    QGuiApplication::setApplicationDisplayName(QStringLiteral(""));
    // After the connection to the display, before the first page.
    WebProfile::PrepareEngine();

    // The web engine starts after the window's first paint, with the window's view.
    FrmPrincipale principale;
    principale.showMaximized();
    return app.exec();
}
