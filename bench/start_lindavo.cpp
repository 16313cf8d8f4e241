// Cold start of the system: the main window as the program makes and shows it, then a first
// page through AvviaNavigazione. The moments go to standard output for lindavo_bench.
#include "main/frmprincipale.h"
#include "startreport.h"
#include "toolkit/browserview.h"
#include "toolkit/platform.h"
#include "toolkit/webprofile.h"

#include <QApplication>
#include <QWebEngineProfile>

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PAGE\n", argv[0]);
        return 2;
    }
    const QString page = QString::fromLocal8Bit(argv[1]);
    QApplication app(argc, argv);
    WebProfile::PrepareEngine();

    FrmPrincipale principale;
    FirstPaintReport paintReport(&principale);
    QObject::connect(principale.WB1(), &QWebEngineView::loadFinished, &app, [&app](bool ok) {
        PrintMoment("loaded", ok);
        WaitForQuitLine();
        app.quit();
    });
    principale.showMaximized();
    principale.NomeFile = page;
    principale.AvviaNavigazione();
    return app.exec();
}
