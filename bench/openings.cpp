// Memory over long use: the system's whole road opened over and over (the menu's "&Apri", a
// file picked in the dialog, "&OK", the page loaded), or a bare view loading the same pages.
// After each count of openings given it prints "pss COUNT PSS ANONYMOUS": this process's
// proportional set size and the part of it that is anonymous memory (the heap and the like;
// the rest is its share of files mapped, which moves with the other programs that map them), in
// kB, the web engine's helpers left out.
#include "filedialog/frmfiles.h"
#include "main/frmprincipale.h"
#include "wait.h"
#include "web/browserview.h"
#include "web/engine.h"
#include "web/webprofile.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QWebEngineView>

#include <cstdio>
#include <functional>
#include <optional>

namespace {

constexpr int LoadTimeoutMs = 60000;
constexpr int SettleMs = 500; // lets the engine finish what follows the last page

// A field of this process's memory summary, in kB.
double RollupKb(const QByteArray &field)
{
    QFile rollup(QStringLiteral("/proc/self/smaps_rollup"));
    if (!rollup.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : rollup.readAll().split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toDouble();
    return 0;
}

// Runs start() and waits for the view's next loadFinished; false when it failed or timed out.
bool Load(QWebEngineView *view, const std::function<void()> &start)
{
    bool finished = false, ok = false;
    const auto connection =
        QObject::connect(view, &QWebEngineView::loadFinished, view, [&](bool success) {
            finished = true;
            ok = success;
        });
    start();
    Harness::WaitFor([&] { return finished; }, LoadTimeoutMs);
    QObject::disconnect(connection);
    return ok;
}

// Inside the dialog's modal loop: picks the file in the file list, as a click does, and "&OK".
void PickAndConfirm(const QString &name)
{
    auto *dialog = qobject_cast<frmfiles *>(QApplication::activeModalWidget());
    if (!dialog)
        return;
    auto *files = dialog->findChild<QListView *>(QStringLiteral("filfile"));
    auto *ok = dialog->findChild<QPushButton *>(QStringLiteral("cmdok"));
    for (int row = 0; files && row < files->model()->rowCount(); ++row) {
        if (files->model()->index(row, 0).data().toString() == name)
            files->setCurrentIndex(files->model()->index(row, 0));
    }
    if (ok)
        ok->click();
    if (dialog->isVisible())
        dialog->reject(); // the file was not there: the opening ends all the same
}

// Once the dialog is shown, its modal loop picks the page of the opening.
class Picker : public QObject
{
public:
    Picker() { qApp->installEventFilter(this); }
    QString page;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->objectName() == QLatin1String("frmfiles"))
            QTimer::singleShot(0, this, [this] { PickAndConfirm(page); });
        return false;
    }
};

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s lindavo|bare FOLDER COUNT...\n", argv[0]);
        return 2;
    }
    const bool bare = qstrcmp(argv[1], "bare") == 0;
    const QString folder = QString::fromLocal8Bit(argv[2]);
    QList<int> counts;
    for (int i = 3; i < argc; ++i)
        counts << QByteArray(argv[i]).toInt();
    if (bare)
        WebProfile::TurnOffSandboxForRoot(); // the same sandbox setting as the program
    const std::unique_ptr<QApplication> app =
        bare ? std::make_unique<QApplication>(argc, argv) : Engine::Start(argc, argv);
    if (!app)
        return 1;
    QDir::setCurrent(folder); // the dialog opens on the process's current folder

    const QStringList pages = {QStringLiteral("uno.htm"), QStringLiteral("due.htm")};
    std::optional<FrmPrincipale> principale;
    std::optional<QWebEngineView> view;
    QAction *apri = nullptr;
    if (bare) {
        view.emplace();
        view->resize(777, 537); // the size of the program's page view
        view->show();
    } else {
        principale.emplace();
        apri = principale->findChild<QAction *>(QStringLiteral("mnuapri"));
        principale->showMaximized();
    }
    Picker picker;
    int done = 0;
    for (const int count : std::as_const(counts)) {
        for (; done < count; ++done) {
            const QString page = pages.at(done % pages.size());
            const bool loaded =
                bare ? Load(&*view, [&] { view->load(QUrl::fromLocalFile(folder + '/' + page)); })
                     : Load(principale->WB1(), [&] {
                           picker.page = page;
                           apri->trigger();
                       });
            if (!loaded) {
                std::fprintf(stderr, "opening %d did not load %s\n", done + 1, qPrintable(page));
                return 1;
            }
        }
        Harness::WaitFor([] { return false; }, SettleMs);
        std::printf("pss %d %.0f %.0f\n", count, RollupKb("Pss"), RollupKb("Pss_Anon"));
        std::fflush(stdout);
    }
    return 0;
}
