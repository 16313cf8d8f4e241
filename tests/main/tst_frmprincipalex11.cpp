#include <QTest>

#include <QProcess>
#include <QRegularExpression>

namespace {

QProcessEnvironment AmbienteX(const QString &display)
{
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.remove(QStringLiteral("QT_QPA_PLATFORM"));
    ambiente.remove(QStringLiteral("WAYLAND_DISPLAY"));
    ambiente.insert(QStringLiteral("DISPLAY"), display);
    return ambiente;
}

void Ferma(QProcess &processo)
{
    if (processo.state() == QProcess::NotRunning)
        return;
    processo.terminate();
    if (!processo.waitForFinished(5000)) {
        processo.kill();
        processo.waitForFinished(5000);
    }
}

} // namespace

// The real program on a real X server with a window manager: what offscreen cannot show, the
// states that the window manager reads from the main window's native window. The server and
// openbox are started for this test by tests/e2e/xharness.py, which names the display in
// DISPLAY and stops both when the test ends.
class TstFrmPrincipaleX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_display = qEnvironmentVariable("DISPLAY");
        QVERIFY2(!m_display.isEmpty(), "run through xharness.py --window-manager");
        QVERIFY2(Esegui({QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                     .contains("window id"),
                 "no window manager on the display");
    }

    void cleanupTestCase() { Ferma(m_lindavo); }

    void shownMaximizedAndOutOfTheTaskbar()
    {
        m_lindavo.setProcessEnvironment(AmbienteX(m_display));
        m_lindavo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_lindavo.start(QStringLiteral(LINDAVO_BINARY), {});
        QVERIFY(m_lindavo.waitForStarted(5000));

        // Qt replaces the native window once the web view is up, and the states vanish for a
        // moment while it does: they must come back on the window that stands, and then hold.
        QVERIFY2(QTest::qWaitFor([this] { return StabiliPer(3000); }, 60000), qPrintable(m_visto));
        QCOMPARE(m_lindavo.state(), QProcess::Running);
    }

private:
    QByteArray Esegui(const QStringList &argomenti, const QString &programma = "xprop")
    {
        QProcess processo;
        processo.setProcessEnvironment(AmbienteX(m_display));
        processo.start(programma, QStringList{QStringLiteral("-display"), m_display} + argomenti);
        if (!processo.waitForFinished(5000))
            processo.kill();
        return processo.readAllStandardOutput();
    }

    bool StabiliPer(int millisecondi)
    {
        if (!StatiGiusti())
            return false;
        for (int atteso = 0; atteso < millisecondi; atteso += 150) {
            QTest::qWait(150);
            if (!StatiGiusti())
                return false;
        }
        return true;
    }

    // The one managed window is the program's, maximized over the whole screen, kept out of
    // the task bar.
    bool StatiGiusti()
    {
        static const QRegularExpression id(QStringLiteral("0x[0-9a-f]+"));
        const QString clienti = QString::fromLatin1(
            Esegui({QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST")}));
        QStringList ids;
        for (auto it = id.globalMatch(clienti); it.hasNext();)
            ids << it.next().captured();
        m_visto = QStringLiteral("clients: ") + clienti;
        if (ids.size() != 1)
            return false;
        const QByteArray proprieta =
            Esegui({QStringLiteral("-id"), ids.first(), QStringLiteral("WM_CLASS"),
                    QStringLiteral("_NET_WM_STATE")});
        const QByteArray misure = Esegui({QStringLiteral("-id"), ids.first()}, "xwininfo");
        m_visto += QString::fromLatin1(proprieta + misure);
        return proprieta.contains("\"lindavo\"") &&
               proprieta.contains("_NET_WM_STATE_SKIP_TASKBAR") &&
               proprieta.contains("_NET_WM_STATE_MAXIMIZED_HORZ") &&
               proprieta.contains("_NET_WM_STATE_MAXIMIZED_VERT") &&
               misure.contains("Absolute upper-left X:  0\n") &&
               misure.contains("Absolute upper-left Y:  0\n") && misure.contains("Width: 1280\n") &&
               misure.contains("Height: 1024\n");
    }

    QProcess m_lindavo;
    QString m_display;
    QString m_visto;
};

// Only other programs are started and read: no widgets, no web engine here.
QTEST_GUILESS_MAIN(TstFrmPrincipaleX11)
#include "tst_frmprincipalex11.moc"
