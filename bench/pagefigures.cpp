/*
 * Times local pages loaded through the program's own navigation and through a plain web view, and
 * hands one figure per page to the report. Both routes pass through the same timing helper, which
 * starts a load and waits for the view's loadFinished signal. The two views live through all three
 * pages, so the warm-up rounds of each page run first and their times are dropped.
 */
#include "clock.h"
#include "figures.h"
#include "fixtures.h"
#include "main/frmprincipale.h"
#include "report.h"
#include "wait.h"
#include "web/browserview.h"

#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <cstdio>
#include <functional>

namespace {

constexpr int LoadTimeoutMs = 60000;

// From start() to the view's loadFinished, in ms; negative when the load failed.
double TimeLoad(QWebEngineView *view, const std::function<void()> &start)
{
    bool finished = false, ok = false;
    const auto connection =
        QObject::connect(view, &QWebEngineView::loadFinished, view, [&](bool success) {
            finished = true;
            ok = success;
        });
    // Read before start(), so the time spent inside the call that begins the load counts too.
    const long long startNs = MonotonicNs();
    start();
    Harness::WaitFor([&] { return finished; }, LoadTimeoutMs);
    const long long endNs = MonotonicNs();
    // The lambda writes to this call's locals by reference; left connected, a later load of the
    // same view would write to variables that are gone.
    QObject::disconnect(connection);
    return ok ? MsBetween(startNs, endNs) : -1;
}

Figure MeasurePage(const QString &label, const QString &page, double goal, int warmups, int runs,
                   FrmPrincipale &principale, QWebEngineView &bare)
{
    Figure figure{QStringLiteral("3 confirm to loadFinished, ") + label,
                  QStringLiteral("ms"),
                  {},
                  QStringLiteral("bare QWebEngineView::load"),
                  {},
                  {Goal::RatioAtMost, goal, QStringLiteral("<= %1x bare").arg(goal)}};
    // Each run starts from an empty page, so that no run pays for tearing the last one down.
    const auto viaProgram = [&] {
        TimeLoad(principale.WB1(),
                 [&] { principale.WB1()->setUrl(QUrl(QStringLiteral("about:blank"))); });
        return TimeLoad(principale.WB1(), [&] {
            principale.NomeFile = page;
            principale.AvviaNavigazione();
        });
    };
    const auto viaBare = [&] {
        TimeLoad(&bare, [&] { bare.setUrl(QUrl(QStringLiteral("about:blank"))); });
        return TimeLoad(&bare, [&] { bare.load(QUrl::fromLocalFile(page)); });
    };
    // With 2 warm-ups and 15 runs, run goes from -2 to 14 and 0 to 14 are kept. Even runs load
    // through the program first, odd ones through the bare view; -1 % 2 is -1, so the turns hold
    // below zero too.
    for (int run = -warmups; run < runs; ++run) {
        const bool ourFirst = run % 2 == 0;
        const double first = ourFirst ? viaProgram() : viaBare();
        const double second = ourFirst ? viaBare() : viaProgram();
        const double ours = ourFirst ? first : second, peer = ourFirst ? second : first;
        // One failed side drops the pair, keeping both sample lists equally long; the run is not
        // repeated.
        if (ours < 0 || peer < 0)
            std::fprintf(stderr, "page %s did not load\n", qPrintable(page));
        else if (run >= 0) {
            figure.ours.add(ours);
            figure.peer.add(peer);
        }
    }
    return figure;
}

} // namespace

// Figure 3: the same page through the system's road and through a bare view, warm.
void MeasurePages(Report &report, const Options &options, const Fixtures &fixtures,
                  FrmPrincipale &principale)
{
    // A profile of its own: nothing that the system sets on the default profile reaches it.
    QWebEngineProfile bareProfile;
    // Declared after its profile and before the view, so destruction runs view, page, profile: a
    // page must not outlive its profile.
    QWebEnginePage barePage(&bareProfile);
    QWebEngineView bare;
    bare.setPage(&barePage);
    bare.resize(principale.WB1()->size());
    bare.show();
    std::fprintf(stderr, "pages, small\n");
    report.add(MeasurePage(QStringLiteral("small page"), fixtures.smallPage(), 1.05, 2,
                           options.runs(15, 5), principale, bare));
    std::fprintf(stderr, "pages, 5 MB\n");
    report.add(MeasurePage(QStringLiteral("5 MB page"), fixtures.bigPage(), 1.1, 1,
                           options.runs(9, 3), principale, bare));
    std::fprintf(stderr, "pages, 10 MB of source listings\n");
    report.add(MeasurePage(QStringLiteral("10 MB source page"), fixtures.sourcePage(), 1.1, 1,
                           options.runs(7, 3), principale, bare));
}
