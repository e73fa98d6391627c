// The core at scale: opening a packet of 100,000 messages, listing its biggest area and its
// personal messages, showing its longest message, storing its marks, packing 200 replies and
// listing 100 BBSes, each through the operation a click runs. Where a figure has a physical
// floor (extracting the archive, copying it) the floor is measured in the same run and the
// goal is a ratio to it, so the goals hold on any machine.
//
// `bench_core --memory-probe <program folder>` is the memory measurement: it opens and lists
// the large packet in a process of its own and prints its peak memory beyond the program at
// rest and the bytes it read while listing.
#include <benchmark/benchmark.h>
#include <sched.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "formats/code_page.h"
#include "model/command_surface.h"
#include "model/keys.h"
#include "navigation/listings.h"
#include "navigation/search.h"
#include "proc_status.h"
#include "reading/message_status.h"
#include "reading/rtf_reader.h"
#include "reading/unpacked_packet.h"
#include "reading/viewer.h"
#include "replies/reply_packet.h"
#include "session/read_on.h"
#include "session/session.h"
#include "store/files.h"
#include "summary.h"
#include "support/packet_builder.h"
#include "worlds.h"

namespace {

using namespace vm::bench;
namespace fs = std::filesystem;

// Puts a world's browser where a benchmark starts: the packet's area listing.
void AtAreaListing(TestApp& app) {
    vm::OpenNode(app.ctx, vm::bench::kPacketFile);
}

void BM_OpenPacket(benchmark::State& state) {
    auto& w = LargeWorld();
    vm::OpenNode(w.app.ctx, kBbsId);
    for (auto _ : state) {
        // What the BBS node's listing leaves: the next opening unpacks the archive again.
        w.app.browser.openPacketMarker = std::string(kBbsId) + ".mik";
        vm::OpenNode(w.app.ctx, kPacketFile);
        if (!w.app.browser.PacketOpen()) state.SkipWithError("the packet did not open");
    }
    state.counters["MB"] = static_cast<double>(w.unpackedBytes) / 1e6;
    // Whole again for the benchmarks after this one.
    vm::AwaitWorkFile(w.app.ctx, std::string(kBbsId) + ".dat");
}
BENCHMARK(BM_OpenPacket)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// Opened and unpacked whole: the area list, then the headers and texts behind it.
void OpenWhole(benchmark::State& state, PacketWorld& w) {
    vm::OpenNode(w.app.ctx, kBbsId);
    for (auto _ : state) {
        w.app.browser.openPacketMarker = std::string(kBbsId) + ".mik";
        vm::OpenNode(w.app.ctx, kPacketFile);
        if (!vm::AwaitWorkFile(w.app.ctx, std::string(kBbsId) + ".dat"))
            state.SkipWithError("the packet did not unpack");
    }
}
void BM_OpenPacketWhole(benchmark::State& state) {
    OpenWhole(state, LargeWorld());
}
BENCHMARK(BM_OpenPacketWhole)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();

// A packet of a million messages, to its area list.
void BM_OpenMillionPacket(benchmark::State& state) {
    auto& w = MillionWorld();
    vm::OpenNode(w.app.ctx, kBbsId);
    for (auto _ : state) {
        w.app.browser.openPacketMarker = std::string(kBbsId) + ".mik";
        vm::OpenNode(w.app.ctx, kPacketFile);
        if (!w.app.browser.PacketOpen()) state.SkipWithError("the packet did not open");
    }
    // Whole again for the benchmarks after this one.
    vm::AwaitWorkFile(w.app.ctx, std::string(kBbsId) + ".dat");
}
BENCHMARK(BM_OpenMillionPacket)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();

// A QWK packet of 100,000 messages opened: unpacked and read into the listings' records.
void BM_OpenQwkPacket(benchmark::State& state) {
    auto& w = LargeQwkWorld();
    vm::OpenNode(w.app.ctx, kBbsId);
    for (auto _ : state) {
        w.app.browser.openPacketMarker = std::string(kBbsId) + ".mik";
        vm::OpenNode(w.app.ctx, kQwkPacketFile);
        if (!w.app.browser.PacketOpen()) state.SkipWithError("the packet did not open");
    }
    vm::OpenNode(w.app.ctx, kBbsId);
}
BENCHMARK(BM_OpenQwkPacket)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();

// Its area of 20,000 messages listed from the area listing.
void BM_ListQwkBigArea(benchmark::State& state) {
    auto& w = LargeQwkWorld();
    vm::OpenNode(w.app.ctx, kQwkPacketFile);
    for (auto _ : state) {
        vm::OpenNode(w.app.ctx, kQwkBigAreaNode);
        state.PauseTiming();
        vm::OpenNode(w.app.ctx, kQwkPacketFile);
        state.ResumeTiming();
    }
    state.counters["rows"] = 20000;
}
BENCHMARK(BM_ListQwkBigArea)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The floor for BM_OpenPacket: the same archive extracted with none of the browser's work. The
// folder is emptied with the clock stopped, so each pass writes into a fresh one and deleting the
// old files is not charged to it.
void BM_OpenPacket_PlainExtraction(benchmark::State& state) {
    auto& w = LargeWorld();
    const fs::path folder = w.app.temp.Path() / "plain";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(folder);
        fs::create_directories(folder);
        state.ResumeTiming();
        benchmark::DoNotOptimize(PlainExtract(w.archive, folder));
    }
    fs::remove_all(folder);
}
BENCHMARK(BM_OpenPacket_PlainExtraction)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(4)
    ->UseRealTime();

// Opening a node from the area listing of its packet, the listing rebuilt between runs.
void ListFromAreaListing(benchmark::State& state, PacketWorld& w, const std::string& node) {
    // The world is shared by the benchmarks that ask for it, so this one brings it to a known node
    // first and puts it back there at the end. Inside the loop the return to the area listing is
    // off the clock; only the opening of `node` is timed.
    AtAreaListing(w.app);
    std::size_t rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        AtAreaListing(w.app);
        state.ResumeTiming();
        vm::OpenNode(w.app.ctx, node);
        rows = w.app.browser.list.Size();
    }
    state.counters["rows"] = static_cast<double>(rows);
    AtAreaListing(w.app);
}

void BM_ListBigArea(benchmark::State& state) {
    ListFromAreaListing(state, LargeWorld(), kBigAreaNode);
}
BENCHMARK(BM_ListBigArea)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The argument is the message count of the world. Its two sizes exist for the growth goal in main:
// doubling the messages should about double the time, while quadratic work would take four times
// as long.
void BM_ListArea(benchmark::State& state) {
    ListFromAreaListing(state, LightWorld(static_cast<unsigned>(state.range(0))), kBigAreaNode);
}
BENCHMARK(BM_ListArea)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_ListPersonal(benchmark::State& state) {
    ListFromAreaListing(state, LargeWorld(), kPersonalNode);
}
BENCHMARK(BM_ListPersonal)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_SortBigAreaBySubject(benchmark::State& state) {
    auto& w = LargeWorld();
    vm::OpenNode(w.app.ctx, kBigAreaNode);
    for (auto _ : state) vm::SortListByColumn(w.app.ctx.browser, w.app.ctx.events, 3);
    AtAreaListing(w.app);
}
BENCHMARK(BM_SortBigAreaBySubject)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_ShowLongestMessage(benchmark::State& state) {
    auto& w = LargeWorld();
    w.app.window.viewExtended = true;
    vm::OpenNode(w.app.ctx, kBigAreaNode);
    w.app.browser.list.selected = LongestMessageRow(w.app.browser.list);
    std::size_t paragraphs = 0;
    for (auto _ : state) {
        // Showing the item only fills the panes with RTF, so the parse is included to cover the
        // whole cost of a click. The paragraph count is kept for the counter below, which also
        // keeps the parse from being optimized away.
        vm::ShowListItem(w.app.ctx);
        // The shell parses the document it is given into its text widget.
        paragraphs = vm::ParseRtf(w.app.messagePane.rtf).paragraphs.size();
        benchmark::DoNotOptimize(vm::ParseRtf(w.app.info.rtf));
    }
    state.counters["paragraphs"] = static_cast<double>(paragraphs);
    state.counters["rtf_bytes"] = static_cast<double>(w.app.messagePane.rtf.size());
    AtAreaListing(w.app);
}
BENCHMARK(BM_ShowLongestMessage)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// An 8 KB message in its own character set, as a Russian network's door writes it (lone CR
// line ends, CHRS line): shown and decoded to Unicode run by run, as the message pane does.
struct CodePageWorld {
    TestApp app;
    explicit CodePageWorld(bool utf8) {
        // "Привет, мир! " in CP866 and in UTF-8.
        const std::string cp866 = "\x8f\xe0\xa8\xa2\xa5\xe2, \xac\xa8\xe0! ";
        const std::string utf = vm::DecodeText(cp866, "CP866");
        std::string description = "packet BENCH lineends cr\narea 1 SU.GENERAL \"General\"\nmsg\n";
        description += utf8 ? "| ^ACHRS: UTF-8 4\n" : "| ^ACHRS: CP866 2\n";
        for (std::size_t bytes = 0; bytes < 8192;) {
            std::string line = "| ";
            for (int i = 0; i < 5; ++i) line += utf8 ? utf : cp866;
            bytes += line.size() - 1;
            description += line + "\n";
        }
        const auto spec = vm::testing::ParsePacketDescription(description);
        vm::testing::WritePacketFiles(spec, app.folder.Work());
        const auto files = vm::testing::BuildPacketFiles(spec);
        app.browser.openPacketMarker = "BENCH.MO1";
        app.browser.tree.Add("", "BENCH.MO1:1", "General", vm::NodeKind::Area);
        app.browser.tree.selectedKey = "BENCH.MO1:1";
        vm::MessageRef key;
        key.area = 1;
        key.position = 1;
        key.textLength = static_cast<long>(files.dat.size());
        vm::Row row{"0.1", "00001", {"A", "B", "C"}, vm::RowKind::ReadMessage, 4};
        row.ref = key;
        app.browser.list.AddRow(row);
        app.browser.list.selected = 0;
    }
};

// Argument 0 is the CP866 message and 1 the UTF-8 one. ArgName puts "utf8:0" and "utf8:1" into the
// benchmark names, and the goals in main look the results up by those names.
void BM_ShowMessageInItsCodePage(benchmark::State& state) {
    CodePageWorld w(state.range(0) == 1);
    std::size_t characters = 0;
    for (auto _ : state) {
        vm::ShowListItem(w.app.ctx);
        // Reset in each pass, so the counter gives the size of one decoded message and not a sum
        // that grows with the number of passes.
        characters = 0;
        const vm::RtfDocument doc = vm::ParseRtf(w.app.messagePane.rtf);
        for (const auto& paragraph : doc.paragraphs)
            for (const auto& run : paragraph.runs)
                characters += vm::DecodeText(run.text, w.app.messagePane.codePage.c_str()).size();
        benchmark::DoNotOptimize(characters);
    }
    state.counters["utf8_bytes"] = static_cast<double>(characters);
}
BENCHMARK(BM_ShowMessageInItsCodePage)
    ->ArgName("utf8")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(0.5);

void BM_SaveStatusIntoPacket(benchmark::State& state) {
    auto& w = LargeWorld();
    auto& b = w.app.browser;
    vm::OpenNode(w.app.ctx, kBigAreaNode);
    const std::string outbox = std::string(kBbsId) + ":outbox";
    for (auto _ : state) {
        state.PauseTiming();
        // A mark changed, and the user turns to a node outside the packet.
        b.list.SetMark(
            0, vm::IsUnread(b.list.Rows().front()) ? vm::MarkCode::Read : vm::MarkCode::Unread);
        b.tree.selectedKey = outbox;
        state.ResumeTiming();
        vm::SaveMessageStatus(w.app.ctx);
        state.PauseTiming();
        b.tree.selectedKey = kBigAreaNode;
        state.ResumeTiming();
    }
    state.counters["archive_MB"] = static_cast<double>(fs::file_size(w.archive)) / 1e6;
    AtAreaListing(w.app);
}
BENCHMARK(BM_SaveStatusIntoPacket)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// A packet of 20,000 areas with one personal message each: leaving its personal listing
// writes 20,000 rows into a status file of 20,000 lines.
void BM_LeaveWidePersonalListing(benchmark::State& state) {
    static PacketWorld world(PacketShape{20000, 20000, 1, 40, 80, 100});
    auto& b = world.app.browser;
    vm::OpenNode(world.app.ctx, kPacketFile);
    vm::OpenNode(world.app.ctx, kPersonalNode);
    const std::string files = std::string(kPacketFile) + ":Files";
    for (auto _ : state) {
        state.PauseTiming();
        for (std::size_t i = 0; i < b.list.Size(); ++i)
            b.list.SetMark(
                i, vm::IsUnread(b.list.Rows()[i]) ? vm::MarkCode::Read : vm::MarkCode::Unread);
        b.tree.selectedKey = files;  // within the packet: the marks go to the status file
        state.ResumeTiming();
        vm::SaveMessageStatus(world.app.ctx);
    }
    state.counters["rows"] = static_cast<double>(b.list.Size());
}
BENCHMARK(BM_LeaveWidePersonalListing)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

// The floor for BM_SaveStatusIntoPacket: one plain copy of the same archive, made in the same
// folder so that both work on the same disk.
void BM_SaveStatusIntoPacket_CopyArchive(benchmark::State& state) {
    auto& w = LargeWorld();
    const fs::path copy = w.archive.parent_path() / "copy.zip";
    for (auto _ : state) {
        state.PauseTiming();
        // copy_file fails when its target exists, so the previous copy is removed first, off the
        // clock.
        fs::remove(copy);
        state.ResumeTiming();
        fs::copy_file(w.archive, copy);
    }
    fs::remove(copy);
}
BENCHMARK(BM_SaveStatusIntoPacket_CopyArchive)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->UseRealTime();

// The replies are prepared once in their own world and packed anew in each pass. A pass that
// returns false marks the benchmark as failed, so its time cannot pass for a good figure.
void BM_BuildReplyPacket(benchmark::State& state) {
    auto& w = RepliesWorld();
    for (auto _ : state)
        if (!vm::BuildReplyPacket(w.app.ctx)) state.SkipWithError("the reply packet failed");
    state.counters["replies"] = static_cast<double>(w.app.browser.list.Size());
}
BENCHMARK(BM_BuildReplyPacket)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

// Packing grows with the replies, not with their square: 100, 1,000 and 10,000 of them.
void BM_PackReplies(benchmark::State& state) {
    static std::map<long, std::unique_ptr<OutboxWorld>> worlds;
    auto& world = worlds[state.range(0)];
    if (!world) world = std::make_unique<OutboxWorld>(static_cast<unsigned>(state.range(0)));
    for (auto _ : state)
        if (!vm::BuildReplyPacket(world->app.ctx)) state.SkipWithError("the reply packet failed");
    state.counters["replies"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_PackReplies)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->UseRealTime();

void SearchPacket(benchmark::State& state, PacketWorld& w, bool fullText) {
    AtAreaListing(w.app);
    const bool cancel = false;
    std::size_t hits = 0;
    // A word of no message: every header, or every text, is read to its end.
    for (auto _ : state)
        hits = vm::SearchOpenPacket(w.app.ctx, {"qzxjv", fullText, false}, cancel).size();
    state.counters["hits"] = static_cast<double>(hits);
}

void SearchLargePacket(benchmark::State& state, bool fullText) {
    SearchPacket(state, LargeWorld(), fullText);
}

// One read() pass over a file of the packet in Work, through the window the search reads by.
void ReadOnce(benchmark::State& state, PacketWorld& w, const char* extension) {
    AtAreaListing(w.app);
    vm::AwaitWorkFile(w.app.ctx, std::string(kBbsId) + ".dat");
    const auto file = vm::FindNoCase(w.app.folder.Work(), std::string(kBbsId) + extension);
    std::string window(std::size_t{1} << 20, '\0');
    for (auto _ : state) {
        std::ifstream in(file.value_or(fs::path()), std::ios::binary);
        std::size_t total = 0;
        while (in.read(window.data(), static_cast<std::streamsize>(window.size())) ||
               in.gcount() > 0)
            total += static_cast<std::size_t>(in.gcount());
        benchmark::DoNotOptimize(total);
    }
}

// The search on a machine of two cores: the process may run on two of them only (threads
// started from here inherit that).
class TwoCores {
  public:
    TwoCores() {
        ::sched_getaffinity(0, sizeof before_, &before_);
        cpu_set_t two;
        CPU_ZERO(&two);
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu)
            if (CPU_ISSET(cpu, &before_)) CPU_SET(cpu, &two), ++taken;
        ::sched_setaffinity(0, sizeof two, &two);
    }
    ~TwoCores() { ::sched_setaffinity(0, sizeof before_, &before_); }

  private:
    cpu_set_t before_;
};

void BM_HeaderSearch_ReadFtiOnce(benchmark::State& state) {
    ReadOnce(state, LargeWorld(), ".fti");
}
BENCHMARK(BM_HeaderSearch_ReadFtiOnce)->Unit(benchmark::kMillisecond)->MinTime(0.5);

void BM_FullTextSearchShortTexts(benchmark::State& state) {
    SearchPacket(state, ShortTextWorld(), true);
}
BENCHMARK(BM_FullTextSearchShortTexts)->Unit(benchmark::kMillisecond)->MinTime(0.5)->UseRealTime();
void BM_FullTextSearchShortTexts_ReadDatOnce(benchmark::State& state) {
    ReadOnce(state, ShortTextWorld(), ".dat");
}
BENCHMARK(BM_FullTextSearchShortTexts_ReadDatOnce)->Unit(benchmark::kMillisecond)->MinTime(0.5);

void BM_FullTextSearchTwoCores(benchmark::State& state) {
    const TwoCores two;
    SearchPacket(state, ShortTextWorld(), true);
}
BENCHMARK(BM_FullTextSearchTwoCores)->Unit(benchmark::kMillisecond)->MinTime(0.5)->UseRealTime();

void BM_FullTextSearchMillion(benchmark::State& state) {
    SearchPacket(state, MillionWorld(), true);
}
BENCHMARK(BM_FullTextSearchMillion)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
void BM_FullTextSearchMillion_ReadDatOnce(benchmark::State& state) {
    ReadOnce(state, MillionWorld(), ".dat");
}
BENCHMARK(BM_FullTextSearchMillion_ReadDatOnce)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_HeaderSearch(benchmark::State& state) {
    SearchLargePacket(state, false);
}
BENCHMARK(BM_HeaderSearch)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The Search Results node of a word every message holds: 100,000 rows over 500 areas.
void BM_ListEveryHit(benchmark::State& state) {
    auto& w = LargeWorld();
    AtAreaListing(w.app);
    const bool cancel = false;
    const std::string key = vm::SearchResultsNodeKey(kPacketFile);
    w.app.browser.results.Begin("Search results for 'the'").messages[kPacketFile] =
        vm::SearchOpenPacket(w.app.ctx, {"the", true, false}, cancel);
    for (auto _ : state) vm::ListFoundMessages(w.app.ctx, key);
    state.counters["rows"] = static_cast<double>(w.app.browser.list.Size());
    w.app.browser.list.Clear();
    w.app.browser.results.sets.clear();
    AtAreaListing(w.app);
}
BENCHMARK(BM_ListEveryHit)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_FullTextSearch(benchmark::State& state) {
    SearchLargePacket(state, true);
}
BENCHMARK(BM_FullTextSearch)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// Reading the packet's `.dat` once, in the window the search reads it through.
void BM_FullTextSearch_ReadDatOnce(benchmark::State& state) {
    ReadOnce(state, LargeWorld(), ".dat");
}
BENCHMARK(BM_FullTextSearch_ReadDatOnce)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->UseRealTime();

void BM_FilterBigArea(benchmark::State& state) {
    auto& w = LargeWorld();
    vm::OpenNode(w.app.ctx, kBigAreaNode);
    std::size_t shown = 0;
    for (auto _ : state)
        shown = vm::FilterRows(w.app.browser.list, "re: sub", vm::kDefaultCodePage).size();
    state.counters["rows"] = static_cast<double>(shown);
    AtAreaListing(w.app);
}
BENCHMARK(BM_FilterBigArea)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// From the last message of an area with nothing unread left to the next area with unread mail.
void BM_NextUnreadAcrossAreas(benchmark::State& state) {
    auto& w = LargeWorld();
    const std::string area = std::string(kPacketFile) + ":2";
    for (auto _ : state) {
        state.PauseTiming();
        w.app.browser.tree.selectedKey = area;
        vm::OpenNode(w.app.ctx, area);
        for (std::size_t i = 0; i < w.app.browser.list.Size(); ++i)
            w.app.browser.list.SetMark(i, vm::MarkCode::Read);
        w.app.browser.list.selected = static_cast<int>(w.app.browser.list.Size()) - 1;
        state.ResumeTiming();
        if (!vm::ShowNextUnread(w.app.ctx)) state.SkipWithError("no unread message found");
    }
    AtAreaListing(w.app);
}
BENCHMARK(BM_NextUnreadAcrossAreas)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_ListBbses(benchmark::State& state) {
    auto& w = ManyBbsesWorld();
    // Opening the root node lists the registered BBSes again in each pass; nothing has to be reset
    // in between.
    for (auto _ : state) vm::OpenNode(w.app.ctx, "MyComputer");
    state.counters["rows"] = static_cast<double>(w.app.browser.list.Size());
}
BENCHMARK(BM_ListBbses)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// ---- the memory probe ----

long long BytesRead() {
    // The file holds pairs of a name and a number. The rchar figure counts the bytes handed over
    // by read calls, whether they came from the disk or from the page cache, so a warm cache does
    // not make the figure smaller.
    std::ifstream in("/proc/self/io");
    std::string name;
    long long value = 0;
    while (in >> name >> value)
        if (name == "rchar:") return value;
    return -1;
}

int MemoryProbe(const fs::path& root) {
    FolderApp a(root);
    UseBenchSettings(a.settings);
    vm::StartBrowser(a.ctx);
    vm::OpenNode(a.ctx, kBbsId);
    const long rest = StatusKb("VmRSS");
    // Peak memory counts from here (Linux resets the high-water mark on request).
    { std::ofstream("/proc/self/clear_refs") << "5"; }
    vm::OpenNode(a.ctx, kPacketFile);
    // The texts are unpacked behind the area list; what listing reads is counted from there.
    vm::AwaitWorkFile(a.ctx, std::string(kBbsId) + ".dat");
    const long long before = BytesRead();
    vm::OpenNode(a.ctx, kBigAreaNode);
    a.browser.list.selected = LongestMessageRow(a.browser.list);
    vm::ShowListItem(a.ctx);
    vm::OpenNode(a.ctx, kPersonalNode);
    const long long read = BytesRead() - before;
    const long peak = StatusKb("VmHWM");
    // Then a full-text search of every text, from the area listing.
    vm::OpenNode(a.ctx, kPacketFile + std::string(":1"));
    const long searchRest = StatusKb("VmRSS");
    { std::ofstream("/proc/self/clear_refs") << "5"; }
    const bool cancel = false;
    vm::SearchOpenPacket(a.ctx, {"qzxjv", true, false}, cancel);
    const long searchPeak = StatusKb("VmHWM");
    // The same on two cores, where the search maps the files.
    long twoCoresPeak = 0, twoCoresRest = 0;
    {
        const TwoCores two;
        twoCoresRest = StatusKb("VmRSS");
        { std::ofstream("/proc/self/clear_refs") << "5"; }
        vm::SearchOpenPacket(a.ctx, {"qzxjv", true, false}, cancel);
        twoCoresPeak = StatusKb("VmHWM");
    }
    // Then the listing of a word every message holds: what each listed row costs, the hits
    // it is made from among it.
    vm::OpenNode(a.ctx, kPacketFile + std::string(":1"));
    a.browser.list.Clear();
    const long listRest = StatusKb("VmRSS");
    a.browser.results.Begin("Search results for 'the'").messages[kPacketFile] =
        vm::SearchOpenPacket(a.ctx, {"the", true, false}, cancel);
    vm::ListFoundMessages(a.ctx, vm::SearchResultsNodeKey(kPacketFile));
    const long listed = StatusKb("VmRSS");
    std::printf("%ld %ld %lld %ld %ld %zu %ld\n", peak - rest, rest, read, searchPeak - searchRest,
                listed - listRest, a.browser.list.Size(), twoCoresPeak - twoCoresRest);
    return 0;
}

struct ProbeResult {
    bool ok = false;
    double peakMb = 0, restMb = 0, readMb = 0, searchMb = 0, twoCoresSearchMb = 0;
    double listedKb = 0, rows = 0;
};

ProbeResult RunMemoryProbe(const char* self, PacketWorld& w) {
    vm::OpenNode(w.app.ctx, kBbsId);
    const std::string command =
        std::string("'") + self + "' --memory-probe '" + w.app.root.string() + "'";
    ProbeResult r;
    if (std::FILE* p = ::popen(command.c_str(), "r")) {
        long peak = 0, rest = 0, search = 0, listed = 0, twoCores = 0;
        long long read = 0;
        std::size_t rows = 0;
        r.ok = std::fscanf(p, "%ld %ld %lld %ld %ld %zu %ld", &peak, &rest, &read, &search, &listed,
                           &rows, &twoCores) == 7;
        r.twoCoresSearchMb = twoCores / 1024.0;
        r.listedKb = static_cast<double>(listed);
        r.rows = static_cast<double>(rows);
        r.ok = ::pclose(p) == 0 && r.ok;
        r.peakMb = peak / 1024.0;
        r.restMb = rest / 1024.0;
        r.readMb = static_cast<double>(read) / 1e6;
        r.searchMb = search / 1024.0;
    }
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--memory-probe") return MemoryProbe(argv[2]);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // The probe and the sizes need the large packet; a filtered run that did not build it
    // leaves them out.
    const bool largeBuilt = LargeWorldBuilt();
    const ProbeResult probe = largeBuilt ? RunMemoryProbe(argv[0], LargeWorld()) : ProbeResult{};
    if (largeBuilt) {
        const auto& large = LargeWorld();
        std::printf("\nLarge packet: %.1f MB archive, %.1f MB unpacked (%.1f MB of message text)\n",
                    static_cast<double>(large.archiveBytes) / 1e6,
                    static_cast<double>(large.unpackedBytes) / 1e6,
                    static_cast<double>(large.datBytes) / 1e6);
    }

    GoalTable goals(reporter);
    goals.Time("Opening the packet, to its area list", "BM_OpenPacket", 100);
    goals.Time("Opening a packet of 1,000,000 messages, to its area list", "BM_OpenMillionPacket",
               100);
    goals.Ratio("Opening the packet, against plain extraction", "BM_OpenPacketWhole",
                "BM_OpenPacket_PlainExtraction", 1.2);
    goals.Ratio("Unpacking the packet whole, against plain extraction", "BM_OpenPacketWhole",
                "BM_OpenPacket_PlainExtraction", 0.6);
    goals.Time("Listing the 20,000-message area", "BM_ListBigArea", 50);
    goals.Time("Listing the 20,000-message area of a QWK packet", "BM_ListQwkBigArea", 50);
    goals.Ratio("Opening a QWK packet of 100,000 messages, against plain extraction",
                "BM_OpenQwkPacket", "BM_OpenPacket_PlainExtraction", 1.2);
    goals.Growth("Area listing, 10,000 to 20,000 messages", "BM_ListArea/10000",
                 "BM_ListArea/20000", 2.3);
    goals.Time("Listing the personal messages", "BM_ListPersonal", 150);
    goals.Time("Header search over the whole packet", "BM_HeaderSearch", 100);
    goals.Time("Listing 100,000 search hits", "BM_ListEveryHit", 150);
    goals.Ratio("Header search, against reading the FTI once", "BM_HeaderSearch",
                "BM_HeaderSearch_ReadFtiOnce", 1.0);
    goals.Ratio("Full-text search, against reading .dat once", "BM_FullTextSearch",
                "BM_FullTextSearch_ReadDatOnce", 1.0);
    goals.Ratio("Full-text search of short texts, against reading .dat once",
                "BM_FullTextSearchShortTexts", "BM_FullTextSearchShortTexts_ReadDatOnce", 1.0);
    goals.Ratio("The same on two cores", "BM_FullTextSearchTwoCores",
                "BM_FullTextSearchShortTexts_ReadDatOnce", 1.5);
    goals.Ratio("Full-text search of 1,000,000 messages, against reading .dat once",
                "BM_FullTextSearchMillion", "BM_FullTextSearchMillion_ReadDatOnce", 1.0);
    goals.Time("Filter of the 20,000-row listing", "BM_FilterBigArea", 16);
    goals.Time("Next unread across areas", "BM_NextUnreadAcrossAreas", 20);
    goals.Time("Showing an 8 KB message (extended view)", "BM_ShowLongestMessage", 2);
    goals.Time("Showing and decoding an 8 KB CP866 message", "BM_ShowMessageInItsCodePage/utf8:0",
               2);
    goals.Time("Showing and decoding an 8 KB UTF-8 message", "BM_ShowMessageInItsCodePage/utf8:1",
               2);
    goals.Ratio("Saving the marks into the packet, against a copy", "BM_SaveStatusIntoPacket",
                "BM_SaveStatusIntoPacket_CopyArchive", 1.5);
    goals.Time("Leaving a personal listing of 20,000 rows", "BM_LeaveWidePersonalListing", 50);
    goals.Time("Packing 200 replies", "BM_BuildReplyPacket", 100);
    goals.Time("Packing 10,000 replies", "BM_PackReplies/10000", 100);
    goals.Growth("Packing, 1,000 to 10,000 replies", "BM_PackReplies/1000", "BM_PackReplies/10000",
                 12);
    goals.Time("Listing 100 BBSes", "BM_ListBbses", 100);
    if (!largeBuilt) {
    } else if (probe.ok) {
        char figure[96];
        std::snprintf(figure, sizeof figure, "%.1f MB peak (rest %.1f MB), read %.1f MB",
                      probe.peakMb, probe.restMb, probe.readMb);
        goals.Value("Memory opening and listing the packet", figure, "< 64 MB beyond rest",
                    probe.peakMb < 64);
        std::snprintf(figure, sizeof figure, "%.1f MB of %.1f MB of text", probe.readMb,
                      static_cast<double>(LargeWorld().datBytes) / 1e6);
        goals.Value("Read while listing (no message text)", figure, "< 1/10 of the text",
                    probe.readMb * 1e6 < static_cast<double>(LargeWorld().datBytes) / 10);
        std::snprintf(figure, sizeof figure, "%.1f MB above rest", probe.searchMb);
        goals.Value("Memory of a full-text search", figure, "< 16 MB beyond rest",
                    probe.searchMb < 16);
        std::snprintf(figure, sizeof figure, "%.1f MB above rest", probe.twoCoresSearchMb);
        goals.Value("Memory of a full-text search on two cores (the files mapped)", figure,
                    "< 16 MB beyond rest", probe.twoCoresSearchMb < 16);
        const double perRow = probe.rows > 0 ? probe.listedKb * 1024 / probe.rows : -1;
        std::snprintf(figure, sizeof figure, "%.0f bytes a row (%.0f rows, %.1f MB)", perRow,
                      probe.rows, probe.listedKb / 1024);
        goals.Value("Memory of each row of 100,000 search hits", figure, "<= 128 bytes",
                    perRow >= 0 && perRow <= 128);
    } else {
        goals.Value("Memory opening and listing the packet", "the probe failed", "", false);
    }
    return goals.Print() == 0 ? 0 : 1;
}
