#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QUrl>

#include <optional>

// The program's own scheme, through which every local page is shown and everything it names is
// served: its addresses, the kinds of file, and the stamp that the gate puts on each request it
// lets through and that the scheme's handler asks for.
namespace LocalScheme {

inline const QString Name = QStringLiteral("lindavo");

// Call once, before the application object exists. Each document of the scheme has an origin of
// its own, which no other document shares: a page reads none of the pages it frames.
void Register();

// The scheme's address of the file of that name, with "." and ".." taken away as the engine
// takes them from a "file:" address; the file's name for an address of the scheme
// (empty for any other address).
QUrl Address(const QString &fileName);
QString FileName(const QUrl &address);

// The file's own "file:" address for an address of the scheme, with its query and fragment; any
// other address as it is.
QUrl FileAddress(const QUrl &url);

// What a file is, by the extension of its real name.
enum class Kind { Page, StyleSheet, Script, Image, Font, Media, Other };
Kind KindOf(const QString &realName);

// What the gate lets a request fetch: a file of that kind, and for the main frame the file the
// user chose, whatever its kind.
struct Admission
{
    Kind kind;
    bool mainFrame;
};

// The handler serves only a request that carries the stamp: the engine also hands it requests
// that never passed the gate (on Qt 6.4 a shared worker's script and fetches skip the
// interceptor), and a header a page sets itself could otherwise pass for the gate's word.
QByteArray StampHeader();
// A stamp that only this process can make: a page cannot give one to a request of its own.
QByteArray Stamp(const Admission &admission);
std::optional<Admission> Stamped(const QMap<QByteArray, QByteArray> &headers);

} // namespace LocalScheme
