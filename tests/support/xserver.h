#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

namespace Harness {

// An Xvfb of its own on a free display (-displayfd), with a window manager where the behaviour
// depends on one. Both are stopped by their process ids when it goes.
class XServer
{
public:
    XServer() = default;
    XServer(const XServer &) = delete;
    XServer &operator=(const XServer &) = delete;
    ~XServer();

    // Starts the server, then the window manager if one is named, and waits until each is
    // ready; on failure `error` says why.
    bool start(const QString &windowManager = QString(), QString *error = nullptr);
    void stop();

    QString display() const { return m_display; }
    qint64 serverPid() const { return m_server.processId(); }
    // The environment of a program on this display, without the offscreen platform.
    QProcessEnvironment environment() const;
    // Runs an X client on the display and returns what it printed.
    QByteArray run(const QString &program, const QStringList &arguments,
                   int timeoutMs = 5000) const;

private:
    bool windowManagerReady() const;

    QProcess m_server;
    QProcess m_windowManager;
    QString m_display;
};

} // namespace Harness
