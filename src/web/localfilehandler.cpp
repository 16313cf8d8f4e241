#include "web/localfilehandler.h"

#include "toolkit/diskname.h"
#include "web/diskhelper.h"
#include "web/localfile.h"
#include "web/localscheme.h"
#include "web/sharedscripts.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QPointer>
#include <QWebEngineUrlRequestJob>

#include <atomic>
#include <memory>

#include <unistd.h>

using LocalFile::Refusal;

namespace {

// The threads of one opening: its main frame's loads, and its other loads.
constexpr int MainFrameThreads = 2;
constexpr int PartThreads = 8;

QString Reason(Refusal refusal)
{
    switch (refusal) {
    case Refusal::Missing:
        return QStringLiteral("Il file non esiste.");
    case Refusal::NotAFile:
        return QStringLiteral("Questo nome non è un file, ma una cartella o un altro oggetto del "
                              "disco.");
    case Refusal::WrongKind:
        return QStringLiteral("Il file non è una pagina web.");
    case Refusal::HardLink:
        return QStringLiteral("Il file ha altri nomi sul disco (collegamenti fisici): come parte "
                              "di una pagina non viene mostrato.");
    case Refusal::Unreadable:
    case Refusal::None:
        break;
    }
    return QStringLiteral("Il file non può essere letto.");
}

// The page of the program's own for a page or frame that is not shown: no script, nothing it
// loads, the name escaped. It is served in place of the file, at the file's own address, so a
// page can neither make one up nor read it.
QByteArray RefusalPage(const QString &name, Refusal refusal)
{
    return QStringLiteral(
               "<!DOCTYPE html><html lang=\"it\"><head><meta charset=\"utf-8\"><meta "
               "http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'\">"
               "<title>Pagina non mostrata</title></head><body><h1>Pagina non mostrata</h1>"
               "<p>%1</p><p>File: %2</p></body></html>")
        .arg(Reason(refusal).toHtmlEscaped(), DiskName::Shown(name).toHtmlEscaped())
        .toUtf8();
}

void Reply(QWebEngineUrlRequestJob *job, const QByteArray &mimeType, QIODevice *device)
{
    QObject::connect(job, &QObject::destroyed, device, &QObject::deleteLater);
    job->reply(mimeType, device);
}

// The stream of a big page for a main frame tells the handler when it has been handed over.
LocalFile::Stream *StreamOf(LocalFileHandler *handler, QWebEngineUrlRequestJob *job,
                            const LocalScheme::Admission &admission,
                            const LocalFile::Opened &opened)
{
    if (!handler || !admission.mainFrame || admission.kind != LocalScheme::Kind::Page ||
        opened.size < LocalFileHandler::BigPage)
        return new LocalFile::Stream(opened);
    const QUrl address = job->requestUrl();
    emit handler->BigPageComing(address);
    return new LocalFile::Stream(opened, [handler = QPointer(handler), address] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [handler, address] {
                if (handler)
                    emit handler->BigPageHandedOver(address);
            },
            Qt::QueuedConnection);
    });
}

void Answer(LocalFileHandler *handler, QWebEngineUrlRequestJob *job, const QString &name,
            const LocalScheme::Admission &admission, const LocalFile::Opened &opened)
{
    if (opened.refusal == Refusal::None) {
        QIODevice *body = StreamOf(handler, job, admission, opened);
        if (SharedScripts::InPage(opened.mimeType))
            body = new SharedScripts::Page(body);
        Reply(job, opened.mimeType, body);
    } else if (admission.kind == LocalScheme::Kind::Page) {
        auto *page = new QBuffer;
        page->setData(RefusalPage(name, opened.refusal));
        page->open(QIODevice::ReadOnly);
        Reply(job, QByteArrayLiteral("text/html"), page);
    } else {
        job->fail(opened.refusal == Refusal::Missing ? QWebEngineUrlRequestJob::UrlNotFound
                                                     : QWebEngineUrlRequestJob::RequestDenied);
    }
}

} // namespace

LocalFileHandler::Threads::Threads() : mainFrames(MainFrameThreads), parts(PartThreads) {}

LocalFileHandler::LocalFileHandler(QObject *parent)
    : QWebEngineUrlSchemeHandler(parent), m_threads(std::make_unique<Threads>())
{
}

LocalFileHandler::~LocalFileHandler() = default;

void LocalFileHandler::SetChosenFile(const QUrl &address)
{
    m_chosen = LocalScheme::FileName(address);
    // What earlier pages left waiting keeps its threads; the page the user opens gets its own.
    m_threads = std::make_unique<Threads>();
}

void LocalFileHandler::requestStarted(QWebEngineUrlRequestJob *job)
{
    const std::optional<LocalScheme::Admission> admission =
        LocalScheme::Stamped(job->requestHeaders());
    const QString name = LocalScheme::FileName(job->requestUrl());
    if (!admission) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    // An address of the scheme with a host names no file: a page or frame says so.
    if (name.isEmpty()) {
        Answer(this, job, job->requestUrl().toString(), *admission, {-1, 0, {}, Refusal::Missing});
        return;
    }
    const bool chosen = name == m_chosen;
    QPointer<QWebEngineUrlRequestJob> waiting(job);
    QPointer<LocalFileHandler> handler(this);
    // A load whose page has gone before its turn came is not made at all.
    auto wanted = std::make_shared<std::atomic_bool>(true);
    connect(job, &QObject::destroyed, [wanted] { *wanted = false; });
    const auto open = [waiting, handler, wanted, name, admission = *admission, chosen] {
        if (!*wanted)
            return;
        const LocalFile::Opened opened = DiskHelper::Open(name, admission, chosen);
        const bool posted = QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [waiting, handler, name, admission, opened] {
                if (waiting)
                    Answer(handler, waiting, name, admission, opened);
                else if (opened.fd >= 0)
                    close(opened.fd);
            },
            Qt::QueuedConnection);
        if (!posted && opened.fd >= 0)
            close(opened.fd);
    };
    // A page's loads held up by a share that does not answer can fill its threads, and a page
    // that keeps navigating its main frame there fills only that frame's: the page the user
    // opens next never waits behind them.
    DiskPool &threads = admission->mainFrame ? m_threads->mainFrames : m_threads->parts;
    if (!threads.Run(open))
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
}
