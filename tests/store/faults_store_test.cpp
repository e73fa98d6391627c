// The store under faults: damaged and hostile archives, a disk that fills up during extraction,
// and a process killed in the middle of a rewrite, which must leave the old file whole.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <random>

#include "store/archive.h"
#include "store/files.h"
#include "support/child_process.h"
#include "support/fakes.h"
#include "support/packet_builder.h"

namespace vm {
namespace {

using testing::TempFolder;
using testing::withFileSizeLimit;

// Truncates first, so a shorter archive keeps no tail of the longer one written before it.
void writeFile(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The same seed gives the same bytes on every run, as the standard fixes what mt19937 returns.
// Such bytes hardly deflate, so an archive of them stays about as large as its input and really
// runs into the size limits set below.
std::string noise(std::size_t n, unsigned seed) {
    std::mt19937 engine(seed);
    std::string bytes(n, '\0');
    for (auto& c : bytes) c = static_cast<char>(engine() & 0xFF);
    return bytes;
}

// Lists whatever lies in the folder, so a temporary file left under any name shows up. Sorted
// because directory_iterator promises no order.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// WTERMSIG has a meaning only once WIFSIGNALED holds. A child that exits by itself gives false,
// whatever its exit code.
bool killedByFileSize(int status) {
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ;
}

class StoreFaultsTest : public ::testing::Test {
  protected:
    // Must stay the first member: archive and target build their paths from it during
    // initialisation.
    TempFolder temp;
    fs::path archive = temp.Path() / "MYBBS.MO1";
    fs::path target = temp.Path() / "work";
    StoreFaultsTest() { fs::create_directories(target); }
};

TEST_F(StoreFaultsTest, ATruncatedOrCorruptArchiveWritesOnlyWholeEntries) {
    const std::string dat = noise(300'000, 1);
    testing::WriteZip(archive, {{"MYBBS.INF", noise(2000, 2)}, {"MYBBS.DAT", dat}});
    const std::string whole = *ReadWholeFile(archive);
    std::string flipped = whole;
    for (std::size_t i = 100; i < flipped.size(); i += 997) flipped[i] ^= 0x5A;

    // A zip ends with its central directory and a 22-byte end record. Half the file loses both, 30
    // bytes are just the fixed part of one local header, and dropping 10 bytes cuts into the end
    // record.
    for (const std::string& bytes : {whole.substr(0, whole.size() / 2), whole.substr(0, 30),
                                     whole.substr(0, whole.size() - 10), flipped, noise(5000, 3)}) {
        // The five inputs differ in length, so the size alone tells which one failed.
        SCOPED_TRACE(bytes.size());
        // Files of the previous round would otherwise be found below without being in this round's
        // result.written.
        EmptyFolder(target);
        writeFile(archive, bytes);
        const ArchiveResult result = ExtractAll(archive, target);
        // What was written is whole; a damaged entry leaves no piece and no temporary file.
        for (const auto& name : namesIn(target)) {
            EXPECT_NE(std::find(result.written.begin(), result.written.end(), name),
                      result.written.end())
                << name;
            if (name == "MYBBS.DAT") {
                EXPECT_EQ(ReadWholeFile(target / name), dat);
            }
        }
        // Damage in the archive is not the folder's fault; the flag is expected only where the
        // target cannot be written, as in the tests further down.
        EXPECT_FALSE(result.folderFailed);
    }
}

TEST_F(StoreFaultsTest, AnEntryDeclaringGigabytesIsRefusedWithoutReadingIt) {
    testing::WriteZip(archive, {{"MYBBS.DAT", std::string(1 << 20, '\0')}, {"MYBBS.INF", "inf"}});
    std::string bytes = *ReadWholeFile(archive);
    // 3 GB in the local and the central header of the first entry.
    for (const auto& [signature, offset] : {std::pair{std::string("PK\x03\x04", 4), 22},
                                            std::pair{std::string("PK\x01\x02", 4), 24}}) {
        // The first match belongs to MYBBS.DAT, the first entry written. Its uncompressed size
        // lies 22 bytes into the local header and 24 into the central one.
        const auto at = bytes.find(signature);
        ASSERT_NE(at, std::string::npos);
        // Fits an unsigned 32-bit field but is above 2,147,483,647, so it would turn negative in a
        // signed one. Stored low byte first: 00 5E D0 B2.
        const std::uint32_t size = 3'000'000'000u;
        for (int i = 0; i < 4; ++i) bytes[at + offset + i] = static_cast<char>(size >> (8 * i));
    }
    writeFile(archive, bytes);

    const auto start = std::chrono::steady_clock::now();
    const ArchiveResult result = ExtractAll(archive, target);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    // Refusing one entry must not end the extraction: MYBBS.INF comes after it and is still
    // written.
    EXPECT_EQ(result.skipped, std::vector<std::string>{"MYBBS.DAT"});
    EXPECT_EQ(namesIn(target), std::vector<std::string>{"MYBBS.INF"});
}

TEST_F(StoreFaultsTest, AFullDiskDuringExtractionIsReportedAndKeepsTheFileItWouldReplace) {
    testing::WriteZip(archive, {{"MYBBS.DAT", noise(400'000, 4)}});
    writeFile(target / "MYBBS.DAT", "the old text");
    // With `killed` false the signal is ignored and the write itself fails. The entry's 400,000
    // bytes are well past the limit of 65,536, and the archive was written before the fork, free
    // of that limit.
    const int status = withFileSizeLimit(64 << 10, false, [&] {
        const ArchiveResult result = ExtractAll(archive, target);
        // A failed EXPECT in the forked child would not reach the parent's test result, so each
        // check has its own exit code.
        if (result.ok) return 1;
        if (!result.folderFailed) return 2;
        if (result.error.empty()) return 3;
        return 0;
    });
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(namesIn(target), std::vector<std::string>{"MYBBS.DAT"});
    EXPECT_EQ(ReadWholeFile(target / "MYBBS.DAT"), "the old text");
}

TEST_F(StoreFaultsTest, AMissingTargetFolderIsAFolderFailure) {
    testing::WriteZip(archive, {{"MYBBS.DAT", "dat"}});
    // The target exists but is a regular file, so no entry can be created under it.
    writeFile(temp.Path() / "file", "not a folder");
    const ArchiveResult result = ExtractAll(archive, temp.Path() / "file");
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.folderFailed);
}

// Every rewrite of the store, killed once its new file has passed 256 KiB: the old file stays
// as it was, and the only trace is a temporary file beside it.
TEST_F(StoreFaultsTest, AProcessKilledInTheMiddleOfARewriteLeavesTheOldFileWhole) {
    const fs::path source = temp.Path() / "source";
    fs::create_directories(source);
    const fs::path big = source / "00001.msg";
    // Four times the limit of 256 KiB, and noise, so the archives made from it cross the limit
    // too.
    writeFile(big, noise(1 << 20, 5));
    const fs::path file = temp.Path() / "MYBBS.Log";
    writeFile(file, "old history");
    const fs::path reply = temp.Path() / "MYBBS.new";
    testing::WriteZip(reply, {{"00001.msg", "the waiting message"}});
    const std::string oldReply = *ReadWholeFile(reply);
    testing::WriteZip(archive, {{"MYBBS.DAT", "dat"}});
    const std::string oldPacket = *ReadWholeFile(archive);

    // An outbox of many texts, read and deflated on several threads while the kill comes.
    std::vector<fs::path> texts;
    // Each text is far below the limit; only together, at 600,000 bytes, do they carry the archive
    // past 262,144.
    for (unsigned i = 0; i < 300; ++i) {
        texts.push_back(source / (std::to_string(10000 + i) + ".msg"));
        writeFile(texts.back(), noise(2000, 100 + i));
    }
    const std::vector<std::pair<std::string, std::function<void()>>> rewrites = {
        {"WriteFileAtomically", [&] { WriteFileAtomically(file, noise(1 << 20, 6)); }},
        {"CopyFileAtomically", [&] { CopyFileAtomically(big, file); }},
        {"WriteArchive", [&] { WriteArchive(reply, {big}); }},
        {"WriteArchive of 300 texts", [&] { WriteArchive(reply, texts); }},
        {"AddFiles", [&] { AddFiles(archive, {big}, true); }},
    };
    for (const auto& [name, rewrite] : rewrites) {
        SCOPED_TRACE(name);
        // With `killed` true the signal keeps its default action, so the child dies inside a write
        // and runs no destructor or clean-up code.
        const int status = withFileSizeLimit(256 << 10, true, [&] {
            rewrite();
            // Reached only if the rewrite never met the limit; the normal exit then fails the
            // check of the status.
            return 0;
        });
        EXPECT_TRUE(killedByFileSize(status)) << status;
        // All three files are compared after each rewrite, so one that touches a neighbour's file
        // is caught as well.
        EXPECT_EQ(ReadWholeFile(file), "old history");
        EXPECT_EQ(ReadWholeFile(reply), oldReply);
        EXPECT_EQ(ReadWholeFile(archive), oldPacket);
    }
    // The next write of each file works over what the killed one left.
    EXPECT_TRUE(WriteFileAtomically(file, "new history"));
    EXPECT_TRUE(WriteArchive(reply, {big}).ok);
    EXPECT_EQ(ReadWholeFile(file), "new history");
}

}  // namespace
}  // namespace vm
