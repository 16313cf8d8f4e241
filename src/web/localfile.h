#pragma once

#include "web/localscheme.h"

#include <QByteArray>
#include <QIODevice>
#include <QMutex>
#include <QString>

#include <functional>

class QSocketNotifier;

// A local file opened once for a request and judged as it was opened: the name is resolved
// once, and the file opened is the file of that resolved name, with no symbolic link on the
// way, so no link swapped meanwhile can put another file in its place. Blocking disk work:
// call it away from the UI thread.
namespace LocalFile {

enum class Refusal { None, Missing, NotAFile, WrongKind, HardLink, Unreadable };

struct Opened
{
    int fd = -1; // owned by the caller when the file was not refused
    qint64 size = 0;
    QByteArray mimeType;
    Refusal refusal = Refusal::None;
    // fd is then the socket of the disk helper's process that holds the file and reads it
    bool served = false;
};

// Opens the file of that name for a request the gate admitted. Only a regular file opens; its
// real name's extension must be of the admitted kind and it must have no other name on the disk
// (a hard link) that the user could have given it, unless it is `chosen`: the file the user chose,
// shown in the main frame whatever it is.
Opened Open(const QString &name, const LocalScheme::Admission &admission, bool chosen);

// The opened file's bytes, read from its descriptor as they are asked for, never copied whole.
// A served file's are asked of the helper's process that holds it (DiskHelper) and never waited
// for: a read gives nothing until they have come, then readyRead() says so, so that a share
// that does not answer holds up no thread of the engine's. Closes the descriptor. `handedOver`,
// if given, is called once, on the reading thread, when the last byte has been read or the file
// can be read no further. Made on a thread with an event loop; read on any one thread.
class Stream : public QIODevice
{
public:
    Stream(const Opened &opened, std::function<void()> handedOver = {});
    ~Stream() override;

    qint64 size() const override { return m_size; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    qint64 ReadLocal(char *data, qint64 maxSize);
    qint64 ReadServed(char *data, qint64 maxSize);
    void AskAt(qint64 offset);
    void answers_Activated();

    const int m_fd;
    const bool m_served;
    const qint64 m_size; // as the file was judged: asking the disk again could wait on a share
    std::function<void()> m_handedOver;

    // A served file's: its answers come on the thread the stream was made on, its reads on
    // the engine's, and the two meet here.
    QSocketNotifier *m_answers = nullptr;
    QMutex m_mutex;
    QByteArray m_ahead; // bytes come from the process, from m_aheadAt on
    qint64 m_aheadAt = 0;
    qint64 m_askedAt = -1; // where the bytes asked for and not yet come begin; -1 for none
    bool m_failed = false;
};

} // namespace LocalFile
