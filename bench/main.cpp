// lindavo_bench: every figure of the viewer's speed and memory next to its peer, one table.
#include "figures.h"
#include "fixtures.h"
#include "main/frmprincipale.h"
#include "report.h"
#include "web/engine.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QWebEngineProfile>

#include <cstdio>

int main(int argc, char *argv[])
{
    // The figures are taken with no display, as in CI; the web engine draws without a GPU,
    // as Chromium headless is told to.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    const std::unique_ptr<QApplication> started = Engine::Start(argc, argv);
    if (!started)
        return 1;
    QApplication &app = *started;

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Lindavo's figures against their peers"));
    parser.addHelpOption();
    const QCommandLineOption quick(QStringLiteral("quick"),
                                   QStringLiteral("Fewer runs: the whole run under two minutes."));
    const QCommandLineOption out(QStringLiteral("out"),
                                 QStringLiteral("Write the figures as JSON lines to <file>."),
                                 QStringLiteral("file"));
    const QCommandLineOption only(QStringLiteral("only"),
                                  QStringLiteral("Measure only these figures, e.g. 1,2."),
                                  QStringLiteral("figures"));
    parser.addOptions({quick, out, only});
    parser.process(app);
    if (!parser.isSet(out)) {
        std::fprintf(stderr, "%s", qPrintable(parser.helpText()));
        return 2;
    }
    Options options;
    options.quick = parser.isSet(quick);
    if (parser.isSet(only))
        options.only = parser.value(only).split(QLatin1Char(','));

    Fixtures fixtures;
    QString error;
    std::fprintf(stderr, "making the fixtures\n");
    if (!fixtures.create(&error)) {
        std::fprintf(stderr, "lindavo_bench: %s\n", qPrintable(error));
        return 1;
    }

    Report report;
    if (options.wants(4) || options.wants(5))
        MeasureColdStart(report, options, fixtures); // first, while this engine is idle
    if (options.wants(6))
        MeasureScriptPage(report, options, fixtures);
    if (options.wants(7))
        MeasureLongUse(report, options); // in processes of their own, while this one is idle
    FrmPrincipale principale;            // once: the dialogs need its coordination fields
    principale.show();
    if (options.wants(3))
        MeasurePages(report, options, fixtures, principale);
    if (options.wants(1))
        MeasureFolderChange(report, options, fixtures, principale);
    if (options.wants(2))
        MeasureDialogOpening(report, options, fixtures, principale);

    report.print();
    if (!report.writeJsonLines(parser.value(out))) {
        std::fprintf(stderr, "lindavo_bench: cannot write %s\n", qPrintable(parser.value(out)));
        return 1;
    }
    return 0;
}
