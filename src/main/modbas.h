#pragma once

#include <QString>

namespace ModBas {

// True exactly when the name denotes an existing regular file (links followed) holding at
// least one byte. The name is a path on the disk as DiskName gives it, a relative one taken in
// the current folder, whatever its first character. Asks the file's status only; never opens
// it and never throws. The status is asked in a thread of its own (BoundedWork): a disk that
// gives no answer within the bound is a failed query.
bool FileEsiste(const QString &nomeFile);

} // namespace ModBas
