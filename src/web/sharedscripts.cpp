#include "web/sharedscripts.h"

#include <cstring>

namespace SharedScripts {

namespace {

const QByteArray Folder = QByteArrayLiteral("/usr/share/javascript/");
const QByteArray FileAddress = "file://" + Folder;
// The URL parser drops the blanks at an address's start, in an attribute and in CSS alike.
const QByteArray PathAddress = QByteArray(FileAddress.size() - Folder.size(), ' ') + Folder;

bool BeginsValue(char before)
{
    return before == '"' || before == '\'' || before == '(';
}

} // namespace

bool InPage(const QByteArray &mimeType)
{
    return mimeType == "text/html" || mimeType == "application/xhtml+xml";
}

Page::Page(QIODevice *page) : m_page(page)
{
    m_page->setParent(this);
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

// Reads the piece asked for with the bytes around it that an address lying across its edges
// needs, and the one before such an address.
qint64 Page::readData(char *data, qint64 maxSize)
{
    const qint64 margin = FileAddress.size();
    const qint64 from = qMax(qint64(0), pos() - margin);
    const qint64 skipped = pos() - from;
    if (!m_page->seek(from))
        return -1;
    QByteArray window = m_page->read(skipped + maxSize + margin - 1);
    if (window.size() < skipped)
        return window.isEmpty() && m_page->atEnd() ? 0 : -1;
    for (qsizetype at = 1; (at = window.indexOf(FileAddress, at)) >= 0; at += FileAddress.size()) {
        if (BeginsValue(window.at(at - 1)))
            window.replace(at, FileAddress.size(), PathAddress);
    }
    const qint64 length = qMin(maxSize, qint64(window.size()) - skipped);
    std::memcpy(data, window.constData() + skipped, size_t(length));
    return length;
}

} // namespace SharedScripts
