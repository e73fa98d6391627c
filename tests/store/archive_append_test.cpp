/*
 * Exercises storing a small marks file in a packet's ZIP by writing only past its end, and the
 * full rewrite that takes over where that does not suit. AppendToArchive is called directly where
 * its outcome matters, AddFiles where the result must be right whichever way it was reached. The
 * tests build a packet with WriteZip, store marks made by the fixture, then compare the listed
 * entries, the file size or the unpacked files with what went in.
 */
#include "store/archive_append.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <fstream>
#include <map>
#include <random>

#include "store/archive.h"
#include "store/files.h"
#include "support/fakes.h"
#include "support/packet_builder.h"

namespace vm {
namespace {

using Entries = std::map<std::string, std::string>;

// The seed fixes the bytes, so a failure repeats. Random bytes hardly deflate, which lets the
// tests reckon archive sizes from input sizes.
std::string RandomBytes(std::size_t n, unsigned seed) {
    std::mt19937 engine(seed);
    std::string bytes(n, '\0');
    for (auto& c : bytes) c = static_cast<char>(engine() & 0xFF);
    return bytes;
}

// What a strict reader (libzip with its consistency checks) finds in the archive; nothing when
// it refuses the archive.
std::optional<Entries> Read(const fs::path& archive) {
    int code = 0;
    zip_t* za = zip_open(archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!za) return std::nullopt;
    Entries entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st);
        std::string bytes(st.size, '\0');
        zip_file_t* zf = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
        // A null zf skips the read. A failed or short read leaves a marker as the contents, so the
        // caller's comparison fails.
        if (!zf || zip_fread(zf, bytes.data(), bytes.size()) != static_cast<zip_int64_t>(st.size))
            bytes = "<unreadable>";
        if (zf) zip_fclose(zf);
        // Keys are case-sensitive: an old MYBBS.EXP still listed beside MYBBS.Exp would show as
        // one entry too many.
        entries[st.name] = bytes;
    }
    zip_discard(za);
    return entries;
}

class ArchiveAppendTest : public ::testing::Test {
  protected:
    // Each call overwrites the same file, so marks must be stored before the next call. The path's
    // last part becomes the entry name.
    fs::path Marks(const std::string& bytes) {
        const fs::path file = temp.Path() / "MYBBS.Exp";
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
        return file;
    }
    // Must stay ahead of archive, whose initialiser calls temp.Path(): members are built in
    // declaration order.
    testing::TempFolder temp;
    fs::path archive = temp.Path() / "MYBBS.MO1";
    const std::string dat = RandomBytes(200'000, 7);
};

TEST_F(ArchiveAppendTest, StoringMarksLeavesEveryByteOfThePacketInPlace) {
    testing::WriteZip(archive, {{"MYBBS.DAT", dat}, {"MYBBS.EXP", "old"}});
    const std::string before = *ReadWholeFile(archive);
    std::string error;
    ASSERT_EQ(AppendToArchive(archive, {Marks("0101")}, false, &error), AppendOutcome::Appended)
        << error;
    const std::string after = *ReadWholeFile(archive);
    // The old archive is an exact prefix of the new one. The tail stays under 1000 bytes, so the
    // 200,000 of the DAT were not copied; the replaced MYBBS.EXP remains in the prefix but is no
    // longer listed.
    EXPECT_EQ(after.substr(0, before.size()), before);
    EXPECT_LT(after.size(), before.size() + 1000);
    EXPECT_TRUE(Read(archive) == (Entries{{"MYBBS.DAT", dat}, {"MYBBS.Exp", "0101"}}));
}

TEST_F(ArchiveAppendTest, RepeatedStoresKeepOnlyTheNewestMarksAndExtractThem) {
    testing::WriteZip(archive, {{"MYBBS.DAT", dat}});
    for (const char* marks : {"1", "12", "123"})
        ASSERT_TRUE(AddFiles(archive, {Marks(marks)}, true).ok);
    EXPECT_TRUE(Read(archive) == (Entries{{"MYBBS.DAT", dat}, {"MYBBS.Exp", "123"}}));
    const fs::path work = temp.Path() / "work";
    fs::create_directories(work);
    ASSERT_TRUE(ExtractAll(archive, work).ok);
    EXPECT_EQ(ReadWholeFile(work / "MYBBS.Exp"), "123");
}

// A crash in the middle of an append leaves part of the tail on the disk: the program still
// unpacks the packet as it was.
TEST_F(ArchiveAppendTest, ATornAppendLeavesTheOldArchiveReadable) {
    testing::WriteZip(archive, {{"MYBBS.DAT", dat}, {"MYBBS.Exp", "old"}});
    const auto oldSize = fs::file_size(archive);
    std::string error;
    ASSERT_EQ(AppendToArchive(archive, {Marks(RandomBytes(6000, 3))}, false, &error),
              AppendOutcome::Appended);
    const std::string whole = *ReadWholeFile(archive);
    // Cuts after one byte, after 30 (a ZIP local header without its name), halfway, and one byte
    // short of the end.
    for (std::size_t kept : {std::size_t{1}, std::size_t{30}, (whole.size() - oldSize) / 2,
                             whole.size() - oldSize - 1}) {
        const fs::path torn = temp.Path() / ("torn" + std::to_string(kept) + ".zip");
        std::ofstream(torn, std::ios::binary) << whole.substr(0, oldSize + kept);
        const fs::path work = temp.Path() / ("work" + std::to_string(kept));
        fs::create_directories(work);
        ASSERT_TRUE(ExtractAll(torn, work).ok) << kept;
        EXPECT_TRUE(ReadWholeFile(work / "MYBBS.DAT") == dat) << kept;
        EXPECT_EQ(ReadWholeFile(work / "MYBBS.Exp"), "old") << kept;
    }
}

// The bytes of replaced marks are dead weight; the archive is rewritten before they pass a
// small share of it, and a small packet is rewritten every time.
TEST_F(ArchiveAppendTest, DeadBytesOfReplacedMarksStayASmallShare) {
    struct Case {
        std::size_t datSize, marksSize;
    };
    for (const Case c : {Case{2'000, 300}, Case{kRewriteWholeBelowBytes + 100'000, 20'000}}) {
        const std::string packetDat = RandomBytes(c.datSize, 11);
        testing::WriteZip(archive, {{"MYBBS.DAT", packetDat}});
        const std::string marks = RandomBytes(c.marksSize, 5);  // does not compress
        // Room for the packet, one set of marks and 200 bytes of headers. With no rewrite, 39
        // replaced sets of 20,000 bytes would leave 780,000 dead bytes.
        const auto live = fs::file_size(archive) + c.marksSize + 200;
        for (int i = 0; i < 40; ++i) {
            // The round number makes the sets differ, so finding the one ending in 39 proves the
            // last store won.
            ASSERT_TRUE(AddFiles(archive, {Marks(marks + std::to_string(i))}, false).ok) << i;
            ASSERT_LE(fs::file_size(archive), live + live / 8) << i;
            if (c.datSize < kRewriteWholeBelowBytes) {
                ASSERT_LE(fs::file_size(archive), live) << i;
            }
        }
        EXPECT_TRUE(Read(archive) ==
                    (Entries{{"MYBBS.DAT", packetDat}, {"MYBBS.Exp", marks + "39"}}));
    }
}

// Archives the append does not understand, and files too big for a safe tail, go through the
// rewrite and still end up right.
TEST_F(ArchiveAppendTest, OtherArchivesAndBigFilesAreRewritten) {
    testing::WriteZip(archive, {{"MYBBS.DAT", dat}});
    int code = 0;
    zip_t* za = zip_open(archive.c_str(), 0, &code);
    ASSERT_NE(za, nullptr);
    zip_set_archive_comment(za, "a door's banner", 15);
    ASSERT_EQ(zip_close(za), 0);
    std::string error;
    // A ZIP comment sits behind the end record. NotSuitable is no failure: AddFiles stores the
    // same marks right after.
    EXPECT_EQ(AppendToArchive(archive, {Marks("1")}, false, &error), AppendOutcome::NotSuitable);
    ASSERT_TRUE(AddFiles(archive, {Marks("1")}, false).ok);
    EXPECT_TRUE(Read(archive) == (Entries{{"MYBBS.DAT", dat}, {"MYBBS.Exp", "1"}}));

    // A fresh packet without the comment leaves size as the only reason to refuse.
    testing::WriteZip(archive, {{"MYBBS.DAT", dat}});
    const std::string big = RandomBytes(kMaxAppendedBytes + 1000, 9);
    EXPECT_EQ(AppendToArchive(archive, {Marks(big)}, false, &error), AppendOutcome::NotSuitable);
    ASSERT_TRUE(AddFiles(archive, {Marks(big)}, false).ok);
    EXPECT_TRUE(Read(archive) == (Entries{{"MYBBS.DAT", dat}, {"MYBBS.Exp", big}}));
}

}  // namespace
}  // namespace vm
