/*
 * Fills a temporary folder with the input of the measurements: three folders of empty files and
 * subfolders, and four HTML pages. Names and contents are computed from loop counters, so repeated
 * runs get the same data. One entry point chains the folder maker and the page writer, feeding the
 * latter bodies built in memory. The helpers report failure as false plus a message through the
 * caller's error pointer, which must not be null.
 */
#include "fixtures.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Names in no particular order, so that the lists have a real sort to do.
QByteArray ScrambledName(const char *prefix, unsigned index, const char *suffix)
{
    // The product wraps at 32 bits, and the odd multiplier maps distinct indexes to distinct
    // values, so no name repeats under one prefix. Indexes 1 and 2 with "f" and ".htm" give
    // f9e3779b1.htm, then f3c6ef362.htm, which sorts before it.
    char name[64];
    std::snprintf(name, sizeof name, "%s%08x%s", prefix, index * 2654435761u, suffix);
    return name;
}

bool CreateFolder(const QString &path, int files, int pages, int folders, QString *error)
{
    if (!QDir().mkpath(path)) {
        *error = QStringLiteral("cannot create ") + path;
        return false;
    }
    const QByteArray base = QFile::encodeName(path) + '/';
    static const char *const others[] = {".txt", ".png", ".css", ".js"};
    // The pages are part of the file count, not added to it: with 1000 files and 200 pages,
    // indexes 0 to 199 become .htm and the other 800 share the four remaining suffixes equally.
    for (int i = 0; i < files; ++i) {
        const char *suffix = i < pages ? ".htm" : others[i % 4];
        const QByteArray name = base + ScrambledName("f", unsigned(i), suffix);
        const int fd = ::open(name.constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        if (fd < 0 || ::close(fd) != 0) {
            *error = QStringLiteral("cannot create ") + QFile::decodeName(name);
            return false;
        }
    }
    for (int i = 0; i < folders; ++i) {
        const QByteArray name = base + ScrambledName("d", unsigned(i), "");
        // Unlike the file creation above, this fails on a name that already exists, so filling the
        // same folder twice returns false.
        if (::mkdir(name.constData(), 0755) != 0) {
            *error = QStringLiteral("cannot create ") + QFile::decodeName(name);
            return false;
        }
    }
    return true;
}

bool WritePage(const QString &fileName, const QByteArray &body, QString *error)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write("<html><head><meta charset=\"utf-8\"><title>Prova</title></head><body>\n" +
                   body + "</body></html>\n") < 0) {
        *error = QStringLiteral("cannot write ") + fileName;
        return false;
    }
    return true;
}

// What pages compute most: arithmetic in loops, many small objects sorted by a text key,
// JSON both ways, strings built piece by piece.
QByteArray ScriptBody()
{
    // Since 7919 shares no factor with 100000, the names are all different and out of order: 1
    // gives "voce 7919", 2 gives "voce 15838", which sorts first as text. The title is set last,
    // so its change from "Prova" marks the end of the work.
    return "<p>Calcolo.</p>\n<script>\n"
           "const start = performance.now();\n"
           "let sum = 0;\n"
           "for (let i = 0; i < 3e6; ++i) sum += Math.sqrt(i) * (i & 7);\n"
           "const items = [];\n"
           "for (let i = 0; i < 1e5; ++i) items.push({id: i, name: 'voce ' + (i * 7919 % "
           "100000)});\n"
           "items.sort((a, b) => a.name < b.name ? -1 : a.name > b.name ? 1 : 0);\n"
           "const back = JSON.parse(JSON.stringify(items.slice(0, 20000)));\n"
           "let words = '';\n"
           "for (let i = 0; i < 2e5; ++i) words += String.fromCharCode(97 + i % 26);\n"
           "document.body.dataset.result = sum + back.length + words.length;\n"
           "document.title = 'script ' + (performance.now() - start).toFixed(1);\n"
           "</script>\n";
}

QByteArray BigBody(int bytes)
{
    QByteArray body;
    body.reserve(bytes + 200);
    // Stops at the first whole paragraph that reaches the size, so the body may run slightly over;
    // the 200 spare bytes hold that excess without reallocating.
    for (int i = 0; body.size() < bytes; ++i)
        body += "<p>Paragrafo " + QByteArray::number(i) +
                ": testo di prova per una pagina grande, con qualche parola in più.</p>\n";
    return body;
}

// A listing as rustdoc writes one: a preformatted block, every line of it a few spans.
QByteArray SourceBody(int bytes)
{
    QByteArray body = "<style>.kw{color:#8959a8}.ident{color:#4271ae}.comment{color:#8e908c}"
                      "</style>\n<pre class=\"rust\"><code>";
    body.reserve(bytes + 300);
    // The style block counts towards the size. A line takes about 230 bytes, so 10 MB comes to
    // over 42,000 lines.
    for (int i = 1; body.size() < bytes; ++i) {
        const QByteArray n = QByteArray::number(i);
        body += "<span class=\"kw\">pub unsafe fn </span><span class=\"ident\">_mm512_add_" + n +
                "</span>(<span class=\"ident\">a</span>: <span class=\"ident\">__m512i</span>) "
                "-&gt; <span class=\"ident\">__m512i</span> { <span class=\"comment\">// riga " +
                n + "</span>\n";
    }
    return body + "</code></pre>\n";
}

} // namespace

bool Fixtures::create(QString *error)
{
    if (!m_root.isValid()) {
        *error = QStringLiteral("cannot create a temporary folder");
        return false;
    }
    // The chain stops at the first failure, leaving its message in error; what was already made
    // stays until the temporary folder is removed.
    return CreateFolder(bigFolder(), BigFiles, BigPages, BigFolders, error) &&
           CreateFolder(smallFolder(), SmallFiles, SmallPages, SmallFolders, error) &&
           CreateFolder(emptyFolder(), 0, 0, 0, error) &&
           WritePage(smallPage(), "<p>Pagina di prova.</p>\n", error) &&
           WritePage(bigPage(), BigBody(BigPageBytes), error) &&
           WritePage(sourcePage(), SourceBody(SourcePageBytes), error) &&
           WritePage(scriptPage(), ScriptBody(), error);
}
