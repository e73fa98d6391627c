// The program folders the benchmarks run in, generated with the packet builder at start-up:
// a BBS holding one large packet, two light packets for the growth of the area listing, a BBS
// with a full outbox and a program folder with many registered BBSes.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

#include "support/fakes.h"

namespace vm::bench {

using vm::testing::TestApp;

inline constexpr const char* kBbsId = "BENCH";  // the id GeneratedPacket gives
inline constexpr const char* kPacketFile = "BENCH.MO1";
inline constexpr const char* kBigAreaNode = "BENCH.MO1:1";
inline constexpr const char* kPersonalNode = "BENCH.MO1:Personal";

struct PacketShape {
    unsigned totalMessages;
    unsigned areas;
    unsigned bigArea;
    unsigned minBytes, maxBytes;
    unsigned personalPercent;
};

// The packet of the issue: 100,000 messages in 500 areas, one of 20,000, texts of 0.5 to
// 8 KB, 2% personal.
inline constexpr PacketShape kLargePacket{100000, 500, 20000, 512, 8192, 2};

// A BBS registered with one generated packet in its download folder, marks stored in the
// packet's archive (a third of the messages read, some replied and forwarded), the packet
// opened once so that its INF copy and history exist, and the browser back at the BBS node.
struct PacketWorld {
    TestApp app;
    std::filesystem::path archive;
    std::uintmax_t archiveBytes = 0;
    std::uintmax_t unpackedBytes = 0;  // what extraction writes
    std::uintmax_t datBytes = 0;
    explicit PacketWorld(const PacketShape& shape);
};

// The large packet, built on first use and kept for the whole run.
PacketWorld& LargeWorld();
bool LargeWorldBuilt();
// Echomail as it mostly is: 100,000 messages of about 390 bytes in 500 areas.
inline constexpr PacketShape kShortTextPacket{100000, 500, 20000, 300, 480, 2};
PacketWorld& ShortTextWorld();
// A million messages of such texts in 2,000 areas.
inline constexpr PacketShape kMillionPacket{1000000, 2000, 20000, 300, 480, 2};
PacketWorld& MillionWorld();
// A light packet (short texts) whose first area holds `bigArea` messages and whose other 499
// areas hold 80,000 between them, so two of them differ only in the size of that area.
PacketWorld& LightWorld(unsigned bigArea);

// The same shape as a QWK door writes it (`BENCH.QWK`), registered and opened once.
inline constexpr const char* kQwkPacketFile = "BENCH.QWK";
inline constexpr const char* kQwkBigAreaNode = "BENCH.QWK:1";
struct QwkWorld {
    TestApp app;
    std::filesystem::path archive;
    explicit QwkWorld(const PacketShape& shape);
};
// 100,000 messages in 500 areas, one of 20,000, texts of 0.5 to 2 KB.
QwkWorld& LargeQwkWorld();

// A BBS whose outbox `Out` holds `replies` waiting messages of about 2 KB, the browser at
// its OutBox node.
struct OutboxWorld {
    TestApp app;
    explicit OutboxWorld(unsigned replies);
};
OutboxWorld& RepliesWorld();

// A program folder with `count` registered BBSes, each with its descriptor and INF copy.
struct BbsesWorld {
    TestApp app;
    explicit BbsesWorld(unsigned count);
};
BbsesWorld& ManyBbsesWorld();

// The status marks the worlds start with for an area of `count` messages.
std::string GeneratedMarks(unsigned count);

// The index of the listed message row whose text is the longest stored; -1 when none.
int LongestMessageRow(const vm::ContentsList& list);

// Extracts every entry of an archive into a folder with nothing but libzip and stdio: the
// physical floor of opening a packet.
std::uintmax_t PlainExtract(const std::filesystem::path& archive,
                            const std::filesystem::path& folder);

// An AppContext over fakes and an existing program folder, for the memory probe, which runs
// in a process of its own.
struct FolderApp {
    std::filesystem::path root;
    vm::ProgramFolder folder;
    vm::Browser browser;
    vm::Settings settings;
    vm::WindowState window;
    vm::testing::FakePrompts prompts;
    vm::testing::FakeEvents events;
    vm::testing::FakeTextPane info;
    vm::testing::FakeTextPane messagePane;
    vm::testing::FakeClock clock;
    vm::AppContext ctx{browser, folder, settings,    window, prompts,
                       events,  info,   messagePane, clock};
    explicit FolderApp(std::filesystem::path programFolder)
        : root(std::move(programFolder)), folder(root) {}
};

// The settings every benchmark runs with: message listings sorted by "From".
void UseBenchSettings(vm::Settings& settings);

// A bulletin of 100 KB of ANSI art as BBSes send it: a colour for every few cells, cursor
// moves, shading blocks and box lines over 80 columns.
std::string AnsiBulletin();

}  // namespace vm::bench
