// The contents list `Lista` of the real main window showing an area of 20,000 messages: the
// views brought up to the model and the list painted, as after every click. Runs on the
// offscreen platform unless another is chosen.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeView>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "formats/bbs_screen.h"
#include "paint_seen.h"
#include "proc_status.h"
#include "reading/rtf_document.h"
#include "session/session.h"
#include "shell/browser_view.h"
#include "shell/main_window.h"
#include "shell/rich_text_pane.h"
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

// The message pane `messaggio` given a 10 MB message: 145,000 lines, or one line of 10 MB;
// in the plain view (0) or the extended view's document (1).
std::string TenMegabytes(bool oneLine) {
    std::string text;
    text.reserve(10'000'000);
    if (oneLine) {
        while (text.size() < 10'000'000) text += "word ";
    } else {
        while (text.size() < 10'000'000)
            text += "> A quoted line of a long message, 68 bytes each, as doors write.\n";
    }
    return text;
}

struct PaneWindow {
    vm::shell::RichTextPane pane{QStringLiteral("messaggio"), "WINDOWS-1252"};
    PaneWindow() {
        pane.resize(1000, 500);
        pane.show();
        QApplication::processEvents();
    }
    void Show(const std::string& body, bool extended) {
        if (extended)
            pane.SetRtf(vm::MessageDocument("Courier New", 20, body));
        else
            pane.SetPlainText(body);
        pane.viewport()->repaint();
        // The lines that go in while the window runs count too.
        do QApplication::processEvents();
        while (pane.StillLoading());
    }
};

void BM_MessaggioShows10Mb(benchmark::State& state) {
    PaneWindow w;
    const std::string body = TenMegabytes(state.range(0) == 1);
    for (auto _ : state) {
        w.Show(body, state.range(1) == 1);
        state.PauseTiming();
        w.pane.Clear();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MessaggioShows10Mb)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_ShowAnsiBulletin(benchmark::State& state) {
    PaneWindow w;
    const std::string art = AnsiBulletin();
    for (auto _ : state) {
        vm::BbsScreen screen(vm::UsedColourCodes(art));
        screen.Feed(art);
        w.pane.SetCodePage("CP437");
        w.pane.SetScreen(screen.Rows());
        w.pane.viewport()->repaint();
        QApplication::processEvents();
        state.PauseTiming();
        w.pane.Clear();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["bytes"] = static_cast<double>(art.size());
}
BENCHMARK(BM_ShowAnsiBulletin)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

// From nothing to the first paint of a window: Velmorinth's main window started on a program
// folder of one registered BBS, against the floor of an empty Qt Widgets main window built the
// same way (a menu bar, a tool bar, a central widget, a status bar).
void WaitForPaint(QWidget& widget, PaintSeen& seen) {
    widget.show();
    for (int i = 0; i < 1000 && !seen.painted; ++i) QApplication::processEvents();
}

void BM_FirstPaintEmptyWindow(benchmark::State& state) {
    for (auto _ : state) {
        QMainWindow window;
        window.menuBar()->addMenu(QStringLiteral("&File"))->addAction(QStringLiteral("E&xit"));
        window.addToolBar(QStringLiteral("Tools"))->addAction(QStringLiteral("Help"));
        auto* central = new QWidget(&window);
        window.setCentralWidget(central);
        window.statusBar()->showMessage(QStringLiteral("Ready"));
        window.resize(1280, 900);
        PaintSeen seen;
        central->installEventFilter(&seen);
        WaitForPaint(window, seen);
        state.PauseTiming();
        window.close();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstPaintEmptyWindow)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

void BM_FirstPaintMainWindow(benchmark::State& state) {
    static BbsesWorld world(1);
    for (auto _ : state) {
        vm::testing::FakePrompts prompts;
        vm::shell::MainWindow window(world.app.root, &prompts);
        PaintSeen seen;
        window.Browser()->Packets()->viewport()->installEventFilter(&seen);
        window.Start();
        WaitForPaint(window, seen);
        state.PauseTiming();
        window.close();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstPaintMainWindow)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

// Peak memory above rest while the pane shows the message, in MB: the kernel's high-water
// mark is reset to the present size first.
double PeakShowingMb(bool oneLine, bool extended) {
    PaneWindow w;
    const std::string body = TenMegabytes(oneLine);
    { std::ofstream("/proc/self/clear_refs") << "5"; }
    const long rest = StatusKb("VmRSS");
    w.Show(body, extended);
    const long peak = StatusKb("VmHWM");
    return rest < 0 || peak < 0 ? -1 : static_cast<double>(peak - rest) / 1024.0;
}

// One start of a probe program, in a process of its own: the time from the start of the
// process to its first paint ("painted") and to the end of its start ("started"), and the
// resident memory it then reports at rest.
struct Start {
    bool ok = false;
    double ms = 0;
    double startedMs = 0;
    long residentKb = 0;
};

Start StartOnce(const std::filesystem::path& program, const std::vector<std::string>& args) {
    Start start;
    int out[2];
    if (::pipe(out) != 0) return start;
    std::vector<std::string> words{program.string()};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const auto began = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out[1], 1);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 2);
        ::close(out[0]);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    if (child < 0) {
        ::close(out[0]);
        return start;
    }
    std::string said;
    char buffer[64];
    bool painted = false, started = false;
    const auto since = [&] {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began)
            .count();
    };
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) {
        said.append(buffer, static_cast<std::size_t>(n));
        if (!painted && said.find("painted ") != std::string::npos) {
            painted = true;
            start.ms = since();
        }
        if (!started && said.find("started ") != std::string::npos) {
            started = true;
            start.startedMs = since();
        }
    }
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    const auto at = said.find("started ");
    start.ok = painted && started && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (start.ok) start.residentKb = std::atol(said.c_str() + at + 8);
    return start;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

// Velmorinth's start and an empty Qt window's, taken in turns, as the goal table's rows.
void StartGoals(GoalTable& goals) {
    const std::filesystem::path folder = std::filesystem::canonical("/proc/self/exe").parent_path();
    static BbsesWorld world(1);
    std::vector<double> mainMs, emptyMs, mainKb, emptyKb, mainStartedMs;
    bool ok = true;
    for (int run = 0; run < 21 && ok; ++run) {
        const Start empty = StartOnce(folder / "bench_start_empty", {});
        const Start main = StartOnce(folder / "bench_start_main", {world.app.root.string()});
        ok = empty.ok && main.ok;
        emptyMs.push_back(empty.ms);
        mainMs.push_back(main.ms);
        mainStartedMs.push_back(main.startedMs);
        emptyKb.push_back(static_cast<double>(empty.residentKb));
        mainKb.push_back(static_cast<double>(main.residentKb));
    }
    if (!ok) {
        goals.Value("Start to the first paint, against an empty Qt main window", "the probe failed",
                    "", false);
        return;
    }
    char figure[96];
    const double ms = Median(mainMs), floorMs = Median(emptyMs);
    std::snprintf(figure, sizeof figure, "%.1f ms / %.1f ms = %.2fx", ms, floorMs, ms / floorMs);
    goals.Value("Start to the first paint, against an empty Qt main window", figure, "<= 1.3x",
                ms / floorMs <= 1.3);
    std::snprintf(figure, sizeof figure, "%.1f ms", Median(mainStartedMs));
    goals.Value("Start to its end (BBSes listed, the last place open again)", figure, "(no goal)",
                true);
    const double kb = Median(mainKb), floorKb = Median(emptyKb);
    std::snprintf(figure, sizeof figure, "%.1f MB / %.1f MB = %.2fx", kb / 1024, floorKb / 1024,
                  kb / floorKb);
    goals.Value("Resident memory at rest, against the empty window's", figure, "<= 1.3x",
                kb / floorKb <= 1.3);
}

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
    goals.Time("A 100 KB ANSI bulletin drawn and shown", "BM_ShowAnsiBulletin", 50);
    StartGoals(goals);
    // The window alone, built again in a program already running (fonts and style loaded).
    goals.Info("Building the main window to its first paint in a running program",
               "BM_FirstPaintMainWindow");
    goals.Info("The same for an empty Qt main window", "BM_FirstPaintEmptyWindow");
    goals.Info("Click on the area in the window (listing and views)", "BM_ClickOn20000MessageArea");
    const char* shapes[2] = {"145,000 lines", "one line"};
    const char* views[2] = {"plain", "extended"};
    for (int oneLine = 0; oneLine < 2; ++oneLine)
        for (int extended = 0; extended < 2; ++extended) {
            const std::string what =
                std::string("10 MB message, ") + shapes[oneLine] + ", " + views[extended] + " view";
            goals.Time(
                what + ", shown",
                "BM_MessaggioShows10Mb/" + std::to_string(oneLine) + "/" + std::to_string(extended),
                500);
            const double mb = PeakShowingMb(oneLine == 1, extended == 1);
            char figure[64];
            std::snprintf(figure, sizeof figure, "%.1f MB peak above rest", mb);
            goals.Value(what + ", memory", figure, "< 64 MB", mb >= 0 && mb < 64);
        }
    return goals.Print() == 0 ? 0 : 1;
}
