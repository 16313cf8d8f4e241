#include "web/localfile.h"

#include "toolkit/diskname.h"
#include "web/diskhelper.h"
#include "web/filekinds.h"

#include <QMutexLocker>
#include <QSocketNotifier>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <utility>

namespace LocalFile {

namespace {

// O_NONBLOCK keeps the open from hanging if a pipe has taken the file's place since it was looked
// at; O_NOCTTY keeps a terminal from becoming the process's own; O_CLOEXEC keeps the descriptor
// out of programs started later.
constexpr int OpenFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

// Opens the resolved name with no symbolic link anywhere on its way. Where the kernel or a
// filter has no openat2, the last part is opened without following a link and the file's name,
// as the kernel gives it, must be the name that was resolved.
int OpenResolved(const char *real)
{
    // Zeroed in full: the kernel refuses a mode that is not zero when no file is being created.
    open_how how{};
    how.flags = OpenFlags;
    // The name comes from realpath and held no link then, so a link met now means that the path
    // has changed since, and the open fails.
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const int fd = int(syscall(SYS_openat2, AT_FDCWD, real, &how, sizeof how));
    // ENOSYS and EPERM say that the call itself is not to be had; any other error is about the
    // file and goes back with errno as it stands.
    if (fd >= 0 || (errno != ENOSYS && errno != EPERM))
        return fd;
    // O_NOFOLLOW covers the last part only. A folder on the way that has become a link is caught
    // by the comparison below: if /a/b now leads to /c, opening /a/b/x.htm gives the name
    // /c/x.htm, which differs.
    const int opened = open(real, OpenFlags | O_NOFOLLOW);
    if (opened < 0)
        return -1;
    char name[PATH_MAX + 1];
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(opened);
    // readlink adds no closing zero, so the name is bounded by the length it returns.
    const ssize_t length = readlink(link.constData(), name, PATH_MAX);
    if (length < 0 || QByteArrayView(name, length) != QByteArrayView(real)) {
        close(opened);
        // Set after the close, which may change errno itself; the caller reads it to choose the
        // refusal.
        errno = ELOOP;
        return -1;
    }
    return opened;
}

// The type the program gives a file: by the extension of its real name; for the chosen file of
// another kind, text when its first bytes hold no control characters but those of text.
QByteArray MimeType(const QString &realName, int fd)
{
    if (const FileKinds::FileKind *known = FileKinds::Of(realName))
        return known->mimeType;
    char start[512];
    const ssize_t length = pread(fd, start, sizeof start, 0);
    for (ssize_t i = 0; i < length; ++i) {
        const uchar c = uchar(start[i]);
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != 0x1B)
            return QByteArrayLiteral("application/octet-stream");
    }
    return length < 0 ? QByteArrayLiteral("application/octet-stream")
                      : QByteArrayLiteral("text/plain");
}

// Whether the kernel keeps a user from linking files that are neither the user's own nor
// writable by the user (fs.protected_hardlinks); read once, as a program's setting.
bool LinksProtected()
{
    static const bool on = [] {
        const int fd = open("/proc/sys/fs/protected_hardlinks", O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        char value[4] = {};
        const ssize_t length = read(fd, value, sizeof value - 1);
        close(fd);
        return length > 0 && QByteArrayView(value, length).trimmed() == "1";
    }();
    return on;
}

// Whether this user could have given the opened file its other names: then they may be there to
// make a page of a file the user keeps (a "logo.htm" linked to a key). Where the kernel protects
// links, a file of another user that this one may not write was linked by someone else, as dpkg
// links the files that packages share; root links anything.
bool UserCouldLink(int fd, const struct stat &status)
{
    if (!LinksProtected() || geteuid() == 0 || status.st_uid == geteuid())
        return true;
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    if (faccessat(AT_FDCWD, self.constData(), W_OK, AT_EACCESS) == 0)
        return true;
    // On a read-only mount the kernel answers before it looks at who may write: then by the mode.
    return errno != EACCES && (errno != EROFS || (status.st_mode & (S_IWGRP | S_IWOTH)) != 0);
}

// Takes errno as the failed call left it, so no other call may come between. All but a missing
// file or folder, such as a denied access or a link refused with ELOOP, is Unreadable.
Refusal Failed(int error)
{
    return error == ENOENT || error == ENOTDIR ? Refusal::Missing : Refusal::Unreadable;
}

} // namespace

Opened Open(const QString &name, const LocalScheme::Admission &admission, bool chosen)
{
    const std::optional<QByteArray> path = DiskName::Bytes(name);
    char real[PATH_MAX];
    if (!path || path->isEmpty() || !realpath(path->constData(), real))
        return {-1, 0, {}, path ? Failed(errno) : Refusal::Missing};
    // A pipe or a device is never opened: reading it could hang, opening some has effects.
    struct stat status;
    if (lstat(real, &status) != 0)
        return {-1, 0, {}, Failed(errno)};
    if (!S_ISREG(status.st_mode))
        return {-1, 0, {}, Refusal::NotAFile};
    const int fd = OpenResolved(real);
    if (fd < 0)
        return {-1, 0, {}, Failed(errno)};
    const QString realName = DiskName::Text(real);
    const bool shownAsChosen = chosen && admission.mainFrame;
    Refusal refusal = Refusal::None;
    if (fstat(fd, &status) != 0)
        refusal = Refusal::Unreadable;
    else if (!S_ISREG(status.st_mode))
        refusal = Refusal::NotAFile;
    else if (!shownAsChosen && LocalScheme::KindOf(realName) != admission.kind)
        refusal = Refusal::WrongKind;
    else if (!shownAsChosen && status.st_nlink > 1 && UserCouldLink(fd, status))
        refusal = Refusal::HardLink;
    if (refusal != Refusal::None) {
        close(fd);
        return {-1, 0, {}, refusal};
    }
    return {fd, qint64(status.st_size), MimeType(realName, fd), Refusal::None};
}

Stream::Stream(const Opened &opened, std::function<void()> handedOver)
    : m_fd(opened.fd), m_served(opened.served), m_size(opened.size),
      m_handedOver(std::move(handedOver))
{
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    if (m_served) {
        m_answers = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
        connect(m_answers, &QSocketNotifier::activated, this, &Stream::answers_Activated);
    }
}

Stream::~Stream()
{
    delete m_answers;
    ::close(m_fd);
}

qint64 Stream::readData(char *data, qint64 maxSize)
{
    const qint64 length = m_served ? ReadServed(data, maxSize) : ReadLocal(data, maxSize);
    if (m_handedOver && (length < 0 || pos() + length >= m_size))
        std::exchange(m_handedOver, {})();
    return length;
}

// A file that has become shorter than it was judged ends its load as failed: the engine would
// otherwise wait for the bytes for ever.
qint64 Stream::ReadLocal(char *data, qint64 maxSize)
{
    qint64 length;
    do
        length = pread(m_fd, data, size_t(maxSize), pos());
    while (length < 0 && errno == EINTR);
    return length == 0 && maxSize > 0 && pos() < m_size ? -1 : length;
}

qint64 Stream::ReadServed(char *data, qint64 maxSize)
{
    QMutexLocker lock(&m_mutex);
    if (m_failed)
        return -1;
    if (m_aheadAt != pos())
        m_ahead.clear();
    if (m_ahead.isEmpty()) {
        if (m_askedAt < 0 && pos() < m_size)
            AskAt(pos());
        return m_failed ? -1 : 0;
    }
    const qint64 length = qMin(maxSize, qint64(m_ahead.size()));
    std::memcpy(data, m_ahead.constData(), size_t(length));
    m_ahead.remove(0, length);
    m_aheadAt += length;
    // The next bytes are on their way while the engine takes these.
    if (m_ahead.isEmpty() && m_askedAt < 0 && m_aheadAt < m_size)
        AskAt(m_aheadAt);
    return length;
}

void Stream::AskAt(qint64 offset)
{
    m_askedAt = offset;
    if (!DiskHelper::AskRead(m_fd, offset, m_size - offset))
        m_failed = true;
}

void Stream::answers_Activated()
{
    QByteArray bytes;
    const DiskHelper::Answered answered = DiskHelper::TakeRead(m_fd, bytes);
    if (answered == DiskHelper::Answered::NotYet)
        return;
    // No bytes before the judged end: the file became shorter.
    const bool failed = answered == DiskHelper::Answered::Failed || bytes.isEmpty();
    {
        QMutexLocker lock(&m_mutex);
        m_failed = m_failed || failed;
        m_ahead = bytes;
        m_aheadAt = m_askedAt;
        m_askedAt = -1;
    }
    // A socket whose process has gone stays readable.
    if (failed)
        m_answers->setEnabled(false);
    emit readyRead();
}

} // namespace LocalFile
