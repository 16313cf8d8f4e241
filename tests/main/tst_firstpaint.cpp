// The program's start-up in a process of its own, where nothing has started the web engine
// before the main window, as in the program. Each test function runs in a fresh process (the
// engine starts once per process). Run on an X server, it checks the window there too.
#include "harness.h"
#include "main/frmprincipale.h"
#include "web/browserview.h"
#include "web/engine.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <optional>
#include <unistd.h>

namespace {

using Harness::PageTimeoutMs;
const QColor PageColour(0x12, 0xab, 0x34);

// What the X server shows at the view's place: every probed pixel in the page's colour.
bool ScreenShowsThePage(const BrowserView *view)
{
    const QPoint origin = view->mapToGlobal(QPoint(0, 0));
    const QImage screen = QGuiApplication::primaryScreen()
                              ->grabWindow(0, origin.x(), origin.y(), view->width(), view->height())
                              .toImage();
    if (screen.size() != view->size())
        return false;
    for (int x = 2; x < screen.width() - 2; x += 50)
        for (int y = 2; y < screen.height() - 2; y += 50)
            if (screen.pixelColor(x, y) != PageColour)
                return false;
    return true;
}

// Notes, at the window's first paint, how many processes the engine had started; counts the
// native windows the window gets after that.
class Watcher : public QObject
{
public:
    explicit Watcher(QWidget *window) : m_window(window) { window->installEventFilter(this); }

    std::optional<int> engineAtFirstPaint;
    int newNativeWindows = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_window)
            return false;
        if (event->type() == QEvent::Paint && !engineAtFirstPaint)
            engineAtFirstPaint = Harness::EngineProcesses(getpid());
        else if (event->type() == QEvent::WinIdChange && engineAtFirstPaint)
            ++newNativeWindows;
        return false;
    }

private:
    QWidget *m_window;
};

} // namespace

class TestFirstPaint : public QObject
{
    Q_OBJECT

private slots:
    // The window is painted before the engine starts; then the view appears and a page chosen
    // afterwards shows in it, in the same native window.
    void windowBeforeTheEngine()
    {
        const Harness::Fixture folder;
        const QString page =
            folder.Write(QStringLiteral("page.htm"),
                         "<!DOCTYPE html><html><head><style>html, body { margin: 0; height: "
                         "100%; background: #12ab34; color: #12ab34; }</style></head>"
                         "<body>Test page</body></html>");

        FrmPrincipale w;
        Watcher watcher(&w);
        w.showMaximized();
        QTRY_VERIFY_WITH_TIMEOUT(watcher.engineAtFirstPaint.has_value(), 10000);
        QCOMPARE(*watcher.engineAtFirstPaint, 0);
        QTRY_VERIFY_WITH_TIMEOUT(Harness::EngineProcesses(getpid()) > 0, PageTimeoutMs);

        QSignalSpy loads(w.WB1(), &QWebEngineView::loadFinished);
        w.NomeFile = page;
        w.AvviaNavigazione();
        QVERIFY(Harness::WaitForLoad(loads));
        QCOMPARE(Harness::PageText(w.WB1()), QStringLiteral("Test page"));
        if (QGuiApplication::platformName() == QLatin1String("xcb")) {
            QTRY_VERIFY_WITH_TIMEOUT(ScreenShowsThePage(w.WB1()), PageTimeoutMs);
            // Qt replaces a window's native window when a view that draws through OpenGL
            // appears in it after the window was made without an OpenGL surface.
            QCOMPARE(watcher.newNativeWindows, 0);
        }
    }

    // A page asked for before the window has been painted starts the engine first, with the
    // profile's rules in place: the page cannot read another local file.
    void pageBeforeTheFirstPaint()
    {
        const Harness::Fixture folder;
        folder.Write(QStringLiteral("secret.txt"), "SECRET-4711");
        const QString page = folder.Write(QStringLiteral("page.htm"),
                                          "<!DOCTYPE html><html><head><script>"
                                          "var x = new XMLHttpRequest();"
                                          "try { x.open('GET', 'secret.txt', false); x.send();"
                                          "  document.title = 'read ' + x.responseText; }"
                                          "catch (e) { document.title = 'refused'; }"
                                          "</script></head><body>Page</body></html>");

        FrmPrincipale w;
        QSignalSpy loads(w.WB1(), &QWebEngineView::loadFinished);
        w.NomeFile = page;
        w.AvviaNavigazione();
        QVERIFY(Harness::WaitForLoad(loads));
        QCOMPARE(w.WB1()->title(), QStringLiteral("refused"));
    }
};

int main(int argc, char *argv[])
{
    const std::unique_ptr<QApplication> app = Engine::Start(argc, argv);
    if (!app)
        return 1;
    TestFirstPaint test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_firstpaint.moc"
