#include "toolkit/folderscan.h"

#include "toolkit/diskname.h"
#include "toolkit/drives.h"
#include "toolkit/toolkiterror.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <thread>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QHash>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>

namespace FolderScan {

void Names::Add(const char *name, qsizetype length)
{
    m_starts.append(m_text.size());
    m_text.append(name, length);
}

QByteArrayView Names::At(qsizetype index) const
{
    const qsizetype end = index + 1 < m_starts.size() ? m_starts[index + 1] : m_text.size();
    return QByteArrayView(m_text).sliced(m_starts[index], end - m_starts[index]);
}

static int CompareFolded(const QString &a, const QString &b)
{
    const qsizetype common = qMin(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        const char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x == y)
            continue;
        const char16_t fx = Folded(x), fy = Folded(y);
        if (fx != fy)
            return fx < fy ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

void SortByName(QStringList &names)
{
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int order = CompareFolded(a, b);
        return order != 0 ? order < 0 : a < b;
    });
}

// Symbolic links count as what they point to; a dangling one is neither.
static unsigned char TypeOf(DIR *dir, const dirent *entry)
{
    const unsigned char type = entry->d_type;
    if (type != DT_UNKNOWN && type != DT_LNK)
        return type;
    struct stat info;
    if (fstatat(dirfd(dir), entry->d_name, &info, 0) != 0)
        return DT_UNKNOWN;
    return S_ISDIR(info.st_mode) ? DT_DIR : S_ISREG(info.st_mode) ? DT_REG : DT_UNKNOWN;
}

static Listing ReadNow(const QString &folder)
{
    const std::optional<QByteArray> path = DiskName::Bytes(folder);
    const std::unique_ptr<DIR, int (*)(DIR *)> dir(path ? opendir(path->constData()) : nullptr,
                                                   closedir);
    if (!dir)
        throw ToolkitError::PathNotFound();
    Listing listing;
    for (;;) {
        errno = 0;
        const dirent *entry = readdir(dir.get());
        if (!entry) {
            if (errno != 0)
                throw ToolkitError::PathNotFound();
            return listing;
        }
        if (entry->d_name[0] == '.')
            continue;
        const unsigned char type = TypeOf(dir.get(), entry);
        if (type == DT_DIR)
            listing.folders.Add(entry->d_name, qsizetype(strlen(entry->d_name)));
        else if (type == DT_REG)
            listing.files.Add(entry->d_name, qsizetype(strlen(entry->d_name)));
    }
}

namespace {

// One read of a folder in a thread of its own. The thread holds it too, so a read given up on
// ends whenever its disk answers, and touches nothing else then.
struct PendingRead
{
    std::mutex mutex;
    bool done = false;
    bool givenUp = false;
    std::optional<Listing> listing; // none when the folder could not be read
    QEventLoop *waiting = nullptr;  // woken when the read ends
};

std::shared_ptr<PendingRead> StartRead(const QString &folder)
{
    auto read = std::make_shared<PendingRead>();
    std::thread([read, folder] {
        std::optional<Listing> listing;
        try {
            listing = ReadNow(folder);
        } catch (const ToolkitError &) {
        }
        const std::lock_guard<std::mutex> lock(read->mutex);
        read->done = true;
        if (!read->givenUp)
            read->listing = std::move(listing);
        if (read->waiting)
            QMetaObject::invokeMethod(read->waiting, &QEventLoop::quit, Qt::QueuedConnection);
    }).detach();
    return read;
}

// While a read is waited for, the user's input stays queued for after it, as behind a program
// that is busy, and no window closes, as none closes behind a modal window: closing the dialog
// in the middle of its drive change would run its Unload there. Everything else goes on:
// painting, timers, the page.
class CloseRefusal : public QObject
{
public:
    CloseRefusal() { QCoreApplication::instance()->installEventFilter(this); }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::Close)
            return false;
        event->ignore();
        return true;
    }
};

// Whether the read ended before the deadline.
bool WaitFor(PendingRead &read, const QDeadlineTimer &deadline)
{
    QEventLoop loop;
    {
        const std::lock_guard<std::mutex> lock(read.mutex);
        if (read.done)
            return true;
        read.waiting = &loop;
    }
    {
        const CloseRefusal refusal;
        QTimer::singleShot(int(deadline.remainingTime()), &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    const std::lock_guard<std::mutex> lock(read.mutex);
    read.waiting = nullptr;
    read.givenUp = !read.done;
    return read.done;
}

// The reads that did not end in time, by folder, on the UI thread alone.
QHash<QString, std::shared_ptr<PendingRead>> &StuckReads()
{
    static QHash<QString, std::shared_ptr<PendingRead>> reads;
    return reads;
}

} // namespace

// A folder that is still being read from an earlier call is not read a second time: a disk
// that does not answer holds one thread per folder, however often it is asked.
Listing Read(const QString &folder)
{
    const QDeadlineTimer deadline(ReadBoundMs);
    QHash<QString, std::shared_ptr<PendingRead>> &stuck = StuckReads();
    if (const std::shared_ptr<PendingRead> earlier = stuck.value(folder)) {
        if (!WaitFor(*earlier, deadline))
            throw ToolkitError::PathNotFound();
        stuck.remove(folder);
    }
    const std::shared_ptr<PendingRead> read = StartRead(folder);
    if (!WaitFor(*read, deadline)) {
        stuck.insert(folder, read);
        throw ToolkitError::PathNotFound();
    }
    if (!read->listing)
        throw ToolkitError::PathNotFound();
    return std::move(*read->listing);
}

Start ReadStart()
{
    Start start{Drives::Roots(), DiskName::CurrentFolder(), {}};
    for (const QString &folder : {start.folder, Drives::RootOf(start.folder, start.roots)}) {
        try {
            start.listing = Read(folder);
            start.folder = folder;
            break;
        } catch (const ToolkitError &) {
        }
    }
    return start;
}

} // namespace FolderScan
