/*
 * Checks the file helpers over real folders: lookup by name in any case, DOS patterns, the test
 * for plain names, listing, emptying and atomic writing. A test that needs files makes its own
 * temporary folder, so the tests share no state and run in any order. The pattern and plain name
 * checks are given strings alone.
 */
#include "store/files.h"

#include <gtest/gtest.h>

#include <fstream>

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
    touch(temp.Path() / "demo.inf");
    // Both spellings now exist side by side, which needs a file system that tells case apart.
    EXPECT_EQ(FindNoCase(temp.Path(), "demo.inf"), temp.Path() / "demo.inf");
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
    for (const char* name : {"", ".", "..", "../x", "a/b", "a\\b", "/etc"})
        EXPECT_FALSE(IsPlainName(name)) << name;
    // The length is given because a plain literal would end at the zero byte and test only "a".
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
    // A missing folder must be passed over without an exception.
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
    // Offset 3 of "second" leaves three bytes, so the 100 asked for are cut to "ond".
    EXPECT_EQ(ReadFileRange(file, 3, 100), "ond");
    EXPECT_EQ(ReadFileRange(file, 100, 5), "");
}

}  // namespace
}  // namespace vm
