#include "common/lingua.h"
#include "main/frmprincipale.h"
#include "web/webprofile.h"

#include <QApplication>
#include <QByteArray>
#include <QList>
#include <QMutex>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

// While the application object is made, Qt's messages are held back. If it cannot be made,
// they are printed with Qt's reason and one line that says what failed, and the program ends
// with status 1, not an abort; otherwise they are handed on as they came.
struct Messaggio
{
    QtMsgType tipo;
    QByteArray categoria;
    QString testo;
};

QMutex g_bloccoMessaggi;
QList<Messaggio> g_messaggiAvvio;

// Qt's X11 platform says this when no X server answers.
bool SchermoMancante(const QList<Messaggio> &messaggi)
{
    for (const Messaggio &messaggio : messaggi)
        if (messaggio.categoria == "qt.qpa.xcb" &&
            messaggio.testo.contains(QLatin1String("could not connect to display")))
            return true;
    return false;
}

void Ripeti(const QList<Messaggio> &messaggi)
{
    for (const Messaggio &messaggio : messaggi) {
        QMessageLogger logger(nullptr, 0, nullptr, messaggio.categoria.constData());
        switch (messaggio.tipo) {
        case QtDebugMsg:
            logger.debug("%s", qPrintable(messaggio.testo));
            break;
        case QtInfoMsg:
            logger.info("%s", qPrintable(messaggio.testo));
            break;
        case QtWarningMsg:
            logger.warning("%s", qPrintable(messaggio.testo));
            break;
        case QtCriticalMsg:
        case QtFatalMsg:
            logger.critical("%s", qPrintable(messaggio.testo));
            break;
        }
    }
}

QList<Messaggio> Trattenuti()
{
    QMutexLocker blocco(&g_bloccoMessaggi);
    return std::exchange(g_messaggiAvvio, {});
}

// Inside a message handler Qt prints further messages bare: these are formatted here, as Qt
// would print them.
void Stampa(QtMsgType tipo, const QMessageLogContext &contesto, const QString &testo)
{
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(tipo, contesto, testo)));
}

void AvvioFallito(const QMessageLogContext &contesto, const QString &motivo)
{
    const QList<Messaggio> messaggi = Trattenuti();
    for (const Messaggio &messaggio : messaggi)
        Stampa(messaggio.tipo,
               QMessageLogContext(nullptr, 0, nullptr, messaggio.categoria.constData()),
               messaggio.testo);
    Stampa(QtFatalMsg, contesto, motivo);
    const QByteArray display = qgetenv("DISPLAY");
    if (SchermoMancante(messaggi))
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

void GestoreAvvio(QtMsgType tipo, const QMessageLogContext &contesto, const QString &testo)
{
    if (tipo == QtFatalMsg)
        AvvioFallito(contesto, testo);
    QMutexLocker blocco(&g_bloccoMessaggi);
    g_messaggiAvvio.append({tipo, QByteArray(contesto.category), testo});
}

void FineAvvio()
{
    qInstallMessageHandler(nullptr);
    Ripeti(Trattenuti());
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication::setApplicationName(QStringLiteral("Lindavo"));
    QApplication::setApplicationVersion(QStringLiteral(LINDAVO_VERSION));
    // Lets the desktop match the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(LINDAVO_APP_ID));
    // The program keeps nothing: Qt and Mesa would otherwise cache shaders under the home. Mesa
    // reads its setting when Qt makes its OpenGL context, with the application object, and
    // again for any context made later; the browser that the launcher starts keeps its own.
    QCoreApplication::setAttribute(Qt::AA_DisableShaderDiskCache);
    qputenv("MESA_SHADER_CACHE_DISABLE", "true");

    WebProfile::RegisterScheme();

    qInstallMessageHandler(GestoreAvvio);
    QApplication app(argc, argv);
    FineAvvio();
    Lingua::Imposta();
    // An empty display name, not a missing one: Qt then writes a window's empty caption as it
    // is, where it would put the application's name, and leaves "Errore" without a suffix.
    QGuiApplication::setApplicationDisplayName(QStringLiteral(""));
    // After the connection to the display, before the first page.
    qunsetenv("MESA_SHADER_CACHE_DISABLE");
    WebProfile::PrepareEngine();
    qputenv("MESA_SHADER_CACHE_DISABLE", "true");

    // The web engine starts after the window's first paint, with the window's view.
    FrmPrincipale principale;
    principale.showMaximized();
    return app.exec();
}
