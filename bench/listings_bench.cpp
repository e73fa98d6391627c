// Opening a big packet and listing its biggest area, through the same OpenNode a click runs.
// Compare the two: listing 20,000 messages must cost no more than a small multiple of reading
// their headers, whatever the machine.
#include <benchmark/benchmark.h>

#include "navigation/tree.h"
#include "store/files.h"
#include "store/store.h"
#include "support/fakes.h"
#include "support/packet_builder.h"

namespace {

using vm::testing::TestApp;

struct BigPacket {
    TestApp app;
    BigPacket() {
        auto spec = vm::testing::GeneratedPacket(50000, 20, 20000, 200, 1200, 5);
        vm::testing::WritePacket(spec, app.downloads / "BENCH.MO1");
        vm::WriteFileAtomically(app.root / "Data" / "BENCH.inf",
                                vm::testing::BuildPacketFiles(spec).inf);
        vm::WriteBbsDescriptor(app.folder, "BENCH", app.DownloadFolder());
        vm::StartBrowser(app.ctx);
        vm::OpenNode(app.ctx, "BENCH");
    }
};

BigPacket& Packet() {
    static BigPacket packet;
    return packet;
}

void BM_OpenPacketOf50000Messages(benchmark::State& state) {
    auto& p = Packet();
    for (auto _ : state) {
        p.app.browser.openPacketMarker = "BENCH.mik";  // unpack again every time
        vm::OpenNode(p.app.ctx, "BENCH.MO1");
        benchmark::DoNotOptimize(p.app.browser.list.Size());
    }
}
BENCHMARK(BM_OpenPacketOf50000Messages)->Unit(benchmark::kMillisecond);

void BM_ListAreaOf20000Messages(benchmark::State& state) {
    auto& p = Packet();
    vm::OpenNode(p.app.ctx, "BENCH.MO1");
    for (auto _ : state) {
        vm::OpenNode(p.app.ctx, "BENCH.MO1:1");
        benchmark::DoNotOptimize(p.app.browser.list.Size());
    }
    state.counters["rows"] = static_cast<double>(p.app.browser.list.Size());
}
BENCHMARK(BM_ListAreaOf20000Messages)->Unit(benchmark::kMillisecond);

void BM_SortAreaOf20000MessagesByFrom(benchmark::State& state) {
    auto& p = Packet();
    vm::OpenNode(p.app.ctx, "BENCH.MO1");
    vm::OpenNode(p.app.ctx, "BENCH.MO1:1");
    for (auto _ : state) {
        p.app.browser.list.sortColumn = 1;
        p.app.browser.list.SortOnce();
        p.app.browser.list.sortAscending = !p.app.browser.list.sortAscending;
    }
}
BENCHMARK(BM_SortAreaOf20000MessagesByFrom)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
