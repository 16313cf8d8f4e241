#include "main/modbas.h"

#include <QFileInfo>

namespace ModBas {

bool FileEsiste(const QString &nomeFile)
{
    // A NUL would cut the name short and a lone surrogate would be encoded as another
    // character: either way the query would be about some other file.
    if (nomeFile.isEmpty() || nomeFile.contains(QChar(0)) || !nomeFile.isValidUtf16())
        return false;
    // A fresh status query each call (QFileInfo caches); isFile() follows links and is false
    // for folders, devices, FIFOs and sockets. The length is 64-bit, so a file of
    // exactly 4 GiB is not taken for an empty one.
    const QFileInfo file(nomeFile);
    const qint64 lunghezza = file.isFile() ? file.size() : 0;
    return lunghezza != 0;
}

} // namespace ModBas
