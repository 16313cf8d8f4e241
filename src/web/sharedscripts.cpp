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
    connect(m_page, &QIODevice::readyRead, this, &QIODevice::readyRead);
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

bool Page::seek(qint64 position)
{
    m_held.clear();
    m_before = 0;
    return QIODevice::seek(position) && m_page->seek(position);
}

// Each address is written once it lies whole in what was read; the last bytes read are held
// until the next read shows whether an address begins in them.
qint64 Page::readData(char *data, qint64 maxSize)
{
    const qint64 margin = FileAddress.size() - 1;
    const qsizetype held = m_held.size();
    const qint64 wanted = maxSize + margin - held;
    if (wanted > 0) {
        m_held.resize(held + wanted);
        const qint64 read = m_page->read(m_held.data() + held, wanted);
        m_held.resize(held + qMax(read, qint64(0)));
        if (read < 0)
            return -1;
    }
    for (qsizetype at = 0; (at = m_held.indexOf(FileAddress, at)) >= 0; at += FileAddress.size()) {
        if (BeginsValue(at > 0 ? m_held.at(at - 1) : m_before))
            m_held.replace(at, FileAddress.size(), PathAddress);
    }
    const qint64 ready = m_page->atEnd() ? m_held.size() : m_held.size() - margin;
    const qint64 length = qMin(maxSize, ready);
    if (length <= 0)
        return 0;
    std::memcpy(data, m_held.constData(), size_t(length));
    m_before = m_held.at(length - 1);
    m_held.remove(0, length);
    return length;
}

} // namespace SharedScripts
