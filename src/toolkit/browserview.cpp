#include "toolkit/browserview.h"

#include "toolkit/diskname.h"
#include "toolkit/localpagegate.h"
#include "toolkit/platform.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <memory>

namespace {

// How long a renderer may take to answer before the view takes it for stuck, and how long
// the view waits for an ended renderer to be gone.
constexpr int AnswerTimeout = 1000;
constexpr int EndTimeout = 3000;

// Waits for the loop to be quit or the time to be over. The user's input waits meanwhile, so
// nothing the user does is handled in the middle of a navigation.
void Wait(QEventLoop &loop, int timeout)
{
    QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

// The view's page is made on the default profile, which the program configures at start.
BrowserView::BrowserView(QWidget *parent) : QWebEngineView(parent) {}

void BrowserView::Navigate(const QString &address)
{
    const QUrl url = FileUrl(address);
    LocalPageGate::Choose(page()->profile(), url);
    if (!RendererAnswers())
        EndRenderer();
    load(url);
}

// A script of the program's own, in a world of its own that a page cannot touch.
bool BrowserView::RendererAnswers()
{
    if (page()->renderProcessPid() <= 0)
        return true;
    QEventLoop loop;
    QPointer<QEventLoop> waiting(&loop);
    auto answered = std::make_shared<bool>(false);
    page()->runJavaScript(QStringLiteral("0"), QWebEngineScript::ApplicationWorld,
                          [answered, waiting](const QVariant &) {
                              *answered = true;
                              if (waiting)
                                  waiting->quit();
                          });
    Wait(loop, AnswerTimeout);
    return *answered;
}

void BrowserView::EndRenderer()
{
    QEventLoop loop;
    connect(page(), &QWebEnginePage::renderProcessTerminated, &loop, &QEventLoop::quit);
    Platform::EndProcess(page()->renderProcessPid());
    Wait(loop, EndTimeout);
}

// Made from the name's bytes, percent-encoded, so that the engine opens exactly that file; a
// name that no file can hold gives no address. Runs of "/" are one, as on the disk: a leading
// "//" would otherwise name a host.
QUrl BrowserView::FileUrl(const QString &fileName)
{
#ifdef Q_OS_WIN
    return QUrl::fromLocalFile(DiskName::Absolute(fileName));
#else
    const std::optional<QByteArray> path = DiskName::Bytes(DiskName::Absolute(fileName));
    if (!path || path->isEmpty())
        return QUrl();
    QByteArray single;
    for (const char c : *path) {
        if (c != '/' || !single.endsWith('/'))
            single.append(c);
    }
    return QUrl::fromEncoded("file://" + single.toPercentEncoding("/!$&'()*+,;=:@[]"),
                             QUrl::StrictMode);
#endif
}
