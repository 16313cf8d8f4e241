/*
 * Maps a file name's extension to the kind and MIME type the program gives it, by a linear search
 * of a constant table. Only the name is looked at, never the file's content.
 */
#include "web/filekinds.h"

#include <QFileInfo>

#include <array>

namespace FileKinds {

namespace {

using LocalScheme::Kind;

// Suffixes must be lower case, since the name's suffix is lowered before comparing. The size must
// equal the number of rows: spare rows would have a null suffix, which compares equal to the empty
// suffix of a name without an extension.
constexpr std::array<FileKind, 45> Known{{
    {"htm", Kind::Page, "text/html"},
    {"html", Kind::Page, "text/html"},
    {"shtml", Kind::Page, "text/html"},
    {"xhtml", Kind::Page, "application/xhtml+xml"},
    {"xht", Kind::Page, "application/xhtml+xml"},
    {"css", Kind::StyleSheet, "text/css"},
    {"js", Kind::Script, "text/javascript"},
    {"mjs", Kind::Script, "text/javascript"},
    {"png", Kind::Image, "image/png"},
    {"apng", Kind::Image, "image/apng"},
    {"jpg", Kind::Image, "image/jpeg"},
    {"jpeg", Kind::Image, "image/jpeg"},
    {"jfif", Kind::Image, "image/jpeg"},
    {"pjpeg", Kind::Image, "image/jpeg"},
    {"pjp", Kind::Image, "image/jpeg"},
    {"gif", Kind::Image, "image/gif"},
    {"bmp", Kind::Image, "image/bmp"},
    {"ico", Kind::Image, "image/x-icon"},
    {"cur", Kind::Image, "image/x-icon"},
    {"webp", Kind::Image, "image/webp"},
    {"avif", Kind::Image, "image/avif"},
    {"svg", Kind::Image, "image/svg+xml"},
    {"ttf", Kind::Font, "font/ttf"},
    {"otf", Kind::Font, "font/otf"},
    {"ttc", Kind::Font, "font/collection"},
    {"woff", Kind::Font, "font/woff"},
    {"woff2", Kind::Font, "font/woff2"},
    {"mp3", Kind::Media, "audio/mpeg"},
    {"m4a", Kind::Media, "audio/mp4"},
    {"aac", Kind::Media, "audio/aac"},
    {"wav", Kind::Media, "audio/wav"},
    {"flac", Kind::Media, "audio/flac"},
    {"opus", Kind::Media, "audio/ogg"},
    {"oga", Kind::Media, "audio/ogg"},
    {"ogg", Kind::Media, "audio/ogg"},
    {"ogv", Kind::Media, "video/ogg"},
    {"mp4", Kind::Media, "video/mp4"},
    {"m4v", Kind::Media, "video/mp4"},
    {"mov", Kind::Media, "video/quicktime"},
    {"webm", Kind::Media, "video/webm"},
    {"txt", Kind::Other, "text/plain"},
    {"json", Kind::Other, "application/json"},
    {"xml", Kind::Other, "text/xml"},
    {"pdf", Kind::Other, "application/pdf"},
    {"zip", Kind::Other, "application/zip"},
}};

} // namespace

const FileKind *Of(const QString &realName)
{
    // Only what follows the last dot counts: "Foto.JPG" gives "jpg" and is an image, "dati.tar.gz"
    // gives "gz" and is unknown.
    const QString suffix = QFileInfo(realName).suffix().toLower();
    for (const FileKind &known : Known) {
        // The pointer returned leads into the constant table, so it stays valid and the caller
        // must not free it.
        if (suffix == QLatin1String(known.suffix))
            return &known;
    }
    return nullptr;
}

} // namespace FileKinds
