#pragma once

#include "web/diskpool.h"

#include <QString>
#include <QWebEngineUrlSchemeHandler>

#include <memory>

class QUrl;

// Serves the program's own scheme: each request the gate stamped gets the file it names, opened
// and judged once (LocalFile), away from the UI thread, so that a share that does not answer
// holds up only that load. A page or frame that cannot be shown gets a short page of the
// program's own that says why; any other request that is refused gets nothing.
class LocalFileHandler : public QWebEngineUrlSchemeHandler
{
    Q_OBJECT

public:
    explicit LocalFileHandler(QObject *parent);
    ~LocalFileHandler() override;

    // The address of the file the user chose, which shows in the main frame whatever its kind.
    void SetChosenFile(const QUrl &address);

    void requestStarted(QWebEngineUrlRequestJob *job) override;

private:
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
