#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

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

} // namespace DiskName
