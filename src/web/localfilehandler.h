#pragma once

#include "web/diskpool.h"

#include <QString>
#include <QWebEngineUrlSchemeHandler>

#include <memory>

class QWebEngineProfile;
class QUrl;

// Serves the program's own scheme: each request the gate stamped gets the file it names, opened
// and judged once (LocalFile), away from the UI thread, so that a share that does not answer
// holds up only that load, and each page the user opens gets threads of its own. A page or frame
// that cannot be shown gets a short page of the program's own that says why; any other request that
// is refused gets nothing.
class LocalFileHandler : public QWebEngineUrlSchemeHandler
{
    Q_OBJECT

public:
    // Puts one handler on the profile, owned by it; a second call does nothing.
    static void InstallOn(QWebEngineProfile *profile);

    // Tells the profile's handler the address of the file the user chose, which shows in the
    // main frame whatever its kind; without a handler it does nothing.
    static void SetChosenFile(QWebEngineProfile *profile, const QUrl &address);

    ~LocalFileHandler() override;

    void requestStarted(QWebEngineUrlRequestJob *job) override;

private:
    explicit LocalFileHandler(QObject *parent);

    // Since the user last opened a file.
    struct Threads
    {
        Threads();
        DiskPool mainFrames;
        DiskPool parts;
    };

    QString m_chosen; // the chosen file's name, as the user gave it
    std::unique_ptr<Threads> m_threads;
};
