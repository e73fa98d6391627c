// The archive component on any bytes: extraction writes only plain names inside its folder and
// within the limits; adding a file to a hostile archive either works or leaves it unchanged.
#include <set>

#include "fuzz_support.h"
#include "store/archive.h"
#include "store/files.h"

using namespace vm;
using namespace vm::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto& app = FreshApp();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const fs::path sandbox = app.downloads / "sandbox";
    const fs::path target = sandbox / "target";
    fs::create_directories(target);
    const fs::path archive = app.downloads / "packet.zip";
    Put(archive, bytes);

    ArchiveLimits limits;
    limits.maxEntrySize = 1 << 20;
    limits.maxTotalSize = 4 << 20;
    limits.maxEntries = 64;
    int lastPercent = -1;
    const ArchiveResult result = ExtractAll(
        archive, target,
        [&](int percent, const std::string& name) {
            VM_FUZZ_CHECK(percent >= 0 && percent <= 100);
            VM_FUZZ_CHECK(percent >= lastPercent || percent == 100);
            VM_FUZZ_CHECK(IsPlainName(name));
            lastPercent = percent;
        },
        limits);

    // Nothing beside the target folder, and in it only the plain names reported written.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(sandbox, ec))
        VM_FUZZ_CHECK(entry.path() == target);
    const std::set<std::string> written(result.written.begin(), result.written.end());
    std::uintmax_t total = 0;
    for (const auto& entry : fs::directory_iterator(target, ec)) {
        VM_FUZZ_CHECK(entry.is_regular_file() && !entry.is_symlink());
        const std::string name = entry.path().filename().string();
        VM_FUZZ_CHECK(written.count(name) == 1);
        total += entry.file_size();
    }
    VM_FUZZ_CHECK(total <= limits.maxTotalSize);

    // What storing the marks into a packet does: the archive gains the file, or stays as it was.
    const fs::path marks = app.downloads / "FZ.Exp";
    Put(marks, "1=0123\r\n");
    const ArchiveResult added = AddFiles(archive, {marks}, true);
    const auto after = ReadWholeFile(archive);
    VM_FUZZ_CHECK(after.has_value());
    if (!added.ok) {
        VM_FUZZ_CHECK(*after == bytes);
    } else {
        EmptyTree(target);
        const ArchiveResult again = ExtractAll(archive, target, {}, limits);
        VM_FUZZ_CHECK(again.ok);
        VM_FUZZ_CHECK(ReadWholeFile(target / "FZ.Exp") == std::optional<std::string>("1=0123\r\n"));
    }
    for (const auto& name : ListFiles(app.downloads, "*.tmp")) Broken(name.c_str());
    return 0;
}
