#pragma once

#include <QByteArray>
#include <QIODevice>

// Debian's packaged script libraries (MathJax, jQuery, underscore and the like) lie under
// /usr/share/javascript/, and the pages Debian builds name them by their "file:" address, which
// the engine refuses to a page of the program's scheme before any request is made. So a page is
// served with those addresses written as the absolute path that the page could have written
// itself: the same file, asked for through the gate and opened and judged by the handler like
// any other. Nothing else of the page changes, and nothing else becomes reachable.
namespace SharedScripts {

// Whether a response of this type is a page whose addresses are written so.
bool InPage(const QByteArray &mimeType);

// The page's bytes, read from `page` (which it takes over) as they are asked for, with each
// "file:///usr/share/javascript/" that begins a quoted value or a CSS url() written as
// "/usr/share/javascript/" after the blanks that an address may begin with: as long as it was,
// so that the page's length, known before it is read, stays true. The page is read on from where
// it is, never again: a page that gives its bytes as they come (readyRead()) is passed on so.
class Page : public QIODevice
{
public:
    explicit Page(QIODevice *page);

    qint64 size() const override { return m_page->size(); }
    bool seek(qint64 position) override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QIODevice *const m_page;
    QByteArray m_held; // read from the page, not yet handed on: an address may go on after it
    char m_before = 0; // the last byte handed on
};

} // namespace SharedScripts
