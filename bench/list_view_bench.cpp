// The contents list `Lista` of the real main window showing an area of 20,000 messages: the
// views brought up to the model and the list painted, as after every click. Runs on the
// offscreen platform unless another is chosen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTreeView>
#include <cstdlib>
#include <memory>

#include "navigation/tree.h"
#include "shell/browser_view.h"
#include "shell/main_window.h"
#include "summary.h"
#include "worlds.h"

namespace {

using namespace vm::bench;

struct Window {
    vm::testing::FakePrompts prompts;
    vm::shell::MainWindow main;
    explicit Window(PacketWorld& world) : main(world.app.root, &prompts) {
        main.Start();
        main.resize(1280, 900);
        UseBenchSettings(main.Context().settings);
        vm::OpenNode(main.Context(), kBbsId);
        main.SyncViews();
        QApplication::processEvents();
    }
    QTreeView* Lista() { return main.Browser()->Lista(); }
    void Show() {
        main.SyncViews();
        Lista()->viewport()->repaint();
    }
};

// Built on first use and closed before the application object goes.
std::unique_ptr<Window> theWindow;

Window& TheWindow() {
    if (!theWindow) theWindow = std::make_unique<Window>(LightWorld(20000));
    return *theWindow;
}

// A listing the model has not seen yet, shown: the model reset, the columns sized, the first
// rows decoded and painted.
void BM_ListaShows20000Rows(benchmark::State& state) {
    auto& w = TheWindow();
    auto& ctx = w.main.Context();
    vm::OpenNode(ctx, kPacketFile);
    vm::OpenNode(ctx, kBigAreaNode);
    w.Show();
    for (auto _ : state) {
        ++ctx.browser.list.revision;
        w.Show();
    }
    state.counters["rows"] = static_cast<double>(w.Lista()->model()->rowCount());
}
BENCHMARK(BM_ListaShows20000Rows)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

// The whole click on the area's node in the window: the listing with its progress repaints,
// then the views. `resets` counts the list model's resets per click.
void BM_ClickOn20000MessageArea(benchmark::State& state) {
    auto& w = TheWindow();
    auto& ctx = w.main.Context();
    long resets = 0;
    const auto counting = QObject::connect(w.Lista()->model(), &QAbstractItemModel::modelReset,
                                           [&resets] { ++resets; });
    for (auto _ : state) {
        state.PauseTiming();
        vm::OpenNode(ctx, kPacketFile);
        w.Show();
        resets = 0;
        state.ResumeTiming();
        vm::OpenNode(ctx, kBigAreaNode);
        w.Show();
    }
    QObject::disconnect(counting);
    state.counters["resets"] = static_cast<double>(resets);
}
BENCHMARK(BM_ClickOn20000MessageArea)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    theWindow.reset();
    GoalTable goals(reporter);
    goals.Time("Lista showing the 20,000 rows", "BM_ListaShows20000Rows", 50);
    goals.Info("Click on the area in the window (listing and views)", "BM_ClickOn20000MessageArea");
    return goals.Print() == 0 ? 0 : 1;
}
