#include "testmain.h"
#include "toolkit/browserview.h"

#include <QDirIterator>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebEnginePage>

#include <memory>
#include <optional>

namespace {

const QString Secret = QStringLiteral("LINDAVO-SECRET-4711");
constexpr int LoadTimeout = 20000;

// The page's answer to a script, or an invalid QVariant when none came in time.
QVariant Evaluate(BrowserView &view, const QString &script)
{
    auto result = std::make_shared<std::optional<QVariant>>();
    view.page()->runJavaScript(script, [result](const QVariant &value) { *result = value; });
    if (!QTest::qWaitFor([&] { return result->has_value(); }, 10000))
        return QVariant();
    return **result;
}

bool CopyTree(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + QDir(from).relativeFilePath(source).prepend('/');
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(source, target))
            return false;
    }
    return true;
}

bool SaveDot(const QString &fileName, const char *format)
{
    QImage dot(4, 3, QImage::Format_RGB32);
    dot.fill(Qt::red);
    return QDir().mkpath(QFileInfo(fileName).path()) && dot.save(fileName, format);
}

bool Substitute(const QString &fileName, const QString &placeholder, const QString &value)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QString text = QString::fromUtf8(file.readAll()).replace(placeholder, value);
    file.close();
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text.toUtf8()) > 0;
}

} // namespace

class TstLocalFiles : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    QString Fixture(const QString &name) const { return dir.filePath(name); }

    void Show(BrowserView &view, const QString &fileName)
    {
        view.resize(777, 537);
        view.show();
        QSignalSpy loaded(&view, &QWebEngineView::loadFinished);
        view.Navigate(fileName);
        QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, LoadTimeout);
        QVERIFY(loaded.at(0).at(0).toBool());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        const QString fixtures = QFINDTESTDATA("fixtures");
        QVERIFY(!fixtures.isEmpty());
        QVERIFY(CopyTree(fixtures, dir.path()));
        // A folder whose name looks like a page: the engine lists it once it adds the slash.
        QVERIFY(QDir().mkpath(Fixture("closed/folder.htm")));
        QVERIFY(QFile::copy(Fixture("closed/secret.txt"), Fixture("closed/folder.htm/inside.txt")));
        QVERIFY(SaveDot(Fixture("open/images/dot.png"), "PNG"));
        QVERIFY(SaveDot(Fixture("elsewhere/dot.bmp"), "BMP"));
        QVERIFY(Substitute(Fixture("open/shown.htm"), QStringLiteral("@ELSEWHERE@"),
                           QUrl::fromLocalFile(Fixture("elsewhere")).toString()));
    }

    // Each page tries one way of reading a local file and writes down what it got.
    void closedWaysReadNothing_data()
    {
        QTest::addColumn<QString>("page");
        for (const char *page :
             {"xhr-sync", "xhr-async", "fetch", "preload-fetch", "fetch-folder", "iframe",
              "iframe-query", "iframe-folder", "iframe-page-named-folder", "object", "embed",
              "worker", "blob-worker", "json-module"})
            QTest::newRow(page) << QStringLiteral("closed/%1.htm").arg(QLatin1String(page));
    }

    void closedWaysReadNothing()
    {
        QFETCH(QString, page);
        BrowserView view;
        Show(view, Fixture(page));
        const QString readOutcome = QStringLiteral("document.body.dataset.outcome || ''");
        QTRY_VERIFY_WITH_TIMEOUT(!Evaluate(view, readOutcome).toString().isEmpty(), LoadTimeout);
        const QString outcome = Evaluate(view, readOutcome).toString();
        QVERIFY2(outcome.startsWith(QLatin1String("refused: ")), qPrintable(outcome));
        const QString html =
            Evaluate(view, QStringLiteral("document.documentElement.outerHTML")).toString();
        QVERIFY(html.contains(QLatin1String("id=\"outcome\"")));
        QVERIFY(!html.contains(Secret));
    }

    // The file the user chose always shows in the main frame, whatever its type.
    void chosenFileOfAnyTypeShows()
    {
        BrowserView view;
        Show(view, Fixture("closed/secret.txt"));
        QCOMPARE(Evaluate(view, QStringLiteral("document.body.innerText")).toString().trimmed(),
                 Secret);
    }

    void namedResourcesShow_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("expected");
        const auto row = [](const char *name, const char *script, const char *expected) {
            QTest::newRow(name) << QString::fromUtf8(script) << QString::fromUtf8(expected);
        };
        row("relative png", "document.getElementById('relative').naturalWidth", "4");
        row("absolute bmp", "document.getElementById('absolute').naturalHeight", "3");
        row("style sheet", "getComputedStyle(document.getElementById('styled')).color",
            "rgb(1, 2, 3)");
        row("script", "window.shownScript", "ran");
        row("frame read by its page",
            "document.getElementById('framed').contentDocument.body.innerText",
            "The framed page's own text.");
    }

    void namedResourcesShow()
    {
        QFETCH(QString, script);
        QFETCH(QString, expected);
        BrowserView view;
        Show(view, Fixture("open/shown.htm"));
        QTRY_COMPARE_WITH_TIMEOUT(Evaluate(view, script).toString(), expected, LoadTimeout);
    }

    void framesetFramesReadEachOther()
    {
        BrowserView view;
        Show(view, Fixture("open/frameset.htm"));
        const QString text = QStringLiteral("The framed page's own text.");
        QTRY_COMPARE_WITH_TIMEOUT(
            Evaluate(view, QStringLiteral("frames['framed'].document.body.innerText")).toString(),
            text, LoadTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(
            Evaluate(view, QStringLiteral("frames['reader'].document.body.dataset.read"))
                .toString(),
            text, LoadTimeout);
    }
};

LINDAVO_TEST_MAIN(TstLocalFiles)
#include "tst_localfiles.moc"
