#pragma once

#include <QTemporaryDir>
#include <QWebEngineProfile>

class LocalFileHandler;
class QUrl;

// The profile every page of the program is shown on, and its rules: off the record, every
// request through the gate, every file from the scheme's handler, nothing else the profile
// could reach. Made once, by the first page; the engine starts with it.
class LocalProfile : public QWebEngineProfile
{
    Q_OBJECT

public:
    static LocalProfile *Instance();

    // The address of the file the user chose, which shows in the main frame whatever its kind.
    void SetChosenFile(const QUrl &address);

    LocalFileHandler *Handler() const { return m_handler; }

private:
    LocalProfile();

    LocalFileHandler *m_handler;
    // The profile keeps nothing, but the engine still makes folders in its storage path when a
    // page asks for storage (indexedDB, caches, navigator.storage): they go to a private
    // temporary folder, never under the home, and go with the program.
    QTemporaryDir m_storage;
};
