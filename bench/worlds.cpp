/*
 * Builds the generated program folders the benchmarks run in by taking the program's own path:
 * write the packets or replies, register the BBS with a descriptor, start the browser and open
 * nodes. Each constructor throws when the browser does not end up showing what was generated, so a
 * benchmark cannot time an empty listing. The accessor functions keep their worlds in
 * function-local statics, built on first call and then shared, so a benchmark meets the browser
 * state the previous user of that world left behind. The rest are helpers that measure folders,
 * make status marks, extract an archive with plain libzip and draw an ANSI text.
 */
#include "worlds.h"

#include <zip.h>

#include <cstdio>
#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

#include "formats/blue_wave.h"
#include "formats/codecs.h"
#include "model/keys.h"
#include "reading/message_status.h"
#include "reading/unpacked_packet.h"
#include "session/session.h"
#include "store/files.h"
#include "store/store.h"
#include "support/packet_builder.h"

namespace vm::bench {

namespace fs = std::filesystem;

namespace {

// Counts the regular files directly in the folder; subfolders are not entered.
std::uintmax_t FolderBytes(const fs::path& folder) {
    std::uintmax_t total = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file()) total += entry.file_size();
    return total;
}

// The packet builder's files in the archive it writes, compressed at the fastest level, so
// that generating half a gigabyte of text stays a small part of the run. Extraction costs
// the same at every level.
void WriteFastPacket(const vm::testing::PacketSpec& spec, const fs::path& zipPath) {
    vm::testing::PacketFiles files = vm::testing::BuildPacketFiles(spec);
    const std::string base = spec.id;
    // The entries point into `files`, and libzip reads these buffers only when the archive is
    // closed, so `files` must stay alive and unchanged until zip_close has returned.
    std::vector<std::pair<std::string, std::string*>> entries{{base + ".INF", &files.inf},
                                                              {base + ".MIX", &files.mix},
                                                              {base + ".FTI", &files.fti},
                                                              {base + ".DAT", &files.dat}};
    if (files.newFiles) entries.emplace_back("NEWFILES.BW", &*files.newFiles);
    int error = 0;
    zip_t* za = zip_open(zipPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!za) throw std::runtime_error("cannot create " + zipPath.string());
    for (const auto& [name, bytes] : entries) {
        zip_source_t* source = zip_source_buffer(za, bytes->data(), bytes->size(), 0);
        // A source that could not be made gives index -1 as well, so the test below covers both
        // failures.
        const zip_int64_t index = source ? zip_file_add(za, name.c_str(), source, 0) : -1;
        if (index < 0 ||
            zip_set_file_compression(za, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 1) < 0) {
            zip_discard(za);
            throw std::runtime_error("cannot add " + name);
        }
    }
    // A failed zip_close leaves the handle open, hence the zip_discard before throwing.
    if (zip_close(za) < 0) {
        zip_discard(za);
        throw std::runtime_error("cannot write " + zipPath.string());
    }
}

// One status line per indexed area, as a reader who went through the packet leaves them.
std::string StatusFileFor(const fs::path& mixFile) {
    // A missing index file reads as empty and gives an empty status text.
    const std::string mix = ReadWholeFile(mixFile).value_or("");
    std::string status;
    // Steps by whole records; a torn record at the end is left out.
    for (std::size_t at = 0; at + kMixRecordSize <= mix.size(); at += kMixRecordSize) {
        const MixRecord entry = ParseMixRecord(std::string_view(mix).substr(at, kMixRecordSize));
        // Area 1 with 4 messages becomes "1=3001" and a line end.
        status += std::to_string(AreaNumberValue(entry.areaNumber)) + "=" +
                  GeneratedMarks(entry.total) + "\r\n";
    }
    return status;
}

}  // namespace

void UseBenchSettings(Settings& settings) {
    settings.SortingColumn = 1;  // From: every message listing pays for its default sort
}

std::string GeneratedMarks(unsigned count) {
    std::string marks(count, '0');
    // The later tests overwrite the earlier ones, so their order decides the mark: index 0 passes
    // all three and ends as '3', index 3 is '1', index 97 is '2', and index 267 (3 * 89) is '3',
    // not '1'.
    for (unsigned i = 0; i < count; ++i) {
        if (i % 3 == 0) marks[i] = '1';
        if (i % 97 == 0) marks[i] = '2';
        if (i % 89 == 0) marks[i] = '3';
    }
    return marks;
}

// The order matters: the packet has to be opened and unpacked before its area index can be read to
// make the marks, and the marks have to be in the work folder before they are stored in the
// archive.
PacketWorld::PacketWorld(const PacketShape& s) {
    UseBenchSettings(app.settings);
    archive = app.downloads / kPacketFile;
    {
        // The description of the packet holds every text; it is dropped once written.
        const auto spec = vm::testing::GeneratedPacket(s.totalMessages, s.areas, s.bigArea,
                                                       s.minBytes, s.maxBytes, s.personalPercent);
        WriteFastPacket(spec, archive);
    }
    WriteBbsDescriptor(app.folder, kBbsId, app.DownloadFolder());
    StartBrowser(app.ctx);
    OpenNode(app.ctx, kBbsId);
    OpenNode(app.ctx, kPacketFile);
    if (!app.browser.PacketOpen()) throw std::runtime_error("the generated packet did not open");
    // An open packet does not yet prove that its texts are on disk; the sizes taken below need the
    // complete .dat file.
    if (!AwaitWorkFile(app.ctx, std::string(kBbsId) + ".dat"))
        throw std::runtime_error("the generated packet did not unpack");

    WriteFileAtomically(app.folder.WorkFile(std::string(kBbsId) + ".Exp"),
                        StatusFileFor(app.folder.WorkFile(std::string(kBbsId) + ".mix")));
    StoreStatusInPacket(app.ctx);
    // Taken after the marks were written, so the status file counts in the unpacked size, and the
    // archive size below includes the stored marks.
    unpackedBytes = FolderBytes(app.folder.Work());
    datBytes = fs::file_size(app.folder.WorkFile(std::string(kBbsId) + ".dat"));
    archiveBytes = fs::file_size(archive);
    OpenNode(app.ctx, kBbsId);
}

// Unlike PacketWorld, this stores no marks and measures no sizes; it only proves that the packet
// opens, then returns to the BBS node.
QwkWorld::QwkWorld(const PacketShape& s) {
    UseBenchSettings(app.settings);
    archive = app.downloads / kQwkPacketFile;
    vm::testing::WriteQwkPacket(
        vm::testing::GeneratedPacket(s.totalMessages, s.areas, s.bigArea, s.minBytes, s.maxBytes,
                                     s.personalPercent),
        archive);
    WriteBbsDescriptor(app.folder, kBbsId, app.DownloadFolder());
    StartBrowser(app.ctx);
    OpenNode(app.ctx, kBbsId);
    OpenNode(app.ctx, kQwkPacketFile);
    if (!app.browser.PacketOpen())
        throw std::runtime_error("the generated QWK packet did not open");
    OpenNode(app.ctx, kBbsId);
}

QwkWorld& LargeQwkWorld() {
    static std::unique_ptr<QwkWorld> world;
    // If the constructor throws, the pointer stays null and the next call tries again.
    if (!world) world = std::make_unique<QwkWorld>(PacketShape{100000, 500, 20000, 512, 2048, 2});
    return *world;
}

// The one holder of the large world, apart from LargeWorld so that LargeWorldBuilt can look
// without triggering the costly build.
std::unique_ptr<PacketWorld>& LargeSlot() {
    static std::unique_ptr<PacketWorld> world;
    return world;
}

PacketWorld& LargeWorld() {
    auto& world = LargeSlot();
    if (!world) world = std::make_unique<PacketWorld>(kLargePacket);
    return *world;
}

bool LargeWorldBuilt() {
    return LargeSlot() != nullptr;
}

PacketWorld& ShortTextWorld() {
    static const auto world = std::make_unique<PacketWorld>(kShortTextPacket);
    return *world;
}

PacketWorld& MillionWorld() {
    static const auto world = std::make_unique<PacketWorld>(kMillionPacket);
    return *world;
}

PacketWorld& LightWorld(unsigned bigArea) {
    static std::map<unsigned, std::unique_ptr<PacketWorld>> worlds;
    // A new size gets a null slot here, filled below; map references stay valid when other sizes
    // are added. For 10,000 the packet has 90,000 messages in all.
    auto& world = worlds[bigArea];
    if (!world)
        world =
            std::make_unique<PacketWorld>(PacketShape{bigArea + 80000, 500, bigArea, 40, 80, 2});
    return *world;
}

OutboxWorld::OutboxWorld(unsigned replies) {
    UseBenchSettings(app.settings);
    const std::string id = "REPL";
    vm::testing::PacketSpec packet;
    packet.id = id;
    // The only area; its tag must match the echoTag of the replies below.
    packet.areas.push_back({"1", "AREA1", "Generated area AREA1", 0x29, {}, std::nullopt, false});
    WriteFileAtomically(app.folder.DataFile(id + ".inf"),
                        vm::testing::BuildPacketFiles(packet).inf);
    WriteBbsDescriptor(app.folder, id, app.DownloadFolder());

    vm::testing::ReplySpec spec;
    spec.id = id;
    spec.login = packet.login;
    spec.alias = packet.alias;
    std::string text;
    // The line is 64 bytes long, so the loop stops after 32 of them, at 2,048 bytes.
    while (text.size() < 2000)
        text += "A waiting reply, written offline and packed for the next call.\r\n";
    for (unsigned i = 0; i < replies; ++i) {
        vm::testing::BuilderReply r;
        r.from = packet.login;
        r.to = "Sam Sysop";
        r.subject = "Reply number " + std::to_string(i + 1);
        r.echoTag = "AREA1";
        // Each reply is dated one less than the one before, so all dates differ and run against
        // the subject numbers.
        r.date = app.clock.now + 18000 - i;
        r.text = text;
        spec.replies.push_back(std::move(r));
    }
    vm::testing::WriteReplyFiles(spec, app.folder.Out());
    StartBrowser(app.ctx);
    OpenNode(app.ctx, id);
    OpenNode(app.ctx, id + ":outbox");
    if (app.browser.list.Size() != replies) throw std::runtime_error("the outbox did not list");
}

OutboxWorld& RepliesWorld() {
    static OutboxWorld world(200);
    return world;
}

BbsesWorld::BbsesWorld(unsigned count) {
    UseBenchSettings(app.settings);
    for (unsigned i = 0; i < count; ++i) {
        char id[16];
        // Numbers start at 1 and are padded to three digits: BBS001 to BBS100 for a count of 100.
        std::snprintf(id, sizeof id, "BBS%03u", i + 1);
        vm::testing::PacketSpec packet;
        packet.id = id;
        packet.bbsName = std::string("Generated BBS number ") + std::to_string(i + 1);
        packet.node = 100 + i;
        for (unsigned a = 0; a < 20; ++a)
            packet.areas.push_back({std::to_string(a + 1),
                                    "AREA" + std::to_string(a + 1),
                                    "Generated area",
                                    0x29,
                                    {},
                                    std::nullopt,
                                    false});
        WriteFileAtomically(app.folder.DataFile(std::string(id) + ".inf"),
                            vm::testing::BuildPacketFiles(packet).inf);
        // Each BBS gets a download folder of its own, created before the descriptor names it.
        const fs::path downloads = app.downloads / id;
        fs::create_directories(downloads);
        WriteBbsDescriptor(app.folder, id, downloads.string() + "/");
    }
    StartBrowser(app.ctx);
    if (app.browser.list.Size() != count) throw std::runtime_error("the BBSes did not list");
}

BbsesWorld& ManyBbsesWorld() {
    static BbsesWorld world(100);
    return world;
}

// Rows that are not messages are passed over, and of equally long texts the first wins. The index
// holds for the current order of the list only; sorting again makes it stale.
int LongestMessageRow(const ContentsList& list) {
    int best = -1;
    long longest = -1;
    for (std::size_t i = 0; i < list.Size(); ++i) {
        const auto key = MessageOf(list.Rows()[i]);
        if (key && key->textLength > longest) {
            longest = key->textLength;
            best = static_cast<int>(i);
        }
    }
    return best;
}

// Returns the bytes read from the entries. The target folder must exist, since fopen creates no
// folders.
std::uintmax_t PlainExtract(const fs::path& archive, const fs::path& folder) {
    int code = 0;
    zip_t* za = zip_open(archive.c_str(), ZIP_RDONLY, &code);
    if (!za) throw std::runtime_error("cannot open " + archive.string());
    std::uintmax_t total = 0;
    std::string buffer(1 << 16, '\0');
    const zip_int64_t count = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_file_t* entry = zip_fopen_index(za, index, 0);
        if (!entry) continue;
        const fs::path target = folder / zip_get_name(za, index, 0);
        std::FILE* out = std::fopen(target.c_str(), "wb");
        // Ends at 0, the end of the entry, and at a negative result, a read error.
        for (zip_int64_t n; out && (n = zip_fread(entry, buffer.data(), buffer.size())) > 0;) {
            std::fwrite(buffer.data(), 1, static_cast<std::size_t>(n), out);
            total += static_cast<std::uintmax_t>(n);
        }
        if (out) std::fclose(out);
        zip_fclose(entry);
    }
    // Nothing was changed, so the archive is dropped without writing.
    zip_discard(za);
    return total;
}

// A bulletin of 100 KB of ANSI art as BBSes send it: a colour for nearly every few cells,
// cursor moves, shading blocks and box lines over 80 columns; drawn on the screen and shown.
std::string AnsiBulletin() {
    std::string art = "\x1b[2J\x1b[0m";
    int row = 0;
    // Checked once per row, so the text ends with a whole row and slightly above the limit.
    while (art.size() < 100'000) {
        ++row;
        art += "\x1b[" + std::to_string(row % 200 + 1) + ";1H";
        for (int column = 0; column < 80; column += 4) {
            // Row 1, column 4 gives attributes 1;35;41: bold on odd rows, with the foreground
            // shifting by row and column and the background by column alone.
            art += "\x1b[" + std::to_string(row % 2) + ";3" + std::to_string((row + column) % 8) +
                   ";4" + std::to_string((column / 4) % 8) + "m";
            // Four single-byte characters fill the four cells of the step, shading in every fourth
            // group and lines in the others.
            art += column % 16 == 0 ? "\xb0\xb1\xb2\xdb" : "\xc4\xcd\xba\xc9";
        }
        art += "\x1b[0m\r\n";
    }
    return art;
}

}  // namespace vm::bench
