/*
 * Reads one folder's visible entries into a listing of folders and regular files, and sorts names
 * without regard to letter case. Read runs ReadNow as bounded work keyed by the folder, and turns
 * both silence and failure into the same error. ReadStart builds on Read, trying the current
 * folder and then its drive's root. Names come out in directory order, so sorting is a separate
 * step for the caller.
 */
#include "toolkit/folderscan.h"

#include "toolkit/boundedwork.h"
#include "toolkit/diskname.h"
#include "toolkit/drives.h"
#include "toolkit/toolkiterror.h"

#include <algorithm>
#include <optional>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>

namespace FolderScan {

void Names::Add(const char *name, qsizetype length)
{
    // The start is noted before the text grows: adding "ab" and then "cde" gives starts 0 and 2
    // over "abcde", and At takes the last name's end from the text's size, 5.
    m_starts.append(m_text.size());
    m_text.append(name, length);
}

QByteArrayView Names::At(qsizetype index) const
{
    const qsizetype end = index + 1 < m_starts.size() ? m_starts[index + 1] : m_text.size();
    return QByteArrayView(m_text).sliced(m_starts[index], end - m_starts[index]);
}

namespace {

int CompareFolded(const QString &a, const QString &b)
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

} // namespace

void SortByName(QStringList &names)
{
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int order = CompareFolded(a, b);
        // Names equal but for case fall back to the exact comparison, so "A" comes before "a" and
        // the order does not depend on the input's.
        return order != 0 ? order < 0 : a < b;
    });
}

namespace {

// Symbolic links count as what they point to; a dangling one is neither.
unsigned char TypeOf(DIR *dir, const dirent *entry)
{
    const unsigned char type = entry->d_type;
    if (type != DT_UNKNOWN && type != DT_LNK)
        return type;
    struct stat info;
    // Flag 0 follows a link to its target, and the name is resolved against the open directory.
    if (fstatat(dirfd(dir), entry->d_name, &info, 0) != 0)
        return DT_UNKNOWN;
    return S_ISDIR(info.st_mode) ? DT_DIR : S_ISREG(info.st_mode) ? DT_REG : DT_UNKNOWN;
}

Listing ReadNow(const QString &folder, BoundedWork::Signs &signs)
{
    const std::optional<QByteArray> path = DiskName::Bytes(folder);
    const std::unique_ptr<DIR, int (*)(DIR *)> dir(path ? opendir(path->constData()) : nullptr,
                                                   closedir);
    if (!dir)
        throw ToolkitError::PathNotFound();
    Listing listing;
    for (;;) {
        signs.Give();
        // readdir returns null both at the end and on an error; only errno, cleared beforehand,
        // tells them apart.
        errno = 0;
        const dirent *entry = readdir(dir.get());
        if (!entry) {
            if (errno != 0)
                throw ToolkitError::PathNotFound();
            return listing;
        }
        // This also drops "." and "..".
        if (entry->d_name[0] == '.')
            continue;
        const unsigned char type = TypeOf(dir.get(), entry);
        if (type == DT_DIR)
            listing.folders.Add(entry->d_name, qsizetype(strlen(entry->d_name)));
        else if (type == DT_REG)
            listing.files.Add(entry->d_name, qsizetype(strlen(entry->d_name)));
    }
}

// The folders still being read from an earlier call are not read a second time.
BoundedWork &FolderReads()
{
    static BoundedWork reads;
    return reads;
}

} // namespace

// A folder that keeps giving names is read to its end however long it takes; one that gives
// nothing for the bound is taken for one that cannot be read.
Listing Read(const QString &folder)
{
    // Shared with the work, which may still be running after Run has given up on it.
    auto listing = std::make_shared<std::optional<Listing>>();
    const bool ended = FolderReads().Run(folder, [folder, listing](BoundedWork::Signs &signs) {
        try {
            *listing = ReadNow(folder, signs);
        } catch (const ToolkitError &) {
        }
    });
    // The listing is looked at only once the work has ended, since until then the work may be
    // writing it.
    if (!ended || !*listing)
        throw ToolkitError::PathNotFound();
    return std::move(**listing);
}

Start ReadStart()
{
    Start start{Drives::Roots(), DiskName::CurrentFolder(), {}};
    // The list holds copies made before the first pass; start.folder changes only after a
    // successful read.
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
