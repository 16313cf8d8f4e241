/*
 * Runs an Xvfb display of its own, with a window manager if one is named, and starts client
 * programs on it. start() learns the display number from the server, and environment() and run()
 * then point clients at it, so they are of use only after that. The destructor stops both
 * processes, including after a start that failed halfway.
 */
#include "xserver.h"

#include "harness.h"

#include <QDeadlineTimer>

namespace Harness {

namespace {

// SIGTERM to the process, SIGKILL if it has not ended in time; waited on its finished signal.
void Stop(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

} // namespace

XServer::~XServer()
{
    stop();
}

bool XServer::start(const QString &windowManager, QString *error)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    // -displayfd: the server picks a free display and writes its number to our stdout.
    m_server.start(QStringLiteral("Xvfb"),
                   {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                    QStringLiteral("0"), QStringLiteral("1280x1024x24"),
                    QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!m_server.waitForStarted(5000))
        return fail(QStringLiteral("Xvfb did not start: is it installed?"));
    QByteArray number;
    const bool told = WaitFor(
        [this, &number] {
            // Output may come in pieces, and each read empties the buffer, so the pieces are
            // joined until the newline: 9 alone might be the start of 99. A server that dies ends
            // the wait early.
            number += m_server.readAllStandardOutput();
            return number.contains('\n') || m_server.state() == QProcess::NotRunning;
        },
        15000);
    if (!told || !number.contains('\n'))
        return fail(QStringLiteral("Xvfb gave no display number"));
    // For example, 99 and a newline become :99.
    m_display = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
    if (windowManager.isEmpty())
        return true;

    // environment() reads m_display, so this must follow the server's answer.
    m_windowManager.setProcessEnvironment(environment());
    m_windowManager.start(windowManager, {});
    if (!m_windowManager.waitForStarted(5000))
        return fail(windowManager + QStringLiteral(" did not start: is it installed?"));
    // Ready once it has announced itself on the root window.
    const QDeadlineTimer deadline(15000);
    // Each look runs xprop to its end, which paces the loop.
    while (!windowManagerReady())
        if (deadline.hasExpired() || m_windowManager.state() == QProcess::NotRunning)
            return fail(windowManager + QStringLiteral(" did not take the display"));
    return true;
}

void XServer::stop()
{
    // The window manager is a client of the server, so it ends first, while its display still
    // exists.
    Stop(m_windowManager);
    Stop(m_server);
}

QProcessEnvironment XServer::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Without these two removals a Qt client could follow an inherited platform or Wayland session
    // instead of DISPLAY.
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    return environment;
}

QByteArray XServer::run(const QString &program, const QStringList &arguments, int timeoutMs) const
{
    QProcess client;
    client.setProcessEnvironment(environment());
    client.start(program, QStringList{QStringLiteral("-display"), m_display} + arguments);
    // A client that overruns is killed, and what it had written by then is still returned.
    if (!client.waitForFinished(timeoutMs))
        client.kill();
    return client.readAllStandardOutput();
}

bool XServer::windowManagerReady() const
{
    return run(QStringLiteral("xprop"),
               {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
        .contains("window id");
}

} // namespace Harness
