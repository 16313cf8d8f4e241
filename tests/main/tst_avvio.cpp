// The program's start-up in a process of its own, where nothing has started the web engine
// before the main window, as in the program. Each test function runs in a fresh process (the
// engine starts once per process). With LINDAVO_TEST_XVFB set it runs on an Xvfb of its own.
#include "main/frmprincipale.h"
#include "toolkit/browserview.h"
#include "toolkit/platform.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int AttesaPagina = 30000; // ms; the first page also starts the engine
const QColor ColorePagina(0x12, 0xab, 0x34);

// An X server of its own on a free display (-displayfd), started before the application object
// connects to it and stopped by its process id.
class Xvfb
{
public:
    ~Xvfb()
    {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }

    // The display's name, or an empty text when the server did not start.
    QByteArray avvia()
    {
        int tubo[2];
        if (pipe(tubo) != 0)
            return {};
        m_pid = fork();
        if (m_pid == 0) {
            dup2(tubo[1], 3);
            execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten",
                   "tcp", static_cast<char *>(nullptr));
            _exit(127);
        }
        close(tubo[1]);
        QByteArray numero;
        pollfd attesa{tubo[0], POLLIN, 0};
        char c;
        while (m_pid > 0 && !numero.endsWith('\n') && poll(&attesa, 1, 15000) > 0 &&
               read(tubo[0], &c, 1) == 1)
            numero += c;
        close(tubo[0]);
        return numero.endsWith('\n') ? ':' + numero.trimmed() : QByteArray();
    }

private:
    pid_t m_pid = -1;
};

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

void ScriviFile(const QString &percorso, const QByteArray &contenuto)
{
    QFile file(percorso);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(percorso));
    QCOMPARE(file.write(contenuto), contenuto.size());
}

QString TestoPagina(QWebEnginePage *pagina)
{
    auto testo = std::make_shared<std::optional<QString>>();
    pagina->runJavaScript(QStringLiteral("document.body.innerText"),
                          [testo](const QVariant &valore) { *testo = valore.toString(); });
    if (!QTest::qWaitFor([&] { return testo->has_value(); }, AttesaPagina))
        return QStringLiteral("<no answer from the page>");
    return testo->value().trimmed();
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
        QTemporaryDir cartella;
        const QString pagina = cartella.filePath(QStringLiteral("pagina.htm"));
        ScriviFile(pagina, "<!DOCTYPE html><html><head><style>html, body { margin: 0; height: "
                           "100%; background: #12ab34; color: #12ab34; }</style></head>"
                           "<body>Pagina di prova</body></html>");

        FrmPrincipale w;
        Osservatore osservatore(&w);
        w.showMaximized();
        QTRY_VERIFY_WITH_TIMEOUT(osservatore.motoreAlPrimoDisegno.has_value(), 10000);
        QCOMPARE(*osservatore.motoreAlPrimoDisegno, 0);
        QTRY_VERIFY_WITH_TIMEOUT(ProcessiDelMotore() > 0, AttesaPagina);

        QSignalSpy caricate(w.WB1(), &QWebEngineView::loadFinished);
        w.NomeFile = pagina;
        w.AvviaNavigazione();
        QVERIFY(caricate.wait(AttesaPagina));
        QVERIFY(caricate.at(0).at(0).toBool());
        QCOMPARE(TestoPagina(w.WB1()->page()), QStringLiteral("Pagina di prova"));
        if (QGuiApplication::platformName() == QLatin1String("xcb")) {
            QTRY_VERIFY_WITH_TIMEOUT(SchermoMostraLaPagina(w.WB1()), AttesaPagina);
            // Qt replaces a window's native window when a view that draws through OpenGL
            // appears in it after the window was made without an OpenGL surface.
            QCOMPARE(osservatore.nuoveFinestreNative, 0);
        }
    }

    // A page asked for before the window has been painted starts the engine first, with the
    // profile's rules in place: the page cannot read another local file.
    void pageBeforeTheFirstPaint()
    {
        QTemporaryDir cartella;
        ScriviFile(cartella.filePath(QStringLiteral("segreto.txt")), "SEGRETO-4711");
        const QString pagina = cartella.filePath(QStringLiteral("pagina.htm"));
        ScriviFile(pagina, "<!DOCTYPE html><html><head><script>"
                           "var x = new XMLHttpRequest();"
                           "try { x.open('GET', 'segreto.txt', false); x.send();"
                           "  document.title = 'letto ' + x.responseText; }"
                           "catch (e) { document.title = 'rifiutato'; }"
                           "</script></head><body>Pagina</body></html>");

        FrmPrincipale w;
        QSignalSpy caricate(w.WB1(), &QWebEngineView::loadFinished);
        w.NomeFile = pagina;
        w.AvviaNavigazione();
        QVERIFY(caricate.wait(AttesaPagina));
        QVERIFY(caricate.at(0).at(0).toBool());
        QCOMPARE(w.WB1()->title(), QStringLiteral("rifiutato"));
    }
};

int main(int argc, char *argv[])
{
    Xvfb xvfb;
    if (qEnvironmentVariableIsSet("LINDAVO_TEST_XVFB")) {
        const QByteArray display = xvfb.avvia();
        if (display.isEmpty()) {
            std::fprintf(stderr, "Xvfb did not start: is it installed?\n");
            return 1;
        }
        qputenv("DISPLAY", display);
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    Platform::PrepareWebEngine();
    QApplication app(argc, argv);
    TstAvvio test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_avvio.moc"
