/*
 * Packs and unpacks real archives in a temporary folder through WriteArchive, AddFiles and
 * ExtractAll, and drives the lower WriteZipArchive directly. Small helpers write the input, and
 * the outcome is judged twice: by the ok, error, written and skipped values of ArchiveResult, and
 * by what is really on disk, often read back with libzip. Two rules run through the cases. An
 * entry that cannot be taken is reported as skipped while the others are still written, and a
 * failed write leaves the old archive byte for byte as it was, with no stray file beside it.
 */
#include "store/archive.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <random>

#include "store/files.h"
#include "store/zip_writer.h"
#include "support/fakes.h"
#include "support/packet_builder.h"

namespace vm {
namespace {

using testing::TempFolder;
using testing::WriteZip;
using Entries = std::map<std::string, std::string>;

// Binary mode keeps CR and LF bytes as given. The stream closes on return, so a call that follows
// finds the bytes in the file.
void writeFile(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A file that cannot be opened reads as an empty string, whereas ReadWholeFile returns an optional
// that tells the two apart.
std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The fixed seed gives the same bytes on every run. Random bytes hardly deflate, so the archive
// stays about as large as its input, which the size and progress tests rely on.
std::string randomBytes(std::size_t n, unsigned seed) {
    std::mt19937 engine(seed);
    std::string bytes(n, '\0');
    for (auto& c : bytes) c = static_cast<char>(engine() & 0xFF);
    return bytes;
}

// Sets access and modification time alike, with no fraction of a second. A failing ASSERT leaves
// only this helper; the calling test goes on.
void setModified(const fs::path& file, std::time_t when) {
    const struct timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

// Whole seconds only. The zeroed struct makes a failed stat return 0 after the failure is
// recorded.
std::time_t modified(const fs::path& file) {
    struct stat st {};
    EXPECT_EQ(::stat(file.c_str(), &st), 0);
    return st.st_mtime;
}

// The archive's entries and their contents, read with libzip itself.
Entries entriesOf(const fs::path& archive) {
    // A map sorts by name, so comparisons with it say nothing about the order of entries in the
    // archive.
    Entries entries;
    int code = 0;
    // ZIP_CHECKCONS makes libzip compare the headers with each other while opening, so an
    // inconsistent archive fails here rather than at some later read.
    zip_t* za = zip_open(archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    EXPECT_NE(za, nullptr) << archive;
    if (!za) return entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st);
        // Holds for empty files too: an entry of no bytes must still be marked as deflated.
        EXPECT_EQ(st.comp_method, ZIP_CM_DEFLATE) << st.name;
        std::string bytes(st.size, '\0');
        zip_file_t* zf = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
        EXPECT_NE(zf, nullptr);
        if (zf) {
            EXPECT_EQ(zip_fread(zf, bytes.data(), bytes.size()), static_cast<zip_int64_t>(st.size));
            zip_fclose(zf);
        }
        // The name belongs to the open archive, so it is copied into the map before zip_discard
        // frees it.
        entries[st.name] = bytes;
    }
    // Closes without writing anything back, as the archive was only read.
    zip_discard(za);
    return entries;
}

// Every file below a folder, as paths relative to it.
std::vector<std::string> filesBelow(const fs::path& folder) {
    std::vector<std::string> names;
    // Directories are left out, so an empty folder goes unseen in the lists compared below.
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (!entry.is_directory()) names.push_back(fs::relative(entry.path(), folder).string());
    // The order of directory iteration is unspecified. Sorting is by byte value, which puts upper
    // case first: "MYBBS.DAT" comes before "mybbs.inf".
    std::sort(names.begin(), names.end());
    return names;
}

// GoogleTest builds a new fixture object for each test, so no files carry over from one to the
// next. The archive path is only a name at first; SetUp creates the two folders and nothing else.
class ArchiveTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(source);
        fs::create_directories(target);
    }
    // Puts an input file in the source folder and returns its path, ready to hand to WriteArchive
    // or AddFiles. The same name again overwrites the earlier file.
    fs::path file(const std::string& name, const std::string& bytes) {
        writeFile(source / name, bytes);
        return source / name;
    }
    // Must stay the first member: the paths below are initialised from it, in order of
    // declaration.
    TempFolder temp;
    fs::path source = temp.Path() / "source";
    fs::path target = temp.Path() / "target";
    fs::path archive = temp.Path() / "MYBBS.MO1";
};

TEST_F(ArchiveTest, WrittenFilesExtractUnderTheirPlainNames) {
    const std::string big = randomBytes(300'000, 1);
    // CR LF pairs and trailing NUL bytes show that contents pass through unchanged and are not cut
    // at the first NUL.
    const std::string text = "line one\r\nline two\r\n" + std::string(5, '\0');
    ArchiveResult written =
        WriteArchive(archive, {file("MYBBS.DAT", big), file("MYBBS.INF", text)});
    ASSERT_TRUE(written.ok) << written.error;
    EXPECT_EQ(written.written, (std::vector<std::string>{"MYBBS.DAT", "MYBBS.INF"}));
    EXPECT_EQ(entriesOf(archive), (Entries{{"MYBBS.DAT", big}, {"MYBBS.INF", text}}));

    writeFile(target / "mybbs.inf", "stale");  // an older unpacking in another case
    std::vector<std::pair<int, std::string>> progress;
    ArchiveResult extracted =
        ExtractAll(archive, target, [&](int percent, const std::string& name) {
            progress.push_back({percent, name});
        });
    ASSERT_TRUE(extracted.ok) << extracted.error;
    EXPECT_TRUE(extracted.skipped.empty());
    // The entry MYBBS.INF went into the file already there as "mybbs.inf": names are matched
    // without regard to case, the spelling on disk stays, and no second file appears.
    EXPECT_EQ(filesBelow(target), (std::vector<std::string>{"MYBBS.DAT", "mybbs.inf"}));
    EXPECT_EQ(ReadWholeFile(target / "MYBBS.DAT"), big);
    EXPECT_EQ(ReadWholeFile(target / "mybbs.inf"), text);
    ASSERT_FALSE(progress.empty());
    // Percentages may repeat but not fall. The first report is 0 with the first entry's name, and
    // the last one is 100.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end(),
                               [](const auto& a, const auto& b) { return a.first < b.first; }));
    EXPECT_EQ(progress.front(), (std::pair<int, std::string>{0, "MYBBS.DAT"}));
    EXPECT_EQ(progress.back().first, 100);
}

// A packet is mostly its one `.dat`: progress moves on while that entry is written, in step
// with its bytes, so the window can be repainted during it.
TEST_F(ArchiveTest, ProgressFollowsTheBytesOfALargeEntry) {
    const std::string big = randomBytes(2'000'000, 2);
    ASSERT_TRUE(WriteArchive(archive, {file("MYBBS.INF", "inf"), file("MYBBS.DAT", big)}).ok);
    std::vector<int> duringDat;
    ASSERT_TRUE(ExtractAll(archive, target, [&](int percent, const std::string& name) {
                    if (name == "MYBBS.DAT") duringDat.push_back(percent);
                }).ok);
    ASSERT_FALSE(duringDat.empty());
    EXPECT_EQ(duringDat.front(), 0);  // the INF before it holds three bytes of the whole
    EXPECT_EQ(duringDat.back(), 100);
    // Only neighbours are merged, so the count below measures real steps, while a fall back to an
    // earlier percentage would survive to the sorted check.
    duringDat.erase(std::unique(duringDat.begin(), duringDat.end()), duringDat.end());
    // Chunks of 64 KiB: about 30 of them, each a step of three or four percent.
    EXPECT_GE(duringDat.size(), 20u);
    EXPECT_TRUE(std::is_sorted(duringDat.begin(), duringDat.end()));
}

// A large entry, inflated from its raw bytes, is checked as libzip checks the small ones: a
// byte changed anywhere in its data, or a declared CRC that does not match, writes nothing.
TEST_F(ArchiveTest, ALargeDamagedEntryIsRefusedAndNothingOfItWritten) {
    // The multiplier scatters the numbers (0, 7919, 15838, and after wrapping 2944 for i = 13), so
    // the text deflates well without being one short repeated pattern.
    std::string text;
    for (int i = 0; text.size() < 3'000'000; ++i)
        text += "Line " + std::to_string(i * 7919 % 100003) + " of a long echomail area\r";
    ASSERT_TRUE(WriteArchive(archive, {file("MYBBS.DAT", text)}).ok);
    // The undamaged bytes are kept so that each round below changes exactly one byte of a good
    // archive.
    const std::string whole = readFile(archive);
    ASSERT_TRUE(ExtractAll(archive, target).ok);
    EXPECT_EQ(readFile(target / "MYBBS.DAT"), text);
    // The local header's CRC field sits at offset 14; the central directory repeats it.
    const std::size_t central = whole.rfind(std::string("PK\x01\x02", 4));
    ASSERT_NE(central, std::string::npos);
    // The first three positions fall near the start, inside and near the end of the deflated data.
    // The last is the CRC field of the central header, 16 bytes after its signature.
    for (const std::size_t at : {std::size_t{100}, whole.size() / 3, central - 40, central + 16}) {
        SCOPED_TRACE(at);
        std::string damaged = whole;
        // XOR with a nonzero value is certain to change the byte, whatever it was.
        damaged[at] = static_cast<char>(damaged[at] ^ 0x5A);
        writeFile(archive, damaged);
        // Removes the good copy of the first extraction, or the check for a missing file below
        // would find it.
        fs::remove(target / "MYBBS.DAT");
        const ArchiveResult r = ExtractAll(archive, target);
        EXPECT_TRUE(r.written.empty());
        EXPECT_FALSE(fs::exists(target / "MYBBS.DAT"));
        // A refused entry must not leave its temporary file behind either.
        for (const auto& entry : fs::directory_iterator(target))
            EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
    }
}

TEST_F(ArchiveTest, ExtractedFilesKeepTheDatesOfTheirEntries) {
    const fs::path inf = file("MYBBS.INF", "inf");
    setModified(inf, 1'000'000'000);  // an even second: ZIP dates have two-second steps
    ASSERT_TRUE(WriteArchive(archive, {inf}).ok);
    ASSERT_TRUE(ExtractAll(archive, target).ok);
    EXPECT_EQ(modified(target / "MYBBS.INF"), 1'000'000'000);
}

TEST_F(ArchiveTest, WriteArchiveHoldsExactlyTheGivenFiles) {
    // The old entry has to vanish: WriteArchive replaces the archive, while AddFiles keeps the
    // entries it is not given.
    WriteZip(archive, {{"OLD.TXT", "old"}});
    ASSERT_TRUE(WriteArchive(archive, {file("00001.msg", "hello")}).ok);
    EXPECT_EQ(entriesOf(archive), (Entries{{"00001.msg", "hello"}}));

    // An empty list is no error. The result must still open as an archive, with no entries in it.
    ArchiveResult empty = WriteArchive(archive, {});
    ASSERT_TRUE(empty.ok) << empty.error;
    EXPECT_EQ(entriesOf(archive), Entries{});
}

// The files stored by libzip as the reply packet was always written: each under its plain
// name, deflated at libzip's default level, a later name replacing an earlier one.
std::string libzipArchive(const fs::path& archive, const std::vector<fs::path>& files) {
    // Returns the bytes of the reference archive, or an empty string when it cannot be opened for
    // writing.
    int code = 0;
    zip_t* za = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    EXPECT_NE(za, nullptr);
    if (!za) return {};
    for (const auto& f : files) {
        // Start 0 and length -1 take the whole file. libzip reads it during zip_close, so the
        // files must stay in place until then.
        zip_source_t* data = zip_source_file(za, f.c_str(), 0, -1);
        // ZIP_FL_OVERWRITE matches names exactly, so "00001.msg" and "00001.MSG" would both be
        // kept. The caller therefore leaves the earlier one out itself.
        const zip_int64_t index =
            zip_file_add(za, f.filename().c_str(), data, ZIP_FL_ENC_GUESS | ZIP_FL_OVERWRITE);
        EXPECT_GE(index, 0) << f;
        zip_set_file_compression(za, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0);
    }
    EXPECT_EQ(zip_close(za), 0);
    return ReadWholeFile(archive).value_or("");
}

// A door reads the reply packet byte for byte, so a new archive is exactly what libzip wrote:
// texts as readers write them, an empty file, bytes that do not deflate, a file large enough to
// be deflated while it is written, hundreds of files read on several threads, the Unix modes,
// and a name given twice in other letters, whose later file is the one kept.
TEST_F(ArchiveTest, ANewArchiveIsByteForByteTheOneLibzipWrites) {
    // Just over 5 MiB, which puts this file above the 4 MiB from which a file is deflated while it
    // is written.
    std::string texts;
    for (int i = 0; texts.size() < (5u << 20); ++i)
        texts += "Line " + std::to_string(i * 7919 % 100003) + " of the long message\r";
    struct Case {
        std::string name;
        std::vector<std::pair<std::string, std::string>> files;
        // Left empty it means that libzip gets the whole list, and the comparison by entries is
        // passed over; the comparison of bytes still applies.
        std::vector<std::size_t> libzipGets;  // the files libzip is given, by index
    };
    // Text lengths run through i * 37 % 4000: 0 for the first file, 37 for the second, and 33 for
    // i = 109 after wrapping. With the .UPL file the case holds 301 files.
    std::vector<std::pair<std::string, std::string>> many;
    for (int i = 0; i < 300; ++i)
        many.push_back({std::to_string(10000 + i) + ".MSG",
                        " Hi Bob!\r\r" + std::string(static_cast<std::size_t>(i * 37 % 4000), 'x') +
                            "\r--- Velmorinth\r"});
    many.push_back({"MYBBS.UPL", randomBytes(300 * 200, 7)});
    const std::vector<Case> cases = {
        {"a few",
         {{"MYBBS.UPL", randomBytes(300, 3)},
          {"00001.MSG", " Hello there\rThis is the text.\r"},
          {"00002.MSG", ""},
          {"00003.msg", randomBytes(70'000, 4)}},
         {0, 1, 2, 3}},
        {"large", {{"MYBBS.UPL", "x"}, {"BIG.MSG", texts}, {"AFTER.MSG", "after"}}, {0, 1, 2}},
        {"twice", {{"00001.msg", "first"}, {"MYBBS.PDQ", "pdq"}, {"00001.MSG", "second"}}, {1, 2}},
        {"many", many, {}},
        {"not ascii", {{"MYBBS.UPL", "x"}, {"caf\xc3\xa9.msg", "text"}}, {0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the numbered folders of the previous case before new ones are made.
        fs::remove_all(source);
        std::vector<fs::path> files;
        for (std::size_t i = 0; i < c.files.size(); ++i) {
            // The same name twice stands in two folders, as the outbox and another would.
            const fs::path folder = source / std::to_string(i);
            fs::create_directories(folder);
            const fs::path f = folder / c.files[i].first;
            writeFile(f, c.files[i].second);
            // Steps of 61 seconds alternate between even and odd. A ZIP date cannot hold an odd
            // second, so both writers must round it the same way to give equal bytes.
            setModified(f, 1'700'000'000 + static_cast<std::time_t>(i) * 61);
            ::chmod(f.c_str(), i % 3 == 1 ? 0600 : 0644);
            files.push_back(f);
        }
        std::vector<fs::path> toLibzip;
        if (c.libzipGets.empty()) toLibzip = files;
        for (const std::size_t i : c.libzipGets) toLibzip.push_back(files[i]);
        const std::string expected = libzipArchive(temp.Path() / "libzip.zip", toLibzip);

        ArchiveResult written = WriteArchive(archive, files);
        ASSERT_TRUE(written.ok) << written.error;
        const std::string ours = ReadWholeFile(archive).value_or("");
        // Sizes come first, as two readable numbers. The contents are then compared as a plain
        // bool, so a mismatch does not print megabytes of binary data.
        ASSERT_EQ(ours.size(), expected.size());
        EXPECT_TRUE(ours == expected);
        Entries wanted;
        for (const std::size_t i : c.libzipGets) wanted[c.files[i].first] = c.files[i].second;
        if (!wanted.empty()) {
            EXPECT_EQ(entriesOf(archive), wanted);
        }
    }
}

// What would need ZIP64 or a flagged name is left to libzip before anything is read.
TEST_F(ArchiveTest, TheOwnWriterLeavesZip64AndNamesBeyondAsciiToLibzip) {
    // The descriptor accepts writes and drops them, since only the returned outcome and the error
    // text matter here.
    const int fd = ::open("/dev/null", O_WRONLY);
    ASSERT_GE(fd, 0);
    std::string error;
    std::size_t entries = 0;
    std::vector<ZipWriterSource> many;
    // The entry count in a ZIP end record has 16 bits, and 0xFFFF there points to ZIP64. None of
    // these sources exists, so NotSuitable rather than a read error shows that the count is judged
    // before a file is opened.
    for (int i = 0; i < 0xFFFF; ++i) many.push_back({source / "none", std::to_string(i) + ".msg"});
    EXPECT_EQ(WriteZipArchive(fd, many, &error, &entries), ZipWriteOutcome::NotSuitable);
    // One entry fewer fits the plain format. The writer now goes on to read the files, and fails
    // because they are missing.
    many.resize(0xFFFE);
    EXPECT_EQ(WriteZipArchive(fd, many, &error, &entries), ZipWriteOutcome::Failed);
    EXPECT_NE(error.find("Cannot read"), std::string::npos) << error;
    // This source does exist, so the name with its non-ASCII bytes is the only reason left for
    // NotSuitable.
    const std::vector<ZipWriterSource> named = {{file("x.msg", "x"), "caf\xc3\xa9.msg"}};
    EXPECT_EQ(WriteZipArchive(fd, named, &error, &entries), ZipWriteOutcome::NotSuitable);
    ::close(fd);
}

TEST_F(ArchiveTest, AddFilesReplacesEntriesOfTheSameNameAndKeepsTheRest) {
    WriteZip(archive, {{"MYBBS.DAT", "dat"}, {"MYBBS.EXP", "old marks"}});
    // MYBBS.Exp and MYBBS.EXP count as the same name. The old entry goes, and the new one keeps
    // the spelling of the file just added.
    ArchiveResult added = AddFiles(archive, {file("MYBBS.Exp", "new marks")}, false);
    ASSERT_TRUE(added.ok) << added.error;
    EXPECT_EQ(added.written, std::vector<std::string>{"MYBBS.Exp"});
    EXPECT_EQ(entriesOf(archive), (Entries{{"MYBBS.DAT", "dat"}, {"MYBBS.Exp", "new marks"}}));
}

TEST_F(ArchiveTest, AddFilesCreatesAMissingArchive) {
    const fs::path reply = temp.Path() / "MYBBS.new";
    // With no archive there is no date to keep, yet passing true must still succeed and create the
    // file.
    ArchiveResult added = AddFiles(reply, {file("MYBBS.upl", "upl"), file("00001.msg", "m")}, true);
    ASSERT_TRUE(added.ok) << added.error;
    EXPECT_EQ(entriesOf(reply), (Entries{{"00001.msg", "m"}, {"MYBBS.upl", "upl"}}));
}

TEST_F(ArchiveTest, KeepDateLeavesTheArchiveDateAsItWas) {
    WriteZip(archive, {{"MYBBS.DAT", "dat"}});
    // A date well in the past makes a rewrite show: it must survive the call with true, and be
    // newer after the call with false.
    setModified(archive, 1'500'000'000);
    ASSERT_TRUE(AddFiles(archive, {file("MYBBS.Exp", "1")}, true).ok);
    EXPECT_EQ(modified(archive), 1'500'000'000);
    EXPECT_EQ(entriesOf(archive).at("MYBBS.Exp"), "1");

    ASSERT_TRUE(AddFiles(archive, {file("MYBBS.Exp", "2")}, false).ok);
    EXPECT_GT(modified(archive), 1'500'000'000);
}

TEST_F(ArchiveTest, HostileEntriesNeverLeaveTheFolder) {
    // Lies inside the temporary folder, as do the places the "../" names lead to, so a file that
    // got out would show in the listing at the end.
    const fs::path absolute = temp.Path() / "absolute-target";
    // "sub/nested" and "sub\nested" are skipped because both end in the same last name, "nested".
    // One of them alone would be written under it, as the next test shows.
    const std::vector<std::string> hostile = {
        "../escaped", "./../escaped2", "/" + absolute.relative_path().string(),
        "sub/nested", "sub\\nested",   "..",
        "emptydir/",
    };
    std::vector<std::pair<std::string, std::string>> entries = {{"GOOD.INF", "good"}};
    for (const auto& name : hostile) entries.push_back({name, "evil"});
    WriteZip(archive, entries);

    ArchiveResult result = ExtractAll(archive, target);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.written, std::vector<std::string>{"GOOD.INF"});
    std::vector<std::string> skipped = result.skipped;
    std::vector<std::string> expected = hostile;
    // Skipped names are reported in full as the archive spells them; only their order is left
    // open.
    std::sort(skipped.begin(), skipped.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(skipped, expected);
    EXPECT_EQ(filesBelow(temp.Path()), (std::vector<std::string>{"MYBBS.MO1", "target/GOOD.INF"}));
}

TEST_F(ArchiveTest, AnEntryInAFolderGoesUnderItsLastNameWhenNoOtherHasIt) {
    struct Case {
        std::vector<std::string> names;
        std::vector<std::string> written;
    };
    // An entry in a folder is written under its last name if no other entry claims that name. An
    // entry already at the top keeps its name, and only its rival in a folder is skipped. A path
    // with "..", a leading slash, an empty part or a trailing slash is skipped whole, even if its
    // last part would be usable.
    const std::vector<Case> cases = {
        {{"MYBBS/MYBBS.INF", "MYBBS/mybbs.mix"}, {"MYBBS.INF", "mybbs.mix"}},
        {{"MAIL\\MYBBS\\MYBBS.DAT"}, {"MYBBS.DAT"}},
        // Two files that would go by one name: neither in a folder is taken.
        {{"A/MYBBS.FTI", "B/mybbs.fti"}, {}},
        {{"MYBBS.FTI", "OLD/MYBBS.FTI"}, {"MYBBS.FTI"}},
        {{"MYBBS/../MYBBS.INF", "/MYBBS/X.INF", "MYBBS//Y.INF", "MYBBS/"}, {}},
    };
    for (const Case& c : cases) {
        // Starts from an empty target, so the listing below shows this case only.
        fs::remove_all(target);
        fs::create_directories(target);
        std::vector<std::pair<std::string, std::string>> entries;
        // The contents repeat the full entry name, so the last check can tell which of two entries
        // with the same last part was written.
        for (const auto& name : c.names) entries.push_back({name, "bytes of " + name});
        WriteZip(archive, entries);
        ArchiveResult result = ExtractAll(archive, target);
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(result.written, c.written) << c.names.front();
        // An entry ends up in exactly one of the two lists, so none is dropped silently.
        EXPECT_EQ(result.written.size() + result.skipped.size(), c.names.size());
        std::vector<std::string> onDisk = filesBelow(target);
        std::vector<std::string> expected = c.written;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(onDisk, expected) << c.names.front();
        if (c.written.empty()) continue;
        // The file of a name is the entry that goes by it, not another of the same last part.
        EXPECT_EQ(ReadWholeFile(target / c.written.front()), "bytes of " + c.names.front());
    }
}

TEST_F(ArchiveTest, LinkEntriesAreNotWritten) {
    const fs::path outside = temp.Path() / "outside";
    writeFile(outside, "keep");
    int code = 0;
    zip_t* za = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(za, nullptr);
    // The source buffer is not copied and is read during zip_close, so this string has to live
    // until then.
    const std::string linkTarget = outside.string();
    zip_source_t* data = zip_source_buffer(za, linkTarget.data(), linkTarget.size(), 0);
    zip_int64_t index = zip_file_add(za, "MYBBS.INF", data, 0);
    ASSERT_GE(index, 0);
    // The upper 16 bits of the attributes hold the Unix mode. S_IFLNK | 0777 is 0xA1FF, so the
    // value stored is 0xA1FF0000: a symbolic link whose contents are its target path.
    ASSERT_EQ(zip_file_set_external_attributes(za, static_cast<zip_uint64_t>(index), 0,
                                               ZIP_OPSYS_UNIX, (S_IFLNK | 0777u) << 16),
              0);
    ASSERT_EQ(zip_close(za), 0);

    ArchiveResult result = ExtractAll(archive, target);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.skipped, std::vector<std::string>{"MYBBS.INF"});
    EXPECT_TRUE(filesBelow(target).empty());
    // Writing through the link would have changed this file.
    EXPECT_EQ(ReadWholeFile(outside), "keep");
}

TEST_F(ArchiveTest, EntriesBeyondTheLimitsAreSkipped) {
    WriteZip(archive, {{"A.DAT", std::string(1000, 'a')},
                       {"HUGE.DAT", std::string(5000, 'h')},
                       {"B.DAT", std::string(1000, 'b')},
                       {"C.DAT", std::string(400, 'c')}});
    ArchiveLimits limits;
    // HUGE.DAT, at 5000, is over the limit for one entry. A.DAT brings the total to 1000, B.DAT
    // would make it 2000 and is skipped, and C.DAT still fits at 1400. Skipped entries do not
    // count towards the total, nor do they end the extraction.
    limits.maxEntrySize = 2000;
    limits.maxTotalSize = 1500;
    ArchiveResult result = ExtractAll(archive, target, {}, limits);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.written, (std::vector<std::string>{"A.DAT", "C.DAT"}));
    EXPECT_EQ(result.skipped, (std::vector<std::string>{"HUGE.DAT", "B.DAT"}));
    EXPECT_EQ(filesBelow(target), (std::vector<std::string>{"A.DAT", "C.DAT"}));

    limits = {};
    // With room for one entry, the other three of the four are reported as skipped.
    limits.maxEntries = 1;
    result = ExtractAll(archive, target, {}, limits);
    EXPECT_EQ(result.skipped.size(), 3u);
}

TEST_F(ArchiveTest, AnEntryNamedLikeASubFolderIsSkippedAndTheRestWritten) {
    // The inner folder keeps SUB.TXT from being empty, so it cannot simply be replaced by a file.
    fs::create_directories(target / "SUB.TXT" / "inner");
    WriteZip(archive, {{"SUB.TXT", "x"}, {"OK.TXT", "ok"}});
    ArchiveResult result = ExtractAll(archive, target);
    EXPECT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.written, std::vector<std::string>{"OK.TXT"});
    EXPECT_EQ(result.skipped, std::vector<std::string>{"SUB.TXT"});
    EXPECT_TRUE(fs::is_directory(target / "SUB.TXT" / "inner"));
}

// Rewrites the declared uncompressed size of the archive's only entry, in its local and its
// central header, as a hostile archiver could.
void forgeDeclaredSize(const fs::path& archive, std::uint32_t size) {
    // The archive must exist, as the optional is dereferenced directly.
    std::string bytes = *ReadWholeFile(archive);
    auto patch = [&](const std::string& signature, std::size_t fieldOffset) {
        const std::size_t at = bytes.find(signature);
        ASSERT_NE(at, std::string::npos);
        // ZIP numbers are little-endian, lowest byte first: a size of 10 becomes 0A 00 00 00.
        for (int i = 0; i < 4; ++i)
            bytes[at + fieldOffset + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
    };
    // The uncompressed size sits 22 bytes into the local header and 24 into the central one. Both
    // are changed, so the two still agree.
    patch(std::string("PK\x03\x04", 4), 22);
    patch(std::string("PK\x01\x02", 4), 24);
    writeFile(archive, bytes);
}

TEST_F(ArchiveTest, AnEntryHoldingMoreThanItsHeaderDeclaresIsNotWritten) {
    // Zeros deflate to very little, so a tiny entry inflates to 200,000 bytes against the 10 it
    // will declare. Only inflating it brings that out.
    WriteZip(archive, {{"BOMB.DAT", std::string(200'000, '\0')}});
    forgeDeclaredSize(archive, 10);
    ArchiveResult result = ExtractAll(archive, target);
    EXPECT_EQ(result.skipped, std::vector<std::string>{"BOMB.DAT"});
    EXPECT_TRUE(filesBelow(target).empty());
}

TEST_F(ArchiveTest, AnUnreadableArchiveWritesNothing) {
    writeFile(archive, "this is not a zip archive at all");
    ArchiveResult result = ExtractAll(archive, target);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.empty());
    EXPECT_TRUE(filesBelow(target).empty());
    // A missing archive is a failure when extracting, while AddFiles takes it as one to be
    // created.
    EXPECT_FALSE(ExtractAll(temp.Path() / "missing.MO1", target).ok);
}

TEST_F(ArchiveTest, AFailedAddLeavesTheOldArchiveWhole) {
    WriteZip(archive, {{"MYBBS.DAT", "dat"}});
    const std::string before = *ReadWholeFile(archive);

    // The first file could be added, but one missing file fails the whole call, and the error
    // names it.
    ArchiveResult missing = AddFiles(archive, {file("MYBBS.Exp", "x"), source / "gone.msg"}, true);
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(missing.error.find("gone.msg"), std::string::npos) << missing.error;
    EXPECT_FALSE(WriteArchive(archive, {source / "gone.msg"}).ok);
    // One missing among hundreds that are read on several threads.
    const fs::path many = temp.Path() / "many";
    fs::create_directories(many);
    std::vector<fs::path> files;
    // File 150 is listed but not written. The error has to name it, whichever thread comes upon
    // it.
    for (int i = 0; i < 300; ++i) {
        files.push_back(many / (std::to_string(i) + ".msg"));
        if (i != 150) writeFile(files.back(), "text " + std::to_string(i));
    }
    const ArchiveResult manyMissing = WriteArchive(archive, files);
    EXPECT_FALSE(manyMissing.ok);
    EXPECT_NE(manyMissing.error.find("150.msg"), std::string::npos) << manyMissing.error;
    // A pipe in a file's place is refused, not waited on.
    ASSERT_EQ(::mkfifo(files[150].c_str(), 0600), 0);
    // Opening a pipe for reading waits until a writer appears, so without the refusal this call
    // would hang.
    const ArchiveResult pipe = WriteArchive(archive, files);
    EXPECT_FALSE(pipe.ok);
    EXPECT_NE(pipe.error.find("150.msg"), std::string::npos) << pipe.error;
    // Takes the inputs away, so the final listing would reveal a temporary file left beside the
    // archive.
    fs::remove_all(many);
    EXPECT_EQ(ReadWholeFile(archive), before);
    EXPECT_EQ(filesBelow(temp.Path()), (std::vector<std::string>{"MYBBS.MO1", "source/MYBBS.Exp"}));
}

TEST_F(ArchiveTest, AFullDiskLeavesTheOldArchiveWhole) {
    WriteZip(archive, {{"MYBBS.DAT", "dat"}});
    const std::string before = *ReadWholeFile(archive);
    // Random bytes stay near 4 MiB when deflated, well over the 1 MiB limit set below.
    const fs::path big = file("BIG.DAT", randomBytes(4 << 20, 2));
    // Above 4 MiB a file is deflated while it is written rather than held whole.
    const fs::path larger = file("LARGER.DAT", randomBytes(6 << 20, 3));

    // A file size limit stands in for a full disk: writes past it fail as they would there.
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ ends the process. Once it is ignored, the write returns an error that the
    // code under test can report.
    auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit is lowered, so the old value can be restored without special rights.
    small.rlim_cur = 1 << 20;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The three results are kept and checked after the limit is lifted. An ASSERT between here and
    // the restoring call could return early and leave later tests under the limit.
    ArchiveResult added = AddFiles(archive, {big}, false);
    ArchiveResult written = WriteArchive(archive, {big});
    ArchiveResult streamed = WriteArchive(archive, {file("A.MSG", "a"), larger});
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(added.ok);
    EXPECT_FALSE(added.error.empty());
    EXPECT_FALSE(written.ok);
    EXPECT_FALSE(streamed.ok);
    EXPECT_NE(streamed.error.find("Cannot write"), std::string::npos) << streamed.error;
    EXPECT_EQ(ReadWholeFile(archive), before);
    EXPECT_EQ(filesBelow(temp.Path()),
              (std::vector<std::string>{"MYBBS.MO1", "source/A.MSG", "source/BIG.DAT",
                                        "source/LARGER.DAT"}));
}

TEST_F(ArchiveTest, AFailedAddIntoAReadOnlyFolderLeavesTheOldArchive) {
    // Root may write whatever the permissions say, so the add would not fail.
    if (::geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
    const fs::path folder = temp.Path() / "readonly";
    fs::create_directories(folder);
    const fs::path packet = folder / "MYBBS.MO1";
    WriteZip(packet, {{"MYBBS.DAT", "dat"}});
    const std::string before = *ReadWholeFile(packet);
    // Without write permission no file can be created in the folder or renamed within it, while
    // the packet itself stays readable.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);

    ArchiveResult added = AddFiles(packet, {file("MYBBS.Exp", "marks")}, true);
    // Restored before the checks, since files in a folder without write permission could not be
    // removed afterwards.
    fs::permissions(folder, fs::perms::owner_all);
    EXPECT_FALSE(added.ok);
    EXPECT_FALSE(added.error.empty());
    EXPECT_EQ(ReadWholeFile(packet), before);
    EXPECT_EQ(filesBelow(folder), std::vector<std::string>{"MYBBS.MO1"});
}

}  // namespace
}  // namespace vm
