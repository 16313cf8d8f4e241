/*
 * Turns the raw bytes of a file name into text and back, and builds addresses on top of that. Text
 * decodes the runs of valid UTF-8 and escapes every other byte as a surrogate; Bytes encodes the
 * text again and takes the escape off. Url passes through Absolute and Bytes, and NameOf ends in
 * Text. Nothing is kept between calls, but relative names depend on the process's current folder
 * at that moment.
 */
#include "toolkit/diskname.h"

#include <cerrno>
#include <unistd.h>

namespace DiskName {

namespace {

constexpr char16_t EscapeBase = 0xDC00; // + a byte of 0x80 or more
constexpr char16_t Mark = 0xFFFD;

bool InRange(QByteArrayView bytes, qsizetype at, uchar low, uchar high)
{
    return at < bytes.size() && uchar(bytes[at]) >= low && uchar(bytes[at]) <= high;
}

// The length of the valid UTF-8 sequence at the start of bytes.at, or 0 when there is none:
// no overlong forms, no encoded surrogates, nothing above U+10FFFF.
int SequenceAt(QByteArrayView bytes, qsizetype at)
{
    const uchar lead = uchar(bytes[at]);
    if (lead < 0x80)
        return 1;
    // These bounds hold for the second byte only. After E0 it starts at A0 and after F0 at 90,
    // which shuts out overlong forms; after F4 it ends at 8F, the limit of U+10FFFF. After ED it
    // ends at 9F: otherwise the bytes ED B3 A9 would decode to U+DCE9, the very text that stands
    // for the single byte E9.
    uchar low = 0x80, high = 0xBF;
    int length = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (!InRange(bytes, at + 1, low, high))
        return 0;
    for (int i = 2; i < length; ++i) {
        if (!InRange(bytes, at + i, 0x80, 0xBF))
            return 0;
    }
    return length;
}

// The code must be no surrogate and at most U+10FFFF, which Bytes sees to before it calls. U+00E9
// gives C3 A9: 0xC0 | 3, then 0x80 | 0x29.
void AppendUtf8(QByteArray &bytes, char32_t code)
{
    if (code < 0x80) {
        bytes.append(char(code));
    } else if (code < 0x800) {
        bytes.append(char(0xC0 | (code >> 6)));
        bytes.append(char(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        bytes.append(char(0xE0 | (code >> 12)));
        bytes.append(char(0x80 | ((code >> 6) & 0x3F)));
        bytes.append(char(0x80 | (code & 0x3F)));
    } else {
        bytes.append(char(0xF0 | (code >> 18)));
        bytes.append(char(0x80 | ((code >> 12) & 0x3F)));
        bytes.append(char(0x80 | ((code >> 6) & 0x3F)));
        bytes.append(char(0x80 | (code & 0x3F)));
    }
}

} // namespace

bool IsAscii(QByteArrayView bytes)
{
    for (const char c : bytes) {
        if (uchar(c) >= 0x80)
            return false;
    }
    return true;
}

QString Text(QByteArrayView bytes)
{
    if (IsAscii(bytes))
        return QString::fromLatin1(bytes);
    QString text;
    text.reserve(bytes.size());
    qsizetype at = 0;
    // Each round takes the longest valid run, possibly empty, then at most one escaped byte, so it
    // moves on even in garbage. The bytes 61 E9 62 give "a", U+DCE9, "b": E9 asks for a
    // continuation byte and 62 is none.
    while (at < bytes.size()) {
        qsizetype end = at;
        while (end < bytes.size()) {
            const int length = SequenceAt(bytes, end);
            if (length == 0)
                break;
            end += length;
        }
        text += QString::fromUtf8(bytes.sliced(at, end - at));
        if (end < bytes.size())
            text += QChar(char16_t(EscapeBase + uchar(bytes[end++])));
        at = end;
    }
    return text;
}

std::optional<QByteArray> Bytes(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // A NUL would end the name early in a C call such as stat(), which would then ask about
        // another file.
        if (c == 0)
            return std::nullopt;
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 == text.size() || !text[i + 1].isLowSurrogate())
                return std::nullopt;
            AppendUtf8(bytes, QChar::surrogateToUcs4(c, text[++i].unicode()));
        } else if (QChar::isLowSurrogate(c)) {
            // Only U+DC80 to U+DCFF stand for bytes; a lower value would be an ASCII byte, which
            // Text never escapes.
            if (c < EscapeBase + 0x80 || c > EscapeBase + 0xFF)
                return std::nullopt;
            bytes.append(char(c - EscapeBase));
        } else {
            AppendUtf8(bytes, c);
        }
    }
    return bytes;
}

QString Shown(const QString &text)
{
    // For display only: different bytes get the same mark, so the result can't lead back to the
    // file.
    QString shown = text; // shared until a mark is put in
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate())
            shown[i] = QChar(Mark);
    }
    return shown;
}

QString Join(const QString &folder, const QString &name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

QString CurrentFolder()
{
    QByteArray folder(256, '\0');
    // The buffer doubles while getcwd() finds it too small, from 256 to 512 and so on; any other
    // error ends the search.
    while (!getcwd(folder.data(), size_t(folder.size()))) {
        if (errno != ERANGE)
            return QString();
        folder.resize(folder.size() * 2);
    }
    return Text(QByteArrayView(folder.constData()));
}

QString Absolute(const QString &path)
{
    if (path.startsWith(QLatin1Char('/')))
        return path;
    const QString folder = CurrentFolder();
    return folder.isEmpty() ? QString() : Join(folder, path);
}

QUrl Url(const QString &name, const QString &scheme)
{
    const std::optional<QByteArray> path = Bytes(Absolute(name));
    if (!path || path->isEmpty())
        return QUrl();
    QByteArray single;
    for (const char c : *path) {
        if (c != '/' || !single.endsWith('/'))
            single.append(c);
    }
    const QByteArray host = scheme == QLatin1String("file") ? "//" : "";
    return QUrl::fromEncoded(scheme.toLatin1() + ':' + host +
                                 single.toPercentEncoding("/!$&'()*+,;=:@[]"),
                             QUrl::StrictMode);
}

QString NameOf(const QUrl &url)
{
    if (!url.isValid() || !url.host().isEmpty())
        return QString();
    // The fully encoded path is plain ASCII, so toLatin1() loses nothing and a %E9 comes back as
    // that one byte. The NUL test follows the decoding because %00 shows only then.
    const QByteArray path =
        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    if (!path.startsWith('/') || path.contains('\0'))
        return QString();
    return Text(path);
}

} // namespace DiskName
