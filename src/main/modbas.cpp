#include "main/modbas.h"

#include "toolkit/boundedwork.h"
#include "toolkit/diskname.h"

#include <memory>

#include <sys/stat.h>

namespace ModBas {

namespace {

// The names still being asked about from an earlier call.
BoundedWork &Queries()
{
    static BoundedWork queries;
    return queries;
}

} // namespace

// The status of the name's own bytes, asked of the disk alone: never a Qt resource, never a
// file that a lossy conversion of the name would point to. stat() follows links and tells
// regular files from folders, devices, FIFOs and sockets; its length is 64-bit, so a file of
// exactly 4 GiB is not taken for an empty one. It is asked as BoundedWork: a share that does not
// answer is a failed query, as a drive that is not ready.
bool FileEsiste(const QString &nomeFile)
{
    const std::optional<QByteArray> name = DiskName::Bytes(nomeFile);
    if (!name || name->isEmpty())
        return false;
    auto found = std::make_shared<bool>(false);
    const bool answered = Queries().Run(nomeFile, [name = *name, found](BoundedWork::Signs &) {
        struct stat status;
        *found = stat(name.constData(), &status) == 0 && (status.st_mode & S_IFMT) == S_IFREG &&
                 status.st_size != 0;
    });
    return answered && *found;
}

} // namespace ModBas
