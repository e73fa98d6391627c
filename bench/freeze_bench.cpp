// How long the real main window goes without an event-loop turn while a command runs, on the
// large inputs: the bench's 100,000-message packet, a packet of 20,000 areas, a 10 MB message,
// a status file that unpacks to 500 MB and an area of more than 65,535 messages. A zero-time
// timer ticks at every turn of the loop (the turns long work lets run through ProcessPending
// included); the longest time between two ticks is how long the window could not repaint.
// Each command is started as the user starts it: a node or a row made current in its view, a
// menu command, the search form's Find, the window closed.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "navigation/search.h"
#include "proc_status.h"
#include "session/find.h"
#include "session/session.h"
#include "shell/browser_view.h"
#include "shell/list_model.h"
#include "shell/main_window.h"
#include "shell/tree_model.h"
#include "store/store.h"
#include "support/packet_builder.h"
#include "worlds.h"

namespace {

using namespace vm::bench;
namespace fs = std::filesystem;

// Compared with a strict less-than in main, so a gap of exactly 100 ms counts as missed.
constexpr double kLimitMs = 100;

// Both stored times are nanoseconds on clock_, which restarts with each Measure call, so one meter
// can serve command after command but not two at once. The timeout handler holds this object's
// address, so the meter has to stay where it was built.
class GapMeter {
  public:
    GapMeter() {
        // An interval of zero makes the timer fire each time the loop has worked through its
        // pending events, so one tick stands for one turn.
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    }
    // The longest gap in milliseconds between two turns of the loop while `command` runs and
    // the events it left are handled.
    double Measure(const std::function<void()>& command) {
        // The clock restarts before the command, and zero in last_ then means that moment. The
        // stretch from the command's start to its first tick is thus a gap like the others.
        clock_.start();
        last_ = 0;
        longest_ = 0;
        timer_.start();
        command();
        // A command that never enters the loop gets its first tick here: 300 ms of unbroken work
        // shows up as a gap of at least 300 ms. Several passes are made because handling one event
        // can queue more.
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        // Closes the stretch since the last timer tick, which would otherwise go uncounted.
        Tick();
        timer_.stop();
        totalMs = static_cast<double>(clock_.nsecsElapsed()) / 1e6;
        return static_cast<double>(longest_) / 1e6;
    }
    double totalMs = 0;  // of the last command measured, all its turns included

  private:
    void Tick() {
        // Ticks at 2, 9 and 50 ms give gaps of 2, 7 and 41 ms, and 41 is kept.
        const qint64 now = clock_.nsecsElapsed();
        longest_ = std::max(longest_, now - last_);
        last_ = now;
    }
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};

struct Row {
    std::string what;
    double ms;
};
// Filled by Window::Time in the order the commands run and read by main for the closing table.
std::vector<Row> figures;
struct MemoryRow {
    std::string what;
    double mb;
};
// Kept apart from the times because its limit is in megabytes and a negative value means the
// reading failed.
std::vector<MemoryRow> memory;

// A real main window over a world's program folder, at the root of the tree.
struct Window {
    // Declared before the main window, which receives its address, so it is built first and
    // destroyed last.
    vm::testing::FakePrompts prompts;
    vm::shell::MainWindow main;
    GapMeter meter;
    std::string input;

    // The first show and the events it queues are handled here, outside any measurement, so they
    // are not charged to the first command.
    Window(const fs::path& root, std::string name) : main(root, &prompts), input(std::move(name)) {
        main.Start();
        main.resize(1280, 900);
        main.show();
        UseBenchSettings(main.Context().settings);
        QApplication::processEvents();
    }
    // Each figure is printed and flushed at once, so a run that breaks off later still leaves the
    // figures taken so far.
    void Time(const std::string& command, const std::function<void()>& run) {
        const double ms = meter.Measure(run);
        figures.push_back({input + ": " + command, ms});
        std::printf("%-60s %8.1f ms longest gap, %8.1f ms in all\n",
                    (input + ": " + command).c_str(), ms, meter.totalMs);
        std::fflush(stdout);
    }
    // A node made current in the tree, as a click does.
    void Click(const std::string& command, const std::string& key) {
        Time(command, [&] {
            auto* tree = main.Browser()->Packets();
            auto* model = static_cast<vm::shell::TreeModel*>(tree->model());
            // The sync is inside the measured command, so its time counts. The index is looked up
            // after it, since a model index does not outlast a model reset.
            main.SyncViews();
            const QModelIndex index = model->IndexOfKey(key);
            if (!index.isValid()) {
                std::fprintf(stderr, "no node %s\n", key.c_str());
                return;
            }
            // Qt signals a change only when the current index differs from the one before, so
            // callers go to another node before they open the same one again.
            tree->setCurrentIndex(index);
        });
    }
    // A row of the contents list selected, as a click does.
    void ClickRow(const std::string& command, int row) {
        Time(command, [&] {
            QTreeView* lista = main.Browser()->Lista();
            lista->setCurrentIndex(lista->model()->index(row, 0));
        });
    }
    void Search(const std::string& command, bool fullText) {
        Time(command, [&] {
            // Const and false, so the search is never told to cancel.
            const bool cancel = false;
            vm::SearchPackets(main.Context(), {"qzxjv", fullText, false}, cancel);
        });
    }
    // Covers close() and the loop turns after it. The window's destructor runs later, when the
    // Window goes out of scope, and is not in the figure.
    void Close() {
        Time("closing", [&] { main.close(); });
    }
    // Writing 5 to clear_refs lowers VmHWM to the present resident size, so earlier peaks do not
    // count. The temporary stream closes at the end of its statement, which gets the write out
    // before the readings. With 204,800 KB at rest and a peak of 256,000 KB the result is 50 MB;
    // it is -1 if either reading is negative.
    double PeakAboveRestMb(const std::function<void()>& run) {
        { std::ofstream("/proc/self/clear_refs") << "5"; }
        const long rest = StatusKb("VmRSS");
        run();
        const long peak = StatusKb("VmHWM");
        return rest < 0 || peak < 0 ? -1 : static_cast<double>(peak - rest) / 1024.0;
    }
};

// A BBS registered with one packet written by the builder into its download folder.
struct SpecWorld {
    vm::testing::TestApp app;
    // The id names both the BBS and the archive, and the node keys used below follow from it:
    // "HUGE" gives "HUGE.MO1", and its area "HUGE.MO1:1".
    explicit SpecWorld(const vm::testing::PacketSpec& spec) {
        vm::testing::WritePacket(spec, app.downloads / (spec.id + ".MO1"));
        vm::WriteBbsDescriptor(app.folder, spec.id, app.DownloadFolder());
    }
};

vm::testing::BuilderMessage Message(std::string text) {
    vm::testing::BuilderMessage m;
    m.from = "Sam Sysop";
    m.to = "John Reader";
    m.subject = "Large";
    m.text = std::move(text);
    return m;
}

void LargePacket() {
    auto& world = LargeWorld();
    Window w(world.app.root, "100,000 messages");
    w.Click("open the BBS", kBbsId);
    w.Click("open the packet", kPacketFile);
    w.Click("open the 20,000-message area", kBigAreaNode);
    // Reads the list the previous click filled, so it has to come before the next node is opened.
    // A negative result falls back to row 0.
    const int longest = LongestMessageRow(w.main.Context().browser.list);
    w.ClickRow("show the longest message", std::max(longest, 0));
    w.Click("personal messages (leaving the area)", kPersonalNode);
    w.Click("New Files (leaving the personal listing)", std::string(kPacketFile) + ":Files");
    w.Search("header search", false);
    w.Search("full-text search", true);
    w.Click("open the packet again", kPacketFile);
    w.Time("Save Replies", [&] { w.main.RunCommand(vm::Command::SaveReplies); });
    w.Click("open the 20,000-message area again", kBigAreaNode);
    w.Close();
}

void LargeQwkPacket() {
    auto& world = LargeQwkWorld();
    Window w(world.app.root, "100,000 QWK messages");
    w.Click("open the BBS", kBbsId);
    w.Click("open the packet", kQwkPacketFile);
    w.Click("open the 20,000-message area", kQwkBigAreaNode);
    w.ClickRow("show a message", 0);
    w.Search("full-text search", true);
    w.Click("open the packet again", kQwkPacketFile);
    w.Close();
}

void WidePacket() {
    // Declared before the window, so the window is destroyed while its world still exists.
    PacketWorld world(PacketShape{20000, 20000, 1, 40, 80, 100});
    Window w(world.app.root, "20,000 areas");
    w.Click("open the BBS", kBbsId);
    w.Click("open the packet", kPacketFile);
    w.Click("personal messages (20,000 rows)", kPersonalNode);
    w.ClickRow("show a message", 0);
    w.Click("New Files (leaving the personal listing)", std::string(kPacketFile) + ":Files");
    w.Click("personal messages again", kPersonalNode);
    w.Click("leaving the personal listing for the BBS", kBbsId);
    w.Close();
}

void TenMegabyteMessages() {
    vm::testing::PacketSpec spec;
    spec.id = "HUGE";
    std::string lines, line;
    // Both texts grow to at least 10,000,000 bytes. The second is 2,000,000 copies of a five-byte
    // word with no line break, a single line for the pane to wrap.
    while (lines.size() < 10'000'000)
        lines += "> A quoted line of a long message, 68 bytes each, as doors write.\r\n";
    while (line.size() < 10'000'000) line += "word ";
    spec.areas.push_back({"1", "BIG", "Big texts", 1, {Message(lines), Message(line)}, {}, true});
    SpecWorld world(spec);
    Window w(world.app.root, "10 MB messages");
    w.Click("open the BBS", "HUGE");
    w.Click("open the packet", "HUGE.MO1");
    w.Click("open the area", "HUGE.MO1:1");
    w.ClickRow("show the message of 145,000 lines", 0);
    w.ClickRow("show the message of one 10 MB line", 1);
    w.Close();
}

void HugeStatusFile() {
    vm::testing::PacketSpec spec;
    spec.id = "STAT";
    spec.areas.push_back({"1", "AREA", "Area", 1, {Message("Hello.\r\n")}, {}, true});
    SpecWorld* world = nullptr;
    {
        // A copy in its own block, so the 500 MB string is freed before the window is built and
        // does not sit in memory during the measurement.
        vm::testing::PacketSpec packed = spec;
        packed.extraMembers.emplace_back("STAT.EXP", "1=" + std::string(500'000'000, '0'));
        // Static, so the world outlives the block and the raw pointer taken from it stays good for
        // the rest of the function.
        static std::unique_ptr<SpecWorld> kept;
        kept = std::make_unique<SpecWorld>(packed);
        world = kept.get();
    }
    const auto archive = world->app.downloads / "STAT.MO1";
    std::printf("status-file packet: %.0f KB\n",
                static_cast<double>(fs::file_size(archive)) / 1024);
    Window w(world->app.root, "500 MB status file");
    w.Click("open the BBS", "STAT");
    // One opening yields both figures: Click records the gap while the function around it records
    // the peak. Rest is taken with the BBS already open.
    const double mb = w.PeakAboveRestMb([&] { w.Click("open the packet", "STAT.MO1"); });
    memory.push_back({"Opening the packet whose status file unpacks to 500 MB", mb});
    w.Click("open the area", "STAT.MO1:1");
    w.ClickRow("show the message", 0);
    w.Close();
}

void BbsArt() {
    vm::testing::PacketSpec spec;
    spec.id = "ART";
    // The same bytes serve as bulletin and as message, so the two ways of showing them can be
    // compared.
    const std::string art = AnsiBulletin();
    spec.readerFiles = {"WELCOME.ANS"};
    spec.extraMembers.emplace_back("WELCOME.ANS", art);
    spec.areas.push_back({"1", "ART", "Art", 1, {Message(art)}, {}, true});
    SpecWorld world(spec);
    Window w(world.app.root, "100 KB of ANSI art");
    w.Click("open the BBS", "ART");
    w.Click("open the packet", "ART.MO1");
    w.Click("open the bulletins", "ART.MO1:Bulletins");
    w.ClickRow("show the bulletin", 0);
    w.Click("open the area", "ART.MO1:1");
    w.ClickRow("show the message in colours", 0);
    w.Close();
}

void SplitArea() {
    vm::testing::PacketSpec spec;
    spec.id = "SPLIT";
    // Two areas with the same number and name, the first holding 65,535 messages, the most a
    // 16-bit count can express. Together they make 65,535 + 20,000 = 85,535, so the last row,
    // counted from zero, is 85,534.
    vm::testing::BuilderArea first{"1", "BIG", "Big", 1, {}, std::nullopt, true};
    first.messages.assign(65535, Message("Text.\r\n"));
    vm::testing::BuilderArea second{"1", "BIG", "Big", 1, {}, std::nullopt, true};
    second.messages.assign(20000, Message("Text.\r\n"));
    spec.areas = {first, second};
    SpecWorld world(spec);
    Window w(world.app.root, "85,535-message area");
    w.Click("open the BBS", "SPLIT");
    w.Click("open the packet", "SPLIT.MO1");
    w.Click("open the area", "SPLIT.MO1:1");
    w.ClickRow("show the last message", 85534);
    w.Click("personal messages (leaving the area)", "SPLIT.MO1:Personal");
    w.Close();
}

}  // namespace

int main(int argc, char** argv) {
    // Set before the application object is built, because Qt picks its platform then. A value
    // already in the environment is kept.
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    TenMegabyteMessages();
    HugeStatusFile();
    SplitArea();
    BbsArt();
    WidePacket();
    LargePacket();
    LargeQwkPacket();

    // Counts misses from both tables; a single one makes the exit status 1.
    int missed = 0;
    std::printf("\n| Command and input | Longest gap | Target | |\n|---|---|---|---|\n");
    for (const auto& f : figures) {
        const bool met = f.ms < kLimitMs;
        missed += met ? 0 : 1;
        std::printf("| %s | %.1f ms | under %.0f ms | %s |\n", f.what.c_str(), f.ms, kLimitMs,
                    met ? "met" : "MISSED");
    }
    for (const auto& m : memory) {
        // The lower bound is needed because a failed reading of -1 would otherwise pass as under
        // 64.
        const bool met = m.mb >= 0 && m.mb < 64;
        missed += met ? 0 : 1;
        std::printf("| %s | %.1f MB above rest | under 64 MB | %s |\n", m.what.c_str(), m.mb,
                    met ? "met" : "MISSED");
    }
    return missed == 0 ? 0 : 1;
}
