// Inputs the fuzz targets found, kept as tests of the promise they broke.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "store/archive.h"
#include "store/files.h"
#include "support/fakes.h"
#include "support/packet_builder.h"

namespace vm {
namespace {

void writeFile(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// fuzz_archive: an entry whose data runs on past the size it declares writes more bytes than
// the progress counted for it; the progress reported must still never go back.
TEST(FuzzRegressions, ExtractionProgressNeverGoesBack) {
    testing::TempFolder temp;
    const fs::path archive = temp.Path() / "FZ.MO1";
    const fs::path target = temp.Path() / "out";
    fs::create_directories(target);
    testing::WriteZip(archive, {{"FZ.DAT", std::string(200000, 'd')}, {"FZ.INF", "inf"}});
    std::string bytes = *ReadWholeFile(archive);
    // The first entry declares 1,000 bytes, in its local header and in the central directory.
    const auto patch = [&](std::size_t at) {
        const char size[4] = {static_cast<char>(0xE8), 0x03, 0, 0};
        bytes.replace(at, 4, size, 4);
    };
    patch(bytes.find("PK\x03\x04") + 22);
    patch(bytes.find("PK\x01\x02") + 24);
    writeFile(archive, bytes);

    std::vector<int> percents;
    ExtractAll(archive, target,
               [&](int percent, const std::string&) { percents.push_back(percent); });
    ASSERT_FALSE(percents.empty());
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
}

// fuzz_archive: storing the marks into a damaged packet that still opens must not leave a
// packet that no longer opens. Either the marks are stored and everything reads again, or the
// packet is left byte for byte as it was.
TEST(FuzzRegressions, AddingToADamagedArchiveNeverLeavesOneThatDoesNotOpen) {
    testing::TempFolder temp;
    const fs::path archive = temp.Path() / "FZ.MO1";
    const fs::path marks = temp.Path() / "FZ.Exp";
    const fs::path target = temp.Path() / "check";
    fs::create_directories(target);
    writeFile(marks, "1=0123\r\n");

    std::string upl(1216, '\0');
    for (std::size_t i = 0; i < upl.size(); i += 7) upl[i] = static_cast<char>('A' + i % 26);
    testing::WriteZip(archive, {{"../escape.msg", "x"},
                                {"sub/00001.msg", "y"},
                                {"..\\win.msg", "z"},
                                {"FZ.upl", upl},
                                {"00001.msg", "hello\r\n"}});
    const std::string whole = *ReadWholeFile(archive);
    const std::size_t data = whole.find("FZ.upl") + 6;

    for (std::size_t at : {data + 2, data + 10, data + 40, std::size_t{20}, std::size_t{85}}) {
        SCOPED_TRACE(at);
        std::string damaged = whole;
        damaged[at] ^= 0x21;
        writeFile(archive, damaged);
        const ArchiveResult added = AddFiles(archive, {marks}, true);
        if (!added.ok) {
            EXPECT_EQ(ReadWholeFile(archive), damaged);
            continue;
        }
        EmptyFolder(target);
        const ArchiveResult again = ExtractAll(archive, target);
        EXPECT_TRUE(again.ok) << again.error;
        EXPECT_EQ(ReadWholeFile(target / "FZ.Exp"), "1=0123\r\n");
    }
}

}  // namespace
}  // namespace vm
