// Cold start of the system: the main window as the program makes and shows it, then a first
// page through AvviaNavigazione as soon as the window has been painted, the first moment a user
// could ask for one. The moments go to standard output for lindavo_bench.
#include "main/frmprincipale.h"
#include "startreport.h"
#include "web/browserview.h"
#include "web/engine.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PAGE\n", argv[0]);
        return 2;
    }
    const QString page = QString::fromLocal8Bit(argv[1]);
    const std::unique_ptr<QApplication> started = Engine::Start(argc, argv);
    if (!started)
        return 1;
    QApplication &app = *started;

    FrmPrincipale principale;
    principale.NomeFile = page;
    FirstPaintReport paintReport(&principale, [&principale] { principale.AvviaNavigazione(); });
    QObject::connect(principale.WB1(), &QWebEngineView::loadFinished, &app,
                     [&app, &principale](bool ok) {
                         PrintScriptTime(principale.WB1()->title());
                         PrintMoment("loaded", ok);
                         WaitForQuitLine();
                         app.quit();
                     });
    principale.showMaximized();
    return app.exec();
}
