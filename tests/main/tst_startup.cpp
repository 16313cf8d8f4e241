/*
 * Runs the built program as a child process under a chosen environment and judges it by its exit
 * status and standard error. Environment prepares the variables for every run. Start serves the
 * runs that must end by themselves and returns status and output together. The tests where the
 * program may stay up drive their own QProcess instead: they poll until the awaited sign or the
 * program's end, then kill it.
 */
#include "harness.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace {

struct Run
{
    // The exit code, or -1 when the program crashed or did not finish in time.
    int status;
    QString errors;
};

// Each setting is NAME=value, split at the first '=' only: "QT_LOGGING_RULES=qt.qpa.plugin=true"
// sets QT_LOGGING_RULES to "qt.qpa.plugin=true".
QProcessEnvironment Environment(const QStringList &settings)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The displays go before the settings are applied, so a row can still put one back, as
    // "DISPLAY=:65000" does.
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // Gives each Qt message its type and category as a prefix, such as "warning|qt.qpa.xcb|",
    // which the tests match literally.
    environment.insert(QStringLiteral("QT_MESSAGE_PATTERN"),
                       QStringLiteral("%{type}|%{category}|%{message}"));
    for (const QString &setting : settings)
        environment.insert(setting.section('=', 0, 0), setting.section('=', 1));
    return environment;
}

Run Start(const QStringList &settings)
{
    QProcess program;
    program.setProcessEnvironment(Environment(settings));
    program.start(QStringLiteral(LINDAVO_BINARY), {});
    if (!program.waitForFinished(60000)) {
        program.kill();
        // Lets the killed process end before its QProcess is destroyed.
        program.waitForFinished();
        return {-1, QString()};
    }
    // The exit code means something only after a normal exit, so an abort on a fatal message gives
    // -1 and cannot pass for the expected 1.
    return {program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1,
            QString::fromUtf8(program.readAllStandardError())};
}

// The lines of `text` that match, in their order.
QStringList Lines(const QString &text, const QString &pattern)
{
    return text.split('\n').filter(QRegularExpression(pattern));
}

// Only the start of the message: it is matched as a prefix, so whatever Qt adds after it does not
// matter.
const QString QtReason = QStringLiteral(
    "fatal|default|This application failed to start because no Qt platform plugin could be "
    "initialized.");
const QString NoGui = QStringLiteral(
    "lindavo: impossibile avviare l'interfaccia grafica: il programma non può partire.");

} // namespace

// The real program started where its interface cannot come up: Qt's own reason, the messages
// that led to it with their types, and one line that says what failed.
class TstStartup : public QObject
{
    Q_OBJECT

private slots:
    void failureSaysWhy_data()
    {
        QTest::addColumn<QStringList>("settings");
        QTest::addColumn<QString>("cause");   // the message of Qt that names the cause
        QTest::addColumn<QString>("summary"); // the program's last line
        QTest::newRow("no such platform")
            << QStringList{"QT_QPA_PLATFORM=nonexistent"}
            << "warning|qt.qpa.plugin|Could not find the Qt platform plugin \"nonexistent\""
            << NoGui;
        QTest::newRow("no display")
            << QStringList{"QT_QPA_PLATFORM=xcb"}
            << "warning|qt.qpa.xcb|could not connect to display"
            << "lindavo: impossibile raggiungere lo schermo (DISPLAY=non impostato): il programma "
               "non può partire.";
        QTest::newRow("display that does not answer")
            << QStringList{"QT_QPA_PLATFORM=xcb", "DISPLAY=:65000"}
            << "warning|qt.qpa.xcb|could not connect to display :65000"
            << "lindavo: impossibile raggiungere lo schermo (DISPLAY=:65000): il programma non "
               "può partire.";
    }

    void failureSaysWhy()
    {
        QFETCH(QStringList, settings);
        QFETCH(QString, cause);
        QFETCH(QString, summary);
        const Run run = Start(settings);
        QCOMPARE(run.status, 1);
        // Trimmed so that a final newline leaves no empty last line in place of the summary.
        const QStringList lines = run.errors.trimmed().split('\n');
        // Index of the first line beginning with `start`, or -1 if there is none.
        const auto at = [&](const QString &start) {
            for (int i = 0; i < lines.size(); ++i)
                if (lines.at(i).startsWith(start))
                    return i;
            return -1;
        };
        QVERIFY2(at(cause) >= 0, qPrintable(run.errors));
        // As the cause is at 0 or later, this also fails when Qt's reason is absent (-1).
        QVERIFY2(at(QtReason) > at(cause), qPrintable(run.errors));
        QCOMPARE(lines.last(), summary);
        // Qt's own messages begin with their type, so this counts just the program's plain lines.
        QCOMPARE(Lines(run.errors, QStringLiteral("^lindavo:")).size(), 1);
    }

    // Messages held back while Qt starts are handed on with the type they came with.
    void heldBackMessagesKeepTheirType_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::newRow("start fails") << "nonexistent";
        QTest::newRow("start succeeds") << "offscreen";
    }

    // Does not use Start, because with "offscreen" the program may keep running and would only hit
    // the time limit.
    void heldBackMessagesKeepTheirType()
    {
        QFETCH(QString, platform);
        QProcess program;
        program.setProcessEnvironment(
            Environment({"QT_QPA_PLATFORM=" + platform, "QT_LOGGING_RULES=qt.qpa.plugin=true"}));
        program.start(QStringLiteral(LINDAVO_BINARY), {});
        QString errors;
        const QString held = QStringLiteral(
            "debug|qt.qpa.plugin|init_platform called with pluginNamesWithArguments");
        const bool seen = Harness::WaitFor(
            [&] {
                // Output is gathered across polls, since the message may arrive in a later piece
                // than the first.
                program.waitForReadyRead(100);
                errors += QString::fromUtf8(program.readAllStandardError());
                return errors.contains(held) || program.state() == QProcess::NotRunning;
            },
            60000);
        program.kill();
        program.waitForFinished();
        QVERIFY(seen);
        // The wait also ends when the program does, so `seen` alone does not prove the message
        // came.
        QVERIFY2(errors.contains(held), qPrintable(errors));
    }

    // The engine's notes on how it started (its GL, its switches) only when QT_LOGGING_RULES asks
    // for them.
    void engineNotesOnlyWhenAsked_data()
    {
        QTest::addColumn<QStringList>("settings");
        QTest::addColumn<bool>("printed");
        QTest::newRow("not asked") << QStringList{"QT_QPA_PLATFORM=offscreen"} << false;
        QTest::newRow("asked") << QStringList{"QT_QPA_PLATFORM=offscreen",
                                              "QT_LOGGING_RULES=qt.webenginecontext=true"}
                               << true;
    }

    void engineNotesOnlyWhenAsked()
    {
        QFETCH(QStringList, settings);
        QFETCH(bool, printed);
        QProcess program;
        program.setProcessEnvironment(Environment(settings));
        program.start(QStringLiteral(LINDAVO_BINARY), {});
        QVERIFY(program.waitForStarted());
        const bool started = Harness::WaitFor(
            [&] {
                // An engine process marks the point by which the notes are expected; a program
                // that has ended stops the wait too.
                return Harness::EngineProcesses(program.processId()) > 0 ||
                       program.state() == QProcess::NotRunning;
            },
            60000);
        program.kill();
        program.waitForFinished();
        QVERIFY(started);
        const QString errors = QString::fromUtf8(program.readAllStandardError());
        // The bars on both sides match the category field, not a mention of the name in a
        // message's text.
        QCOMPARE(errors.contains(QLatin1String("|qt.webenginecontext|")), printed);
    }
};

// The test process itself creates no GUI application, so it runs without a display.
QTEST_GUILESS_MAIN(TstStartup)
#include "tst_startup.moc"
