// The peer of the cold start: the least a Qt WebEngine program does to show a local page.
#include "startreport.h"
#include "web/webprofile.h"

#include <QApplication>
#include <QUrl>
#include <QWebEngineView>

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PAGE\n", argv[0]);
        return 2;
    }
    const QString page = QString::fromLocal8Bit(argv[1]);
    WebProfile::TurnOffSandboxForRoot(); // the same sandbox setting as the program
    QApplication app(argc, argv);

    QWebEngineView view;
    view.resize(777, 537); // the size of the program's page view
    QObject::connect(&view, &QWebEngineView::loadFinished, &app, [&app, &view](bool ok) {
        PrintScriptTime(view.title());
        PrintMoment("loaded", ok);
        WaitForQuitLine();
        app.quit();
    });
    view.show();
    view.load(QUrl::fromLocalFile(page));
    return app.exec();
}
