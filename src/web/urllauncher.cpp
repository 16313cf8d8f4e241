#include "web/urllauncher.h"

#include "web/forkserving.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QUrl>

#include <cerrno>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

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

int g_launcher = -1;
constexpr int LongestAddress = 65536;
constexpr int Channel = 3; // the launcher's one descriptor beside standard input and output

// The launcher keeps standard input, output and error (for xdg-open's messages) and its
// channel, nothing else; nobody may read its memory or attach to it.
void KeepOnlyTheChannel(int channel)
{
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    if (channel != Channel && dup3(channel, Channel, O_CLOEXEC) < 0)
        _exit(1);
    if (close_range(Channel + 1, ~0U, 0) == 0)
        return;
    for (long fd = Channel + 1, end = sysconf(_SC_OPEN_MAX); fd < end; ++fd)
        close(int(fd));
}

// The launcher's whole life, in the process forked before any thread: it allocates nothing and
// touches nothing of Qt. Each address is started in a grandchild that nobody waits for, so no
// child is left behind.
[[noreturn]] void Serve(int channel)
{
    KeepOnlyTheChannel(channel);
    char address[LongestAddress + 1];
    for (;;) {
        const ssize_t length = recv(Channel, address, LongestAddress, 0);
        if (length < 0 && errno == EINTR)
            continue;
        if (length <= 0) // the program has ended
            _exit(0);
        address[length] = '\0';
        const pid_t child = fork();
        if (child == 0) {
            if (fork() == 0) {
                char name[] = "xdg-open";
                char *arguments[] = {name, address, nullptr};
                execvp(name, arguments);
                _exit(127);
            }
            _exit(0);
        }
        while (child > 0 && waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
}

} // namespace

namespace UrlLauncher {

void Fork()
{
    if (g_launcher < 0)
        g_launcher = ForkServing(Serve);
}

void HandleWebAddresses()
{
    auto *handler = new BrowserHandler(QCoreApplication::instance());
    QDesktopServices::setUrlHandler(QStringLiteral("http"), handler, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), handler, "open");
}

bool IsWebAddress(const QUrl &url)
{
    return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
}

bool Open(const QUrl &url)
{
    const QByteArray address = url.toEncoded();
    if (g_launcher < 0 || !IsWebAddress(url) || address.size() > LongestAddress)
        return false;
    return send(g_launcher, address.constData(), size_t(address.size()), MSG_NOSIGNAL) ==
           address.size();
}

} // namespace UrlLauncher

#include "urllauncher.moc"
