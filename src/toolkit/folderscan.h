#pragma once

#include "toolkit/boundedwork.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

// Reading one folder for the folder and file lists, at the cost of the directory read
// itself: an entry is looked at further only when the folder does not say what it is.
namespace FolderScan {

// Names as the disk holds them, in the order the folder gave them, kept in one block so that a big
// folder makes no allocation per name. Copies share the block.
class Names
{
public:
    void Add(const char *name, qsizetype length);
    qsizetype Count() const { return m_starts.size(); }
    QByteArrayView At(qsizetype index) const;
    // The same names in the same order.
    bool operator==(const Names &other) const
    {
        return m_starts == other.m_starts && m_text == other.m_text;
    }
    bool operator!=(const Names &other) const { return !(*this == other); }

private:
    QByteArray m_text;
    QList<qsizetype> m_starts;
};

// One folder's visible entries, unsorted: its folders, and its regular files.
struct Listing
{
    Names folders;
    Names files;
};

// How long a folder read may go without an answer of its disk before the folder counts as one
// that cannot be read.
constexpr int ReadBoundMs = BoundedWork::SilenceMs;

// Everything in folder (a path as DiskName gives it), in one pass. Names that begin with a
// dot are hidden and left out. Throws ToolkitError 76 when the folder cannot be read to its end
// (a listing is never cut short), or when its disk gives nothing for ReadBoundMs, however long
// the whole read takes. The read is BoundedWork, so that a disk that does not answer (a network
// share whose server is gone) holds up nothing.
Listing Read(const QString &folder);

// Where the lists of one window start, read once for all of them: the drives, and the
// process's current folder with its listing, or its drive's root when the folder cannot be
// read. When neither can, folder is the current one and nothing is listed.
struct Start
{
    QStringList roots;
    QString folder; // "/" form
    Listing listing;
};
Start ReadStart();

// A letter with its case folded; plain ASCII takes the short road.
inline char16_t Folded(char16_t c)
{
    if (c < 128)
        return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
    return QChar::toCaseFolded(c);
}

// Sorts by name, letter case not counting, then counting; no text is made per comparison.
void SortByName(QStringList &names);

} // namespace FolderScan
