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

    // From this size on a page's body comes in many pieces, and a page laid out after each one
    // takes several times as long as one laid out once.
    static constexpr qint64 BigPage = 1024 * 1024;

    void requestStarted(QWebEngineUrlRequestJob *job) override;

signals:
    // A big page for a main frame is about to be handed over, at that address.
    void BigPageComing(const QUrl &address);
    // Its last byte has been handed over.
    void BigPageHandedOver(const QUrl &address);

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
