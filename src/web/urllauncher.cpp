#include "web/urllauncher.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QStandardPaths>
#include <QUrl>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

// The handler QDesktopServices calls for the two schemes.
class BrowserHandler : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~BrowserHandler() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    }

public slots:
    void open(const QUrl &url) { UrlLauncher::Open(url); }
};

#ifdef Q_OS_UNIX
int g_launcher = -1;
constexpr int LongestAddress = 65536;

// The launcher's whole life. It is forked from a process that may run threads, so it calls
// only async-signal-safe functions: no memory is allocated, nothing of Qt is touched. Each
// address is started in a grandchild that nobody waits for, so no child is left behind.
[[noreturn]] void Serve(int channel, const char *program)
{
    char address[LongestAddress + 1];
    for (;;) {
        const ssize_t length = recv(channel, address, LongestAddress, 0);
        if (length < 0 && errno == EINTR)
            continue;
        if (length <= 0) // the program has ended
            _exit(0);
        address[length] = '\0';
        const pid_t child = fork();
        if (child == 0) {
            if (fork() == 0) {
                sigset_t none;
                sigemptyset(&none);
                sigprocmask(SIG_SETMASK, &none, nullptr);
                char name[] = "xdg-open";
                char *arguments[] = {name, address, nullptr};
                execv(program, arguments);
                _exit(127);
            }
            _exit(0);
        }
        while (child > 0 && waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
}
#endif

} // namespace

namespace UrlLauncher {

void Start()
{
#ifdef Q_OS_UNIX
    if (g_launcher >= 0)
        return;
    const QByteArray program =
        QFile::encodeName(QStandardPaths::findExecutable(QStringLiteral("xdg-open")));
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0)
        return;
    const pid_t launcher = fork();
    if (launcher == 0) {
        close(ends[0]);
        Serve(ends[1], program.constData());
    }
    close(ends[1]);
    if (launcher < 0) {
        close(ends[0]);
        return;
    }
    g_launcher = ends[0];
    auto *handler = new BrowserHandler(QCoreApplication::instance());
    QDesktopServices::setUrlHandler(QStringLiteral("http"), handler, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), handler, "open");
#endif
}

bool IsWebAddress(const QUrl &url)
{
    return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
}

bool Open(const QUrl &url)
{
#ifdef Q_OS_UNIX
    const QByteArray address = url.toEncoded();
    if (g_launcher < 0 || !IsWebAddress(url) || address.size() > LongestAddress)
        return false;
    return send(g_launcher, address.constData(), size_t(address.size()), MSG_NOSIGNAL) ==
           address.size();
#else
    Q_UNUSED(url);
    return false;
#endif
}

} // namespace UrlLauncher

#include "urllauncher.moc"
