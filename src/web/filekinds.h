#pragma once

#include "web/localscheme.h"

#include <QString>

// The kinds of file the program knows, by the extension of a file's real name: what a request
// for it may be (the gate's judgement) and the type its reply carries (the handler's).
namespace FileKinds {

struct FileKind
{
    const char *suffix;
    LocalScheme::Kind kind;
    const char *mimeType;
};

// The known kind of the file of that real name, or null for an extension the program does not
// know.
const FileKind *Of(const QString &realName);

} // namespace FileKinds
