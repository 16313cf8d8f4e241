/*
 * Turns a signal into an ordinary event: the handler only writes a byte to a pipe, and a notifier
 * on the read end, run by the event loop, empties it and calls exit(0).
 */
#include "main/quitsignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace QuitSignals {

namespace {

int g_pipe[2] = {-1, -1};

// All a handler may do: the byte wakes the event loop, which quits there.
void Caught(int)
{
    const int saved = errno;
    const char byte = 0;
    [[maybe_unused]] const ssize_t written = write(g_pipe[1], &byte, 1);
    errno = saved;
}

} // namespace

void Install()
{
    // A second call changes nothing, and without a pipe the signals keep their earlier handling.
    // Non-blocking ends let the drain below stop at an empty pipe and keep a handler from waiting
    // on a full one.
    if (g_pipe[0] >= 0 || pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto *notifier =
        new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char bytes[16];
        while (read(g_pipe[0], bytes, sizeof bytes) > 0) {
        }
        QCoreApplication::exit(0);
    });
    struct sigaction action = {};
    action.sa_handler = Caught;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &action, nullptr);
}

} // namespace QuitSignals
