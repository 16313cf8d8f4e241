#include "web/localfilehandler.h"

#include "toolkit/diskname.h"
#include "web/localfile.h"
#include "web/localscheme.h"
#include "web/sharedscripts.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <QWebEngineUrlRequestJob>

#include <thread>

#include <unistd.h>

using LocalFile::Refusal;

namespace {

// Never deleted: a thread held by a share that does not answer must not hold up the end of the
// program.
QThreadPool *DiskThreads()
{
    static QThreadPool *const threads = [] {
        auto *pool = new QThreadPool;
        pool->setMaxThreadCount(8);
        return pool;
    }();
    return threads;
}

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
        return new LocalFile::Stream(opened.fd, opened.size);
    const QUrl address = job->requestUrl();
    emit handler->BigPageComing(address);
    return new LocalFile::Stream(opened.fd, opened.size, [handler = QPointer(handler), address] {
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

void LocalFileHandler::SetChosenFile(const QUrl &address)
{
    m_chosen = LocalScheme::FileName(address);
}

void LocalFileHandler::requestStarted(QWebEngineUrlRequestJob *job)
{
    const std::optional<LocalScheme::Admission> admission =
        LocalScheme::Stamped(job->requestHeaders());
    const QString name = LocalScheme::FileName(job->requestUrl());
    if (!admission || name.isEmpty()) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    const bool chosen = name == m_chosen;
    QPointer<QWebEngineUrlRequestJob> waiting(job);
    QPointer<LocalFileHandler> handler(this);
    const auto open = [waiting, handler, name, admission = *admission, chosen] {
        const LocalFile::Opened opened = LocalFile::Open(name, admission, chosen);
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
    // A page's loads held up by a share that does not answer can fill the threads; the page the
    // user opens next never waits behind them.
    if (admission->mainFrame)
        std::thread(open).detach();
    else
        DiskThreads()->start(open);
}
