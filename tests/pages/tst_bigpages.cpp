#include "harness.h"
#include "testmain.h"
#include "web/browserview.h"
#include "web/webprofile.h"

#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEnginePage>

namespace {

constexpr int BigLoadTimeout = 120000;
const QColor LeftColor(255, 0, 0), BigColor(0, 0, 255);

bool WritePage(const QString &name, const QByteArray &body, const QColor &background)
{
    QFile file(name);
    const QByteArray page = "<!DOCTYPE html><html><head><meta charset=utf-8><style>"
                            "body { background: " +
                            background.name().toLatin1() +
                            " } .kw { color: #8959a8 } .ident { color: #4271ae }</style></head>"
                            "<body>" +
                            body + "</body></html>";
    return file.open(QIODevice::WriteOnly) && file.write(page) == page.size();
}

// A source listing as rustdoc writes one, of about `bytes`: one line of spans per line of code.
// Its last line is its number.
QByteArray Listing(int bytes, int *lines)
{
    QByteArray body = "<pre class=rust><code>";
    body.reserve(bytes + 200);
    int line = 0;
    while (body.size() < bytes) {
        const QByteArray n = QByteArray::number(++line);
        body += "<span class=kw>pub unsafe fn </span><span class=ident>_mm512_add_" + n +
                "</span>(<span class=ident>a</span>: <span class=ident>__m512i</span>) -&gt; "
                "<span class=ident>__m512i</span> { <span>// riga " +
                n + "</span>\n";
    }
    *lines = ++line;
    return body + "<span id=last>// riga " + QByteArray::number(line) + "</span></code></pre>";
}

} // namespace

// Pages of many megabytes, as documentation holds them (source listings, generated indexes).
class TstBigPages : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    // The page shows whole after one load, and the view shows the page left until it does:
    // where the engine lays out a page that streams in after every piece, a big page comes in
    // unseen, under a picture of the page left; a small one is shown as it comes.
    void bigPageShowsWhole()
    {
        QVERIFY(dir.isValid());
        const QString left = dir.filePath("left.htm"), big = dir.filePath("big.htm");
        int lines = 0;
        QVERIFY(WritePage(left, "<p>La pagina di prima.</p>", LeftColor));
        QVERIFY(WritePage(big, Listing(10 * 1000 * 1000, &lines), BigColor));
        BrowserView view;
        view.resize(640, 480);
        view.show();
        QVERIFY(Harness::LoadSync(&view, left));
        view.activateWindow();
        QVERIFY(Harness::WaitActive(&view));
        view.setFocus();
        QVERIFY(Harness::WaitFor([&] { return view.hasFocus(); }));
        QVERIFY(Harness::WaitFor(
            [&] { return view.grab().toImage().pixelColor(320, 240) == LeftColor; }));

        QSignalSpy starts(&view, &QWebEngineView::loadStarted);
        QSignalSpy loads(&view, &QWebEngineView::loadFinished);
        QSignalSpy shown(view.page(), &QWebEnginePage::visibleChanged);
        // What the user sees meanwhile, each time it changes.
        QList<QColor> seen;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            const QColor color = view.grab().toImage().pixelColor(320, 240);
            if (seen.isEmpty() || seen.last() != color)
                seen << color;
        });
        look.start(10);
        view.Navigate(big);
        QVERIFY(Harness::WaitForLoad(loads, BigLoadTimeout));
        QCOMPARE(starts.count(), 1);
        const QString last = QStringLiteral("// riga %1").arg(lines);
        const QString lastShown = QStringLiteral(
            "(() => { const last = document.getElementById('last'); last.scrollIntoView();"
            "const box = last.getBoundingClientRect();"
            "const there = document.elementFromPoint(box.left + 2, box.top + box.height / 2);"
            "return there == last && document.visibilityState == 'visible' ? last.textContent :"
            "'not shown' })()");
        QCOMPARE(Harness::Answer(&view, lastShown, last), last);
        QVERIFY(Harness::WaitFor([&] { return !seen.isEmpty() && seen.last() == BigColor; }));
        look.stop();
        QVERIFY(view.page()->isVisible());
        // The keys still go to the page.
        QVERIFY(view.hasFocus());
        for (const QLabel *label : view.findChildren<QLabel *>())
            QVERIFY(!label->isVisible());
        if (WebProfile::ReadsBodiesOffMainThread()) {
            QCOMPARE(shown.count(), 0);
        } else {
            QCOMPARE(shown, QList<QVariantList>({{false}, {true}}));
            // The page left, then the big page: nothing white between.
            QCOMPARE(seen, QList<QColor>({LeftColor, BigColor}));
        }

        // A small page is shown as it comes.
        shown.clear();
        QVERIFY(Harness::LoadSync(&view, left));
        QCOMPARE(shown.count(), 0);
    }

    // The engine keeps only the last --enable-features: the features the caller gave (in
    // LINDAVO_GIVEN_FEATURES, as ctest gives them) and the program's own are in one.
    void featuresInOneSwitch()
    {
        if (!WebProfile::ReadsBodiesOffMainThread())
            QSKIP("the older engine gets no feature of the program's");
        const QStringList switches =
            QProcess::splitCommand(QString::fromLocal8Bit(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS")));
        const QString prefix = QStringLiteral("--enable-features=");
        QStringList features;
        for (const QString &given : switches)
            if (given.startsWith(prefix))
                features << given.mid(prefix.size());
        QStringList expected =
            qEnvironmentVariable("LINDAVO_GIVEN_FEATURES").split(',', Qt::SkipEmptyParts);
        expected << QStringLiteral("ThreadedBodyLoader");
        QCOMPARE(features, QStringList(expected.join(',')));
    }
};

LINDAVO_TEST_MAIN(TstBigPages)
#include "tst_bigpages.moc"
