#include "main/modbas.h"

#include "toolkit/boundedwork.h"
#include "toolkit/diskname.h"
#include "web/diskhelper.h"

#include <memory>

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
// exactly 4 GiB is not taken for an empty one. It is asked of the disk helper's process, as
// BoundedWork: a share that does not answer is a failed query, as a drive that is not ready, and
// holds no thread of the program's in a wait that would outlive it.
bool FileEsiste(const QString &nomeFile)
{
    const std::optional<QByteArray> name = DiskName::Bytes(nomeFile);
    if (!name || name->isEmpty())
        return false;
    // The helper's process has a current folder of its own.
    const std::optional<QByteArray> absolute =
        name->startsWith('/') ? name : DiskName::Bytes(DiskName::Absolute(nomeFile));
    if (!absolute || absolute->isEmpty())
        return false;
    auto found = std::make_shared<bool>(false);
    const bool answered =
        Queries().Run(nomeFile, [absolute = *absolute, found](BoundedWork::Signs &) {
            *found = DiskHelper::HasContent(absolute).value_or(false);
        });
    return answered && *found;
}

} // namespace ModBas
