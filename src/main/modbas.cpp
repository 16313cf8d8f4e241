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
    const std::optional<QByteArray> nome = DiskName::Bytes(nomeFile);
    if (!nome || nome->isEmpty())
        return false;
#ifdef Q_OS_WIN
    struct _stat64 stato;
    const bool letto = _wstat64(reinterpret_cast<const wchar_t *>(nomeFile.utf16()), &stato) == 0;
#else
    struct stat stato;
    const bool letto = stat(nome->constData(), &stato) == 0;
#endif
    const qint64 lunghezza = letto && (stato.st_mode & S_IFMT) == S_IFREG ? stato.st_size : 0;
    return lunghezza != 0;
}

} // namespace ModBas
