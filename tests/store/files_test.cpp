/*
 * Checks the file helpers on real files in a fresh temporary folder per test: name lookup, DOS
 * patterns, plain names, listing and emptying, atomic writes and mapped reads. The pattern and
 * name checks need no files and run over small tables. The mapping test depends on its order: it
 * counts bytes in the whole file, releases the pages, then shortens the file under the live
 * mapping.
 */
#include "store/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "support/fakes.h"

namespace vm {
namespace {

using testing::TempFolder;

void touch(const fs::path& file) {
    std::ofstream(file, std::ios::binary) << "x";
}

TEST(FilesTest, FindsNamesWithoutRegardToCaseAndPrefersTheExactSpelling) {
    TempFolder temp;
    touch(temp.Path() / "DEMO.INF");
    EXPECT_EQ(FindNoCase(temp.Path(), "demo.inf"), temp.Path() / "DEMO.INF");
    EXPECT_EQ(FindNoCase(temp.Path(), "demo.mix"), std::nullopt);
    // Needs a file system that tells case apart; elsewhere this would reopen DEMO.INF instead of
    // adding a second file.
    touch(temp.Path() / "demo.inf");
    EXPECT_EQ(FindNoCase(temp.Path(), "demo.inf"), temp.Path() / "demo.inf");
    // Neither spelling is exact here, and the expected answer is the one that sorts first by byte
    // value.
    EXPECT_EQ(FindNoCase(temp.Path(), "Demo.Inf"), temp.Path() / "DEMO.INF");
}

TEST(FilesTest, PatternsMatchAsDosDoes) {
    const struct {
        const char* name;
        const char* pattern;
        bool matches;
    } cases[] = {
        {"MYBBS.EXP", "*.Exp", true},     {"mybbs.exp", "*.EXP", true},
        {"README", "*.*", true},          {"A.B.C", "*.*", true},
        {"MYBBS.MO1", "MYBBS.??1", true}, {"MYBBS.MO12", "MYBBS.??1", false},
        {"x.pdq", "*.upl", false},        {"", "*", true},
        {"00001.msg", "?????.msg", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchesPattern(c.name, c.pattern), c.matches) << c.name << " " << c.pattern;
}

TEST(FilesTest, PlainNamesStayInTheirFolder) {
    for (const char* name : {"DEMO.INF", "00001.msg", "a..b", ".hidden"})
        EXPECT_TRUE(IsPlainName(name)) << name;
    // Dots are refused only as a whole name or a path step, so "a..b" above passes. The backslash
    // counts as a separator although POSIX allows it in names.
    for (const char* name : {"", ".", "..", "../x", "a/b", "a\\b", "/etc"})
        EXPECT_FALSE(IsPlainName(name)) << name;
    // The explicit length keeps the zero byte; a plain literal would end at "a" and pass.
    EXPECT_FALSE(IsPlainName(std::string_view("a\0b", 3)));
}

TEST(FilesTest, EmptyingAFolderKeepsItsSubFolders) {
    TempFolder temp;
    touch(temp.Path() / "b.txt");
    touch(temp.Path() / "A.txt");
    fs::create_directories(temp.Path() / "sub");
    touch(temp.Path() / "sub" / "kept");
    EXPECT_EQ(ListFiles(temp.Path()), (std::vector<std::string>{"A.txt", "b.txt"}));
    EmptyFolder(temp.Path());
    EmptyFolder(temp.Path() / "missing");
    EXPECT_TRUE(ListFiles(temp.Path()).empty());
    EXPECT_TRUE(fs::exists(temp.Path() / "sub" / "kept"));
}

TEST(FilesTest, AtomicWritesLeaveNoTemporaryBehind) {
    TempFolder temp;
    const fs::path file = temp.Path() / "DEMO.Exp";
    ASSERT_TRUE(WriteFileAtomically(file, "first"));
    ASSERT_TRUE(WriteFileAtomically(file, "second"));
    EXPECT_EQ(ReadWholeFile(file), "second");
    EXPECT_EQ(ListFiles(temp.Path()), std::vector<std::string>{"DEMO.Exp"});
    EXPECT_FALSE(WriteFileAtomically(temp.Path() / "missing" / "x", "y"));
    // A range is clipped to the file: from offset 3 of "second" only three bytes remain of the 100
    // asked for.
    EXPECT_EQ(ReadFileRange(file, 3, 100), "ond");
    EXPECT_EQ(ReadFileRange(file, 100, 5), "");
}

TEST(FilesTest, AMappedFileReadsItsBytesAndAReadCutShortByAnotherProgramFailsInsteadOfCrashing) {
    TempFolder temp;
    const fs::path file = temp.Path() / "DEMO.DAT";
    std::string bytes(3 * 65536, 'a');
    // Marks offsets 0, 1000, up to 196,000 of 196,608 bytes, which makes the 197 counted below.
    for (std::size_t i = 0; i < bytes.size(); i += 1000) bytes[i] = 'b';
    std::ofstream(file, std::ios::binary) << bytes;

    const MappedFile mapped(file);
    ASSERT_NE(mapped.Data(), nullptr);
    ASSERT_EQ(mapped.Size(), bytes.size());
    std::size_t seen = 0;
    auto count = [&] {
        seen =
            static_cast<std::size_t>(std::count(mapped.Data(), mapped.Data() + mapped.Size(), 'b'));
    };
    EXPECT_TRUE(ReadMappedSafely(count));
    EXPECT_EQ(seen, 197u);
    // Pages given back read the file again.
    mapped.Release(0, mapped.Size());
    seen = 0;
    EXPECT_TRUE(ReadMappedSafely(count));
    EXPECT_EQ(seen, 197u);

    // Another program shortens the file: the bytes past its new end are gone.
    fs::resize_file(file, 1000);
    mapped.Release(0, mapped.Size());
    char last = 0;
    // The last byte lies in the third 64 KiB block, beyond the page that holds the new end, so
    // touching it faults. The assignment never completes and `last` keeps its 0, a value the file
    // never held.
    auto readEnd = [&] { last = mapped.Data()[mapped.Size() - 1]; };
    EXPECT_FALSE(ReadMappedSafely(readEnd));
    EXPECT_EQ(last, 0);
    // The thread reads on, guarded again, and a read within the file still succeeds.
    EXPECT_FALSE(ReadMappedSafely(readEnd));
    char first = 0;
    auto readStart = [&] { first = mapped.Data()[0]; };
    EXPECT_TRUE(ReadMappedSafely(readStart));
    EXPECT_EQ(first, 'b');

    EXPECT_EQ(MappedFile(temp.Path() / "missing").Data(), nullptr);
    std::ofstream(temp.Path() / "EMPTY.DAT", std::ios::binary).flush();
    EXPECT_EQ(MappedFile(temp.Path() / "EMPTY.DAT").Data(), nullptr);
}

}  // namespace
}  // namespace vm
