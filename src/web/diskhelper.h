#pragma once

#include "web/localfile.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The disk work that may wait for ever runs in processes of their own, never in the program's:
// a process that waits on a share that does not answer cannot end until the share answers, so
// the program's own would outlive "&Esci". A helper forked at the very start makes one process
// for each piece of work; it opens and judges the file (LocalFile::Open), or asks its status, and
// hands back the answer over a Unix socket, with the descriptor it opened and judged. A process
// whose share does not answer is left behind: it ends once the share answers, and its answer goes
// nowhere. The caller's thread waits on the socket, a wait that ends with the program.
// A file on a disk of the machine is handed over and read by the program; one of any other file
// system (a share, FUSE) stays with the process that opened it, which reads it as it is asked,
// so a share that stops answering halfway holds up that process, never the program's.
namespace DiskHelper {

// Call at the very start, after UrlLauncher::Fork, before anything starts a thread.
void Fork();

// LocalFile::Open in a process of its own: the file opened once, judged as opened, its
// descriptor handed over, or, for a file to be served, the socket of the process that holds it.
// Unreadable when there is no helper or the process ended with no answer. Blocks the calling thread
// until the answer comes.
LocalFile::Opened Open(const QString &name, const LocalScheme::Admission &admission, bool chosen);

// A served file's bytes are asked for and taken without waiting: the answer comes on the
// socket, which polls readable once it is there.
// Asks for up to `length` bytes at `offset` of the file the socket stands for; false when the ask
// could not be sent.
bool AskRead(int served, qint64 offset, qint64 length);

enum class Answered { NotYet, Bytes, Failed };

// The answer to the last ask, if it has come: its bytes (none at the end of the file), or Failed
// on an error or when the process has gone.
Answered TakeRead(int served, QByteArray &bytes);

// Whether the name (bytes of an absolute path) is a regular file, links followed, of at least one
// byte; none when no answer came (no helper, or the process ended with none). Blocks the calling
// thread until the answer comes.
std::optional<bool> HasContent(const QByteArray &name);

} // namespace DiskHelper
