#pragma once

#include <QString>
#include <QStringList>

// Reading one folder for the folder and file lists, at the cost of the directory read
// itself: an entry is looked at further only when the folder does not say what it is.
namespace FolderScan {

enum class Kind { Files, Folders };

// The names of the entries of that kind in folder, sorted by name. Names that begin with a
// dot are hidden and left out. Throws ToolkitError 76 when the folder cannot be read.
QStringList Read(const QString &folder, Kind kind);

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
