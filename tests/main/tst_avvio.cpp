// The program's start-up in a process of its own, where nothing has started the web engine
// before the main window, as in the program. Each test function runs in a fresh process (the
// engine starts once per process). Run on an X server, it checks the window there too.
#include "harness.h"
#include "main/frmprincipale.h"
#include "web/browserview.h"
#include "web/diskhelper.h"
#include "web/urllauncher.h"
#include "web/webprofile.h"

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
const QColor ColorePagina(0x12, 0xab, 0x34);

// The helper processes that the web engine has started for this one.
int ProcessiDelMotore()
{
    int figli = 0;
    const QStringList voci = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &voce : voci) {
        QFile stato(QStringLiteral("/proc/%1/stat").arg(voce));
        if (!stato.open(QIODevice::ReadOnly))
            continue;
        const QByteArray testo = stato.readAll();
        // "pid (name) state ppid ...": the name may hold blanks and parentheses.
        const int apre = testo.indexOf('('), chiude = testo.lastIndexOf(')');
        const QList<QByteArray> campi = testo.mid(chiude + 2).split(' ');
        if (campi.value(1).toLongLong() == getpid() &&
            testo.mid(apre + 1, chiude - apre - 1).startsWith("QtWebEngine"))
            ++figli;
    }
    return figli;
}

// What the X server shows at the view's place: every probed pixel in the page's colour.
bool SchermoMostraLaPagina(const BrowserView *vista)
{
    const QPoint origine = vista->mapToGlobal(QPoint(0, 0));
    const QImage schermo =
        QGuiApplication::primaryScreen()
            ->grabWindow(0, origine.x(), origine.y(), vista->width(), vista->height())
            .toImage();
    if (schermo.size() != vista->size())
        return false;
    for (int x = 2; x < schermo.width() - 2; x += 50)
        for (int y = 2; y < schermo.height() - 2; y += 50)
            if (schermo.pixelColor(x, y) != ColorePagina)
                return false;
    return true;
}

// Notes, at the window's first paint, how many processes the engine had started; counts the
// native windows the window gets after that.
class Osservatore : public QObject
{
public:
    explicit Osservatore(QWidget *finestra) : m_finestra(finestra)
    {
        finestra->installEventFilter(this);
    }

    std::optional<int> motoreAlPrimoDisegno;
    int nuoveFinestreNative = 0;

protected:
    bool eventFilter(QObject *oggetto, QEvent *evento) override
    {
        if (oggetto != m_finestra)
            return false;
        if (evento->type() == QEvent::Paint && !motoreAlPrimoDisegno)
            motoreAlPrimoDisegno = ProcessiDelMotore();
        else if (evento->type() == QEvent::WinIdChange && motoreAlPrimoDisegno)
            ++nuoveFinestreNative;
        return false;
    }

private:
    QWidget *m_finestra;
};

} // namespace

class TstAvvio : public QObject
{
    Q_OBJECT

private slots:
    // The window is painted before the engine starts; then the view appears and a page chosen
    // afterwards shows in it, in the same native window.
    void windowBeforeTheEngine()
    {
        const Harness::Fixture cartella;
        const QString pagina =
            cartella.Write(QStringLiteral("pagina.htm"),
                           "<!DOCTYPE html><html><head><style>html, body { margin: 0; height: "
                           "100%; background: #12ab34; color: #12ab34; }</style></head>"
                           "<body>Pagina di prova</body></html>");

        FrmPrincipale w;
        Osservatore osservatore(&w);
        w.showMaximized();
        QTRY_VERIFY_WITH_TIMEOUT(osservatore.motoreAlPrimoDisegno.has_value(), 10000);
        QCOMPARE(*osservatore.motoreAlPrimoDisegno, 0);
        QTRY_VERIFY_WITH_TIMEOUT(ProcessiDelMotore() > 0, PageTimeoutMs);

        QSignalSpy caricate(w.WB1(), &QWebEngineView::loadFinished);
        w.NomeFile = pagina;
        w.AvviaNavigazione();
        QVERIFY(Harness::WaitForLoad(caricate));
        QCOMPARE(Harness::PageText(w.WB1()), QStringLiteral("Pagina di prova"));
        if (QGuiApplication::platformName() == QLatin1String("xcb")) {
            QTRY_VERIFY_WITH_TIMEOUT(SchermoMostraLaPagina(w.WB1()), PageTimeoutMs);
            // Qt replaces a window's native window when a view that draws through OpenGL
            // appears in it after the window was made without an OpenGL surface.
            QCOMPARE(osservatore.nuoveFinestreNative, 0);
        }
    }

    // A page asked for before the window has been painted starts the engine first, with the
    // profile's rules in place: the page cannot read another local file.
    void pageBeforeTheFirstPaint()
    {
        const Harness::Fixture cartella;
        cartella.Write(QStringLiteral("segreto.txt"), "SEGRETO-4711");
        const QString pagina = cartella.Write(QStringLiteral("pagina.htm"),
                                              "<!DOCTYPE html><html><head><script>"
                                              "var x = new XMLHttpRequest();"
                                              "try { x.open('GET', 'segreto.txt', false); x.send();"
                                              "  document.title = 'letto ' + x.responseText; }"
                                              "catch (e) { document.title = 'rifiutato'; }"
                                              "</script></head><body>Pagina</body></html>");

        FrmPrincipale w;
        QSignalSpy caricate(w.WB1(), &QWebEngineView::loadFinished);
        w.NomeFile = pagina;
        w.AvviaNavigazione();
        QVERIFY(Harness::WaitForLoad(caricate));
        QCOMPARE(w.WB1()->title(), QStringLiteral("rifiutato"));
    }
};

int main(int argc, char *argv[])
{
    UrlLauncher::Fork();
    DiskHelper::Fork();
    WebProfile::RegisterScheme();
    QApplication app(argc, argv);
    WebProfile::PrepareEngine();
    TstAvvio test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_avvio.moc"
