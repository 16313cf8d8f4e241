#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QUrl>

#include <optional>

// File names as the disk holds them, bytes that are UTF-8 by convention, and as text. Each byte
// that is not part of valid UTF-8 becomes the lone low surrogate U+DC80 + byte, which valid
// UTF-8 never yields: every name has its own text, and that text gives back the very bytes.
namespace DiskName {

QString Text(QByteArrayView bytes);

// Whether the bytes are plain ASCII, where each byte is its letter.
bool IsAscii(QByteArrayView bytes);

// The bytes of a name given as text; none when the text holds something that no name on the
// disk holds: a NUL, or a lone surrogate that stands for no byte.
std::optional<QByteArray> Bytes(const QString &text);

// The name as the lists show it: each byte that is not UTF-8 (and any other lone surrogate) as
// the replacement mark U+FFFD. A name with nothing to mark comes back as it is.
QString Shown(const QString &text);

// The process's current folder as text; empty when it cannot be named (removed meanwhile).
QString CurrentFolder();

// The name inside folder: one separator between them, none added after a root's own.
QString Join(const QString &folder, const QString &name);

// The absolute form of a path on the disk: a path that does not begin with "/" is joined to
// the current folder, whatever its first character, and is empty when that folder cannot be
// named. Nothing else is made of it: no resource prefix, no scheme.
QString Absolute(const QString &path);

// The address of the file of that name: the scheme, then the absolute name's bytes,
// percent-encoded, each run of "/" made one (a leading "//" would otherwise name a host); a
// "file:" address gets its empty host. None for a name that no file can hold.
QUrl Url(const QString &name, const QString &scheme = QStringLiteral("file"));

// The file name that such an address stands for, byte for byte, whatever its scheme; its query
// and fragment are no part of it. Empty for an address with a host, without a path or with a
// NUL in it.
QString NameOf(const QUrl &url);

} // namespace DiskName
