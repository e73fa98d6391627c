#include "store/qwk_work.h"

#include <algorithm>
#include <system_error>

#include "formats/qwk.h"
#include "formats/qwk_convert.h"
#include "store/files.h"

namespace vm {

namespace fs = std::filesystem;

namespace {

// The small text members: a door writes a few kilobytes; a file far larger is no such file.
constexpr std::uint64_t kMaxTextMember = 1u << 20;
// HEADERS.DAT holds a few hundred bytes a message; beyond this it is not read at all.
constexpr std::uint64_t kMinHeadersLimit = 16u << 20;

std::string Member(const fs::path& folder, std::string_view name, std::uint64_t limit) {
    const auto file = FindNoCase(folder, name);
    if (!file) return {};
    std::error_code ec;
    const auto size = fs::file_size(*file, ec);
    if (ec || size > limit) return {};
    return ReadWholeFile(*file).value_or("");
}

}  // namespace

bool HoldsQwkPacket(const fs::path& folder) {
    return ExistsNoCase(folder, "CONTROL.DAT") && ExistsNoCase(folder, "MESSAGES.DAT");
}

std::string QwkBbsIdIn(const fs::path& folder) {
    return ParseControlDat(Member(folder, "CONTROL.DAT", kMaxTextMember)).bbsId;
}

bool ReadQwkPacketInto(const fs::path& folder, const std::string& bbsId, const char* codePage) {
    if (!HoldsQwkPacket(folder) || !IsPlainName(bbsId)) return false;
    QwkPacketFiles files;
    files.control = Member(folder, "CONTROL.DAT", kMaxTextMember);
    files.messages = ReadWholeFile(*FindNoCase(folder, "MESSAGES.DAT")).value_or("");
    const std::uint64_t headersLimit =
        std::max<std::uint64_t>(kMinHeadersLimit, 8 * files.messages.size());
    files.headers = Member(folder, "HEADERS.DAT", headersLimit);
    files.doorId = Member(folder, "DOOR.ID", kMaxTextMember);
    files.toReader = Member(folder, "TOREADER.EXT", kMaxTextMember);
    const QwkImage image = ConvertQwkPacket(files, codePage);
    files = {};
    // The door's list of new files is shown as a Blue Wave packet's.
    if (const auto newFiles = FindNoCase(folder, "NEWFILES.DAT");
        newFiles && !FindNoCase(folder, "newfiles.bw"))
        CopyFileAtomically(*newFiles, folder / "newfiles.bw");
    // The index last: a folder whose index is written holds every record it points at.
    for (const auto& [ext, bytes] : {std::pair<const char*, const std::string*>{".dat", &image.dat},
                                     {".fti", &image.fti},
                                     {".inf", &image.inf},
                                     {".qwi", &image.info},
                                     {".mix", &image.mix}})
        if (!WriteFileAtomically(folder / (bbsId + ext), *bytes)) return false;
    return true;
}

}  // namespace vm
