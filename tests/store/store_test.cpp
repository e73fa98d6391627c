/*
 * Tests the program folder and the small files kept in it, over real files in a temporary folder.
 * ProgramFolder turns names into paths without regard to case, and the descriptor, INF copy and
 * history functions take it to find their files. The INF copy and the history both depend on a
 * file's modification time, so the tests write a file first and set its date afterwards, since
 * writing changes it. In the history, the packet's extension picks the record and its stamp says
 * whether the record still belongs to that packet.
 */
#include "store/store.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <fstream>

#include "support/fakes.h"

namespace vm {
namespace {

using testing::TempFolder;

void writeFile(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Whole seconds with zero nanoseconds let the tests compare dates exactly. A failed ASSERT leaves
// only this helper, not the test that called it.
void setModified(const fs::path& file, std::time_t when) {
    const struct timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

std::time_t modified(const fs::path& file) {
    struct stat st {};
    EXPECT_EQ(::stat(file.c_str(), &st), 0);
    return st.st_mtime;
}

TEST(ProgramFolderTest, ResolvesFolderAndFileNamesWithoutRegardToCase) {
    TempFolder temp;
    fs::create_directories(temp.Path() / "data");
    fs::create_directories(temp.Path() / "WORK");
    writeFile(temp.Path() / "WORK" / "MYBBS.INF", "inf");
    ProgramFolder pf(temp.Path());

    EXPECT_EQ(pf.Data(), temp.Path() / "data");
    EXPECT_EQ(pf.Work(), temp.Path() / "WORK");
    EXPECT_EQ(pf.WorkFile("MyBbs.inf"), temp.Path() / "WORK" / "MYBBS.INF");
    // Names that do not exist yet keep the spelling the program gives them.
    EXPECT_EQ(pf.Out(), temp.Path() / "Out");
    // The folder and the file are resolved apart: "data" is taken as found on disk, while the
    // missing file keeps the given spelling.
    EXPECT_EQ(pf.DataFile("MYBBS.dir"), temp.Path() / "data" / "MYBBS.dir");
    EXPECT_EQ(pf.SettingsFile(), temp.Path() / "Velmorinth.ini");
}

TEST(ProgramFolderTest, NamesWithAFolderPartNameNoFile) {
    TempFolder temp;
    ProgramFolder pf(temp.Path());
    for (const char* name : {"../x.dir", "a/b", "a\\b", "..", ".", "", "/etc/passwd"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(pf.DataFile(name).empty());
        EXPECT_TRUE(pf.WorkFile(name).empty());
        EXPECT_TRUE(pf.OutFile(name).empty());
    }
    EXPECT_FALSE(WriteBbsDescriptor(pf, "../EVIL", "/dl/"));
    // From Data, "../EVIL" would land in the program folder, so that is where a stray file is
    // looked for.
    EXPECT_FALSE(fs::exists(temp.Path() / "EVIL.dir"));
}

TEST(ProgramFolderTest, ChoosesTheExecutableFolderOnlyWhenItHoldsTheSettingsFile) {
    TempFolder temp;
    const fs::path exe = temp.Path() / "bin";
    const fs::path fallback = temp.Path() / "home";
    fs::create_directories(exe);
    // The fallback is not created here: it is chosen without having to exist.
    EXPECT_EQ(ChooseProgramFolder(exe, fallback), fallback);
    writeFile(exe / "velmorinth.INI", "[Velmorinth]\r\n");
    EXPECT_EQ(ChooseProgramFolder(exe, fallback), exe);
}

TEST(DescriptorTest, HoldsOneLineEndingInASeparator) {
    TempFolder temp;
    fs::create_directories(temp.Path() / "Data");
    ProgramFolder pf(temp.Path());

    EXPECT_EQ(ReadBbsFolder(pf, "MYBBS"), "");
    ASSERT_TRUE(WriteBbsDescriptor(pf, "MYBBS", "/home/u/dl"));
    EXPECT_EQ(ReadWholeFile(temp.Path() / "Data" / "MYBBS.dir"), "/home/u/dl/\r\n");
    EXPECT_EQ(ReadBbsFolder(pf, "mybbs"), "/home/u/dl/");

    // Adding the BBS again replaces the line; a line already ending in "/" is kept as is.
    ASSERT_TRUE(WriteBbsDescriptor(pf, "MYBBS", "/mnt/bbs/"));
    EXPECT_EQ(ReadWholeFile(temp.Path() / "Data" / "MYBBS.dir"), "/mnt/bbs/\r\n");

    // Only the first line counts, whatever follows it.
    writeFile(temp.Path() / "Data" / "OTHER.DIR", "/srv/other/\r\n/ignored/\r\n");
    EXPECT_EQ(ReadBbsFolder(pf, "OTHER"), "/srv/other/");
}

TEST(InfCopyTest, CopiesWhenTheCopyIsMissingOrOlder) {
    TempFolder temp;
    fs::create_directories(temp.Path() / "Data");
    fs::create_directories(temp.Path() / "Work");
    ProgramFolder pf(temp.Path());
    const fs::path work = temp.Path() / "Work" / "MYBBS.INF";  // doors write upper case
    const fs::path copy = temp.Path() / "Data" / "MYBBS.inf";

    EXPECT_FALSE(RefreshInfCopy(pf, "MYBBS"));  // no packet unpacked
    writeFile(work, "first");
    setModified(work, 1'000'000'000);
    ASSERT_TRUE(RefreshInfCopy(pf, "MYBBS"));
    EXPECT_EQ(ReadWholeFile(copy), "first");
    // The copy takes the date of its source, not the time of copying. Otherwise it would look
    // newer than the later packet dated 1,100,000,000 below, and that packet would not be copied.
    EXPECT_EQ(modified(copy), 1'000'000'000);

    EXPECT_FALSE(RefreshInfCopy(pf, "MYBBS"));  // same date: nothing to do

    writeFile(work, "older packet");
    setModified(work, 900'000'000);
    EXPECT_FALSE(RefreshInfCopy(pf, "MYBBS"));
    EXPECT_EQ(ReadWholeFile(copy), "first");

    writeFile(work, "newer packet");
    setModified(work, 1'100'000'000);
    ASSERT_TRUE(RefreshInfCopy(pf, "MYBBS"));
    EXPECT_EQ(ReadWholeFile(copy), "newer packet");
}

TEST(HistoryTest, StampIsNineteenSeventyMinusTheLocalModificationTime) {
    TempFolder temp;
    const fs::path packet = temp.Path() / "ABC.MO1";
    writeFile(packet, "zip");
    const std::time_t when = 1'700'000'000;
    setModified(packet, when);
    struct tm local {};
    ASSERT_NE(::localtime_r(&when, &local), nullptr);
    // The offset is the one in force at that moment, daylight saving included. Two hours ahead of
    // UTC, the stamp is -(1,700,000,000 + 7,200) = -1,700,007,200.
    EXPECT_EQ(HistoryStamp(packet), -(static_cast<long long>(when) + local.tm_gmtoff));
    EXPECT_EQ(HistoryStamp(temp.Path() / "missing.MO1"), std::nullopt);
}

TEST(HistoryTest, RecordNumbersFollowThePacketSlotWithMondayZeroLast) {
    // Weekday slots count ten a day: TU3 is 10 + 3 = 13 and SU0 is 60 + 0 = 60. ZIP takes 70, and
    // numbers follow from there, so 999 is 70 + 999 = 1069. By the weekday rule MO0 would come to
    // 0, in front of the first record, so it goes to 1070.
    const std::pair<const char*, int> cases[] = {
        {"ABC.tu3", 13}, {"ABC.SU0", 60},   {"ABC.MO1", 1},    {"ABC.ZIP", 70},
        {"ABC.001", 71}, {"ABC.999", 1069}, {"ABC.MO0", 1070}, {"ABC.mo0", 1070},
    };
    for (const auto& [name, record] : cases) EXPECT_EQ(HistoryRecordNumber(name), record) << name;
}

class HistoryFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(temp.Path() / "Data");
        fs::create_directories(downloads);
    }
    fs::path packet(const std::string& name, std::time_t when) {
        const fs::path file = downloads / name;
        writeFile(file, "packet " + name);
        setModified(file, when);
        return file;
    }
    TempFolder temp;
    ProgramFolder pf{temp.Path()};
    fs::path downloads = temp.Path() / "dl";
};

TEST_F(HistoryFileTest, RecordsLieAtTwelveTimesTheRecordNumberLessOne) {
    const fs::path tu3 = packet("ABC.TU3", 1'600'000'000);
    ASSERT_TRUE(WriteHistory(pf, "ABC", tu3, 1234, 56));
    const auto bytes = ReadWholeFile(temp.Path() / "Data" / "ABC.Log");
    ASSERT_TRUE(bytes);
    // TU3 is record 13, so it starts at 12 * 12 = 144 and the file ends at 156. The records
    // skipped over are filled with zeros.
    ASSERT_EQ(bytes->size(), 13u * 12);
    EXPECT_EQ(bytes->substr(0, 12 * 12), std::string(12 * 12, '\0'));
    const std::int32_t stamp = *HistoryStamp(tu3);
    std::string expected;
    // Each value is stored as four bytes, lowest first: 1234 is 0x04D2 and becomes D2 04 00 00.
    // The cast to unsigned keeps the bits of the negative stamp.
    for (std::uint32_t v : {static_cast<std::uint32_t>(stamp), 1234u, 56u})
        for (int i = 0; i < 4; ++i) expected += static_cast<char>((v >> (8 * i)) & 0xFF);
    EXPECT_EQ(bytes->substr(12 * 12), expected);

    auto counts = ReadHistory(pf, "ABC", tu3);
    ASSERT_TRUE(counts);
    EXPECT_EQ(counts->total, 1234);
    EXPECT_EQ(counts->personal, 56);
    // A record inside the file that was never written holds zeros and matches nothing.
    EXPECT_EQ(ReadHistory(pf, "ABC", packet("ABC.TU1", 1'600'000'000)), std::nullopt);
    EXPECT_EQ(ReadHistory(pf, "OTHER", tu3), std::nullopt);  // no history file
}

TEST_F(HistoryFileTest, AReplacedPacketLosesItsCountsUntilOpenedAgain) {
    const fs::path mo1 = packet("ABC.MO1", 1'600'000'000);
    ASSERT_TRUE(WriteHistory(pf, "ABC", mo1, 10, 2));
    ASSERT_TRUE(ReadHistory(pf, "ABC", mo1));

    // The same name leads to the same record, but the date is now 86,400 seconds later, so the
    // stored stamp no longer matches.
    setModified(mo1, 1'600'086'400);  // a newer download of the same name
    EXPECT_EQ(ReadHistory(pf, "ABC", mo1), std::nullopt);

    ASSERT_TRUE(WriteHistory(pf, "ABC", mo1, 20, 3));
    auto counts = ReadHistory(pf, "ABC", mo1);
    ASSERT_TRUE(counts);
    EXPECT_EQ(counts->total, 20);
    EXPECT_EQ(counts->personal, 3);
}

TEST_F(HistoryFileTest, MondayZeroKeepsARecordOfItsOwn) {
    const fs::path mo0 = packet("ABC.MO0", 1'600'000'000);
    const fs::path mo1 = packet("ABC.MO1", 1'600'000'100);
    const fs::path last = packet("ABC.999", 1'600'000'200);
    ASSERT_TRUE(WriteHistory(pf, "ABC", mo0, 7, 1));
    ASSERT_TRUE(WriteHistory(pf, "ABC", mo1, 8, 2));
    ASSERT_TRUE(WriteHistory(pf, "ABC", last, 9, 3));
    // MO0 is written first and, as the last record, gives the file its full 12,840 bytes. The two
    // later writes go in front of it and must not cut it off.
    EXPECT_EQ(fs::file_size(temp.Path() / "Data" / "ABC.Log"), 1070u * 12);
    for (const auto& [file, total] : {std::pair{mo0, 7L}, {mo1, 8L}, {last, 9L}}) {
        auto counts = ReadHistory(pf, "ABC", file);
        ASSERT_TRUE(counts) << file;
        EXPECT_EQ(counts->total, total) << file;
    }
}

TEST_F(HistoryFileTest, TwoExtensionsOfOneSlotShareARecord) {
    const fs::path zip = packet("ABC.ZIP", 1'600'000'000);
    const fs::path xyz = packet("ABC.XYZ", 1'600'000'500);
    ASSERT_TRUE(WriteHistory(pf, "ABC", zip, 5, 1));
    ASSERT_TRUE(WriteHistory(pf, "ABC", xyz, 6, 2));
    // Both extensions go to record 70, and the second write replaced the first. The dates are 500
    // seconds apart, so the stamp no longer fits the ZIP.
    EXPECT_EQ(ReadHistory(pf, "ABC", zip), std::nullopt);
    auto counts = ReadHistory(pf, "ABC", xyz);
    ASSERT_TRUE(counts);
    EXPECT_EQ(counts->total, 6);
    EXPECT_EQ(fs::file_size(temp.Path() / "Data" / "ABC.Log"), 70u * 12);
}

TEST_F(HistoryFileTest, AMissingPacketWritesNothing) {
    // A missing packet has no stamp, so the call must fail without creating a log.
    EXPECT_FALSE(WriteHistory(pf, "ABC", downloads / "ABC.MO1", 1, 1));
    EXPECT_FALSE(fs::exists(temp.Path() / "Data" / "ABC.Log"));
}

}  // namespace
}  // namespace vm
