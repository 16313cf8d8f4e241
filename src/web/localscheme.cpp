#include "web/localscheme.h"

#include "toolkit/diskname.h"
#include "web/filekinds.h"

#include <QRandomGenerator>
#include <QWebEngineUrlScheme>

#include <array>

namespace LocalScheme {

namespace {

struct KindName
{
    Kind kind;
    bool mainFrame;
    const char *name;
};

// Read both ways: by kind and frame in Stamp, by name in Stamped. The names must be distinct and
// hold no space, because Stamped splits on spaces. Only a page has a main frame row, and
// Kind::Other has none, so neither an image for the main frame nor Other can be stamped.
constexpr std::array<KindName, 7> KindNames{{{Kind::Page, true, "main"},
                                             {Kind::Page, false, "page"},
                                             {Kind::StyleSheet, false, "style"},
                                             {Kind::Script, false, "script"},
                                             {Kind::Image, false, "image"},
                                             {Kind::Font, false, "font"},
                                             {Kind::Media, false, "media"}}};

const QByteArray &Token()
{
    // Made at the first call and kept until the process ends: 16 random bytes become 32 hex
    // digits, which cannot contain the space that separates the token from the kind.
    static const QByteArray token = [] {
        std::array<quint32, 4> words;
        QRandomGenerator::system()->fillRange(words.data(), words.size());
        return QByteArray(reinterpret_cast<const char *>(words.data()), sizeof words).toHex();
    }();
    return token;
}

} // namespace

void Register()
{
    // Without LocalScheme, whose documents could not show their own images, and without a host
    // or a port: the path is the file's name. No document of the scheme has access to another
    // (an opaque origin each); CORS-enabled so that fonts, which are fetched in CORS mode, load.
    QWebEngineUrlScheme scheme(Name.toLatin1());
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    scheme.setFlags(QWebEngineUrlScheme::NoAccessAllowed | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

// "." and ".." are taken away as the engine does for a "file:" address, by the name's letters;
// for this scheme it would keep them.
QUrl Address(const QString &fileName)
{
    return DiskName::Url(fileName, Name).adjusted(QUrl::NormalizePathSegments);
}

QString FileName(const QUrl &address)
{
    return address.scheme() == Name ? DiskName::NameOf(address) : QString();
}

QUrl FileAddress(const QUrl &url)
{
    const QString name = FileName(url);
    if (name.isEmpty())
        return url;
    QUrl file = DiskName::Url(name);
    // Copied in encoded form, so that an escape such as %26 stays an escape and does not turn into
    // a separator.
    if (url.hasQuery())
        file.setQuery(url.query(QUrl::FullyEncoded), QUrl::StrictMode);
    if (url.hasFragment())
        file.setFragment(url.fragment(QUrl::FullyEncoded), QUrl::StrictMode);
    return file;
}

Kind KindOf(const QString &realName)
{
    const FileKinds::FileKind *known = FileKinds::Of(realName);
    return known ? known->kind : Kind::Other;
}

QByteArray StampHeader()
{
    return QByteArrayLiteral("X-Lindavo-Admission");
}

QByteArray Stamp(const Admission &admission)
{
    for (const KindName &known : KindNames) {
        if (known.kind == admission.kind && known.mainFrame == admission.mainFrame)
            return Token() + ' ' + known.name;
    }
    // No row for this pair: Stamped refuses an empty stamp.
    return QByteArray();
}

std::optional<Admission> Stamped(const QMap<QByteArray, QByteArray> &headers)
{
    // A missing header gives an empty value, which splits into one part and is refused. The token
    // followed by "style" gives two parts and comes back as {StyleSheet, false}.
    const QList<QByteArray> parts = headers.value(StampHeader()).split(' ');
    if (parts.size() != 2 || parts[0] != Token())
        return std::nullopt;
    for (const KindName &known : KindNames) {
        if (parts[1] == known.name)
            return Admission{known.kind, known.mainFrame};
    }
    return std::nullopt;
}

} // namespace LocalScheme
