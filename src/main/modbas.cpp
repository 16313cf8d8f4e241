#include "main/modbas.h"

#include "toolkit/diskname.h"

#include <sys/stat.h>

namespace ModBas {

// The status of the name's own bytes, asked of the disk alone: never a Qt resource, never a
// file that a lossy conversion of the name would point to. stat() follows links and tells
// regular files from folders, devices, FIFOs and sockets; its length is 64-bit, so a file of
// exactly 4 GiB is not taken for an empty one.
bool FileEsiste(const QString &nomeFile)
{
    const std::optional<QByteArray> name = DiskName::Bytes(nomeFile);
    if (!name || name->isEmpty())
        return false;
    struct stat status;
    if (stat(name->constData(), &status) != 0)
        return false;
    return (status.st_mode & S_IFMT) == S_IFREG && status.st_size != 0;
}

} // namespace ModBas
