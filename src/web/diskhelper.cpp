#include "web/diskhelper.h"

#include "web/forkserving.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/uio.h>
#include <unistd.h>

#include <linux/close_range.h>
#include <linux/magic.h>
#include <sys/syscall.h>

namespace DiskHelper {

namespace {

enum class Work : unsigned char { Open, HasContent };

struct Request
{
    Work work;
    unsigned char kind;
    bool mainFrame;
    bool chosen;
};

struct Answer
{
    LocalFile::Refusal refusal;
    bool hasContent;
    bool served; // the file stays with the process, which reads it as it is asked
    qint64 size;
    char mimeType[64];
};

// The name: UTF-16 for a file to open, bytes for a status; PATH_MAX characters at most.
constexpr size_t LongestName = 2 * 4096;
constexpr int Channel = 3; // the helper's end of its channel, in the helper

int g_helper = -1; // the program's end

bool SendWith(int socket, const iovec *parts, int count, int fd, int flags = 0);

// A read of a served file: asked, and answered by its outcome followed by the bytes read.
struct ReadAsked
{
    qint64 offset;
    qint64 length;
};
constexpr qint64 LongestRead = 64 * 1024; // well inside a socket's buffer, as one message

// Places for processes that serve reads, shared by the helper's processes. A share that stops
// answering keeps each of its readers for as long as it is silent, and every process counts
// against the user's limit, the program's threads and the engine's included: once every place is
// held, a file on a share waits for one, a file on a disk of the machine does not.
constexpr unsigned ServingAtMost = 64;
sem_t *g_serving = nullptr;

void TakeServingPlace()
{
    while (sem_wait(g_serving) != 0 && errno == EINTR) {
    }
}

[[noreturn]] void EndServing()
{
    sem_post(g_serving);
    _exit(0);
}

// Whether the opened file lies on a disk of this machine, which answers or fails but never
// waits for ever: read by the program. Every other file system (a share, FUSE, one unknown
// here) is read by the process that opened it.
bool OnLocalDisk(int fd)
{
    struct statfs status;
    if (fstatfs(fd, &status) != 0)
        return false;
    switch (static_cast<unsigned long>(status.f_type)) {
    case EXT4_SUPER_MAGIC: // also ext2 and ext3
    case BTRFS_SUPER_MAGIC:
    case XFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
    case REISERFS_SUPER_MAGIC:
    case NILFS_SUPER_MAGIC:
    case 0x3153464a: // jfs
    case TMPFS_MAGIC:
    case RAMFS_MAGIC:
    case MSDOS_SUPER_MAGIC: // also vfat
    case EXFAT_SUPER_MAGIC:
    case 0x7366746e: // ntfs3
    case ISOFS_SUPER_MAGIC:
    case UDF_SUPER_MAGIC:
    case SQUASHFS_MAGIC:
    case EROFS_SUPER_MAGIC_V1:
    case OVERLAYFS_SUPER_MAGIC:
        return true;
    default:
        return false;
    }
}

// Answers reads of the file until the program closes its end or goes.
[[noreturn]] void ServeReads(int socket, int fd)
{
    static char bytes[LongestRead];
    for (;;) {
        ReadAsked asked;
        ssize_t length;
        do
            length = recv(socket, &asked, sizeof asked, 0);
        while (length < 0 && errno == EINTR);
        if (length != ssize_t(sizeof asked))
            EndServing();
        qint64 outcome;
        do
            outcome = pread(fd, bytes, size_t(std::clamp<qint64>(asked.length, 0, LongestRead)),
                            std::max<qint64>(asked.offset, 0));
        while (outcome < 0 && errno == EINTR);
        const iovec parts[] = {{&outcome, sizeof outcome},
                               {bytes, size_t(std::max<qint64>(outcome, 0))}};
        if (!SendWith(socket, parts, 2, -1))
            EndServing();
    }
}

// A message with one descriptor; false when it was not sent whole.
bool SendWith(int socket, const iovec *parts, int count, int fd, int flags)
{
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = const_cast<iovec *>(parts);
    message.msg_iovlen = size_t(count);
    if (fd >= 0) {
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr *header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(header), &fd, sizeof fd);
    }
    ssize_t sent;
    do
        sent = sendmsg(socket, &message, MSG_NOSIGNAL | flags);
    while (sent < 0 && errno == EINTR);
    return sent > 0;
}

// A message and the descriptor it carries (-1 for none); the message's length, or -1.
ssize_t ReceiveWith(int socket, void *data, size_t size, int *fd)
{
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    iovec part{data, size};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t length;
    do
        length = recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
    while (length < 0 && errno == EINTR);
    *fd = -1;
    for (cmsghdr *header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header))
        if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_RIGHTS)
            std::memcpy(fd, CMSG_DATA(header), sizeof *fd);
    if ((message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) && length >= 0) {
        errno = EMSGSIZE;
        length = -1;
    }
    if (length < 0 && *fd >= 0) {
        close(*fd);
        *fd = -1;
    }
    return length;
}

Answer Do(const Request &request, const char *name, size_t length, int *fd)
{
    Answer answer{LocalFile::Refusal::Unreadable, false, false, 0, {}};
    *fd = -1;
    if (request.work == Work::HasContent) {
        const QByteArray path(name, qsizetype(length));
        struct stat status;
        answer.hasContent =
            stat(path.constData(), &status) == 0 && S_ISREG(status.st_mode) && status.st_size != 0;
        answer.refusal = LocalFile::Refusal::None;
        return answer;
    }
    const QString text =
        QString::fromUtf16(reinterpret_cast<const char16_t *>(name), qsizetype(length / 2));
    const LocalFile::Opened opened =
        LocalFile::Open(text, {LocalScheme::Kind(request.kind), request.mainFrame}, request.chosen);
    answer.refusal = opened.refusal;
    answer.served = opened.fd >= 0 && !OnLocalDisk(opened.fd);
    answer.size = opened.size;
    qstrncpy(answer.mimeType, opened.mimeType.constData(), sizeof answer.mimeType);
    *fd = opened.fd;
    return answer;
}

// What a waiting process tells the helper.
constexpr char Taken = 't'; // it took a piece of work: another one is to wait in its place
constexpr char Ended = 'e'; // the program has ended
constexpr int Waiting = 2;  // processes made ahead, so that no piece of work waits for a fork
constexpr int Notes = 4;    // the helper's end for them, in each of them

// One process: it waits for one piece of work on the channel, tells the helper, and answers it
// on the socket that came with it.
[[noreturn]] void Serve()
{
    struct
    {
        Request request;
        char name[LongestName];
    } message;
    for (;;) {
        int answers;
        const ssize_t length = ReceiveWith(Channel, &message, sizeof message, &answers);
        if (length == 0 ||
            (length < 0 && errno != EMSGSIZE && errno != ENOBUFS && errno != ENOMEM)) {
            [[maybe_unused]] const ssize_t told = write(Notes, &Ended, 1);
            _exit(0);
        }
        if (length < ssize_t(sizeof(Request)) || answers < 0) {
            if (answers >= 0)
                close(answers);
            continue;
        }
        [[maybe_unused]] const ssize_t told = write(Notes, &Taken, 1);
        close(Notes);
        close(Channel);
        int fd;
        const Answer answer =
            Do(message.request, message.name, size_t(length) - sizeof(Request), &fd);
        const iovec part{const_cast<Answer *>(&answer), sizeof answer};
        if (!answer.served) {
            SendWith(answers, &part, 1, fd);
            _exit(0);
        }
        TakeServingPlace();
        if (SendWith(answers, &part, 1, -1))
            ServeReads(answers, fd);
        EndServing();
    }
}

// The helper holds its channel and nothing else of the program's, and keeps processes waiting
// on it; the kernel reaps them.
[[noreturn]] void Help(int channel)
{
    if (channel != Channel) {
        dup2(channel, Channel);
        close(channel);
    }
    syscall(SYS_close_range, Channel + 1, ~0U, 0);
    // A process left behind on a share must not hold the program's output open for whoever
    // reads it to its end.
    const int nothing = open("/dev/null", O_RDWR | O_CLOEXEC);
    for (int fd = 0; fd <= 2 && nothing >= 0; ++fd)
        dup2(nothing, fd);
    if (nothing > 2)
        close(nothing);
    signal(SIGCHLD, SIG_IGN);
    signal(SIGPIPE, SIG_IGN);
    void *places =
        mmap(nullptr, sizeof(sem_t), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (places == MAP_FAILED)
        _exit(1);
    g_serving = static_cast<sem_t *>(places);
    if (sem_init(g_serving, 1, ServingAtMost) != 0)
        _exit(1);
    // The pipe's ends come where Notes would be: both are moved out of the way first.
    int ends[2];
    if (pipe(ends) != 0)
        _exit(1);
    const int notes[2] = {fcntl(ends[0], F_DUPFD, Notes + 1), fcntl(ends[1], F_DUPFD, Notes + 1)};
    close(ends[0]);
    close(ends[1]);
    if (notes[0] < 0 || notes[1] < 0 || dup2(notes[1], Notes) < 0)
        _exit(1);
    close(notes[1]);
    int waiting = 0;
    for (;;) {
        while (waiting < Waiting) {
            const pid_t made = fork();
            if (made == 0) {
                close(notes[0]);
                Serve();
            }
            if (made < 0)
                break;
            ++waiting;
        }
        char note;
        ssize_t length;
        do
            length = read(notes[0], &note, 1);
        while (length < 0 && errno == EINTR);
        if (length <= 0 || note == Ended)
            _exit(0);
        --waiting;
        // At the process limit, a moment before trying again.
        if (waiting == 0)
            usleep(10000);
    }
}

std::optional<Answer> Ask(const Request &request, const void *name, size_t length, int *fd)
{
    *fd = -1;
    if (g_helper < 0 || length > LongestName)
        return std::nullopt;
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0)
        return std::nullopt;
    const iovec parts[] = {{const_cast<Request *>(&request), sizeof request},
                           {const_cast<void *>(name), length}};
    const bool sent = SendWith(g_helper, parts, 2, ends[1]);
    close(ends[1]);
    Answer answer;
    const ssize_t received = sent ? ReceiveWith(ends[0], &answer, sizeof answer, fd) : -1;
    const bool served = received == ssize_t(sizeof answer) && answer.served && *fd < 0;
    if (served)
        *fd = ends[0];
    else
        close(ends[0]);
    if (received != ssize_t(sizeof answer) || (answer.served && !served)) {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
        return std::nullopt;
    }
    answer.mimeType[sizeof answer.mimeType - 1] = '\0';
    return answer;
}

} // namespace

void Fork()
{
    if (g_helper < 0)
        g_helper = ForkServing(Help);
}

LocalFile::Opened Open(const QString &name, const LocalScheme::Admission &admission, bool chosen)
{
    const Request request{Work::Open, static_cast<unsigned char>(admission.kind),
                          admission.mainFrame, chosen};
    int fd;
    const std::optional<Answer> answer = Ask(request, name.utf16(), size_t(name.size()) * 2, &fd);
    if (!answer)
        return {-1, 0, {}, LocalFile::Refusal::Unreadable};
    if (answer->refusal != LocalFile::Refusal::None && fd >= 0)
        close(fd);
    if (answer->refusal != LocalFile::Refusal::None)
        return {-1, 0, {}, answer->refusal};
    if (fd < 0)
        return {-1, 0, {}, LocalFile::Refusal::Unreadable};
    return {fd, answer->size, QByteArray(answer->mimeType), answer->refusal, answer->served};
}

bool AskRead(int served, qint64 offset, qint64 length)
{
    const ReadAsked asked{offset, std::clamp<qint64>(length, 0, LongestRead)};
    const iovec ask{const_cast<ReadAsked *>(&asked), sizeof asked};
    return SendWith(served, &ask, 1, -1, MSG_DONTWAIT);
}

Answered TakeRead(int served, QByteArray &bytes)
{
    qint64 outcome = -1;
    bytes.resize(LongestRead);
    iovec parts[] = {{&outcome, sizeof outcome}, {bytes.data(), size_t(bytes.size())}};
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = 2;
    ssize_t length;
    do
        length = recvmsg(served, &message, MSG_DONTWAIT);
    while (length < 0 && errno == EINTR);
    if (length < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        bytes.clear();
        return Answered::NotYet;
    }
    const qint64 read = qint64(length) - qint64(sizeof outcome);
    if (read < 0 || (message.msg_flags & MSG_TRUNC) || outcome != read) {
        bytes.clear();
        return Answered::Failed;
    }
    bytes.resize(read);
    return Answered::Bytes;
}

std::optional<bool> HasContent(const QByteArray &name)
{
    int fd;
    const std::optional<Answer> answer =
        Ask({Work::HasContent, 0, false, false}, name.constData(), size_t(name.size()), &fd);
    if (fd >= 0)
        close(fd);
    if (!answer)
        return std::nullopt;
    return answer->hasContent;
}

} // namespace DiskHelper
