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

// A large member read or written in pieces, so that progress is told between them.
constexpr std::size_t kPiece = 8u << 20;

std::string ReadInPieces(const fs::path& file, const std::function<void(int)>& tell, int from,
                         int to) {
    std::error_code ec;
    const std::uint64_t size = fs::file_size(file, ec);
    if (ec) return {};
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(size));
    while (bytes.size() < size) {
        const auto piece = ReadFileRange(file, bytes.size(), kPiece);
        if (!piece || piece->empty()) break;
        bytes += *piece;
        tell(from + static_cast<int>((to - from) * bytes.size() / size));
    }
    return bytes;
}

// Work's records are made again from the packet whenever it is opened: no flush to the disk.
bool WriteInPieces(const fs::path& file, std::string_view bytes,
                   const std::function<void(int)>& tell, int from, int to) {
    auto temp = TempFile::Create(file.parent_path(), file.filename().string());
    if (!temp) return false;
    for (std::size_t at = 0; at < bytes.size(); at += kPiece) {
        if (!temp->Write(bytes.substr(at, kPiece))) return false;
        tell(from + static_cast<int>((to - from) *
                                     (at + kPiece < bytes.size() ? at + kPiece : bytes.size()) /
                                     bytes.size()));
    }
    return temp->Close(false) && temp->Commit(file);
}

}  // namespace

bool HoldsQwkPacket(const fs::path& folder) {
    // A door with no new mail may leave MESSAGES.DAT out: the packet is empty, not invalid.
    return ExistsNoCase(folder, "CONTROL.DAT");
}

std::string QwkBbsIdIn(const fs::path& folder) {
    return ParseControlDat(Member(folder, "CONTROL.DAT", kMaxTextMember)).bbsId;
}

bool ReadQwkPacketInto(const fs::path& folder, const std::string& bbsId, const char* codePage,
                       const std::function<void(int)>& progress) {
    const auto tell = [&](int percent) {
        if (progress) progress(percent);
    };
    if (!HoldsQwkPacket(folder) || !IsPlainName(bbsId)) return false;
    QwkPacketFiles files;
    files.control = Member(folder, "CONTROL.DAT", kMaxTextMember);
    if (const auto messages = FindNoCase(folder, "MESSAGES.DAT"))
        files.messages = ReadInPieces(*messages, tell, 0, 10);
    const std::uint64_t headersLimit =
        std::max<std::uint64_t>(kMinHeadersLimit, 8 * files.messages.size());
    files.headers = Member(folder, "HEADERS.DAT", headersLimit);
    files.doorId = Member(folder, "DOOR.ID", kMaxTextMember);
    files.toReader = Member(folder, "TOREADER.EXT", kMaxTextMember);
    // The welcome, news and goodbye screens CONTROL.DAT names, then the bulletins, where the
    // packet holds them.
    {
        const QwkControl control = ParseControlDat(files.control);
        std::vector<std::string> names = {control.welcomeFile, control.newsFile};
        for (const auto& name : ListFiles(folder, "BLT-*")) names.push_back(name);
        names.push_back(control.goodbyeFile);
        for (const std::string& name : names)
            if (files.readerFiles.size() < 5 && !name.empty() && name.size() <= 12 &&
                IsPlainName(name) && FindNoCase(folder, name))
                files.readerFiles.push_back(name);
    }
    const QwkImage image =
        ConvertQwkPacket(files, codePage, [&](int percent) { tell(10 + percent * 6 / 10); });
    files = {};
    // The door's list of new files is shown as a Blue Wave packet's.
    if (const auto newFiles = FindNoCase(folder, "NEWFILES.DAT");
        newFiles && !FindNoCase(folder, "newfiles.bw"))
        CopyFileAtomically(*newFiles, folder / "newfiles.bw");
    // The index last: a folder whose index is written holds every record it points at.
    if (!WriteInPieces(folder / (bbsId + ".dat"), image.dat, tell, 70, 95) ||
        !WriteInPieces(folder / (bbsId + ".fti"), image.fti, tell, 95, 99))
        return false;
    for (const auto& [ext, bytes] : {std::pair<const char*, const std::string*>{".inf", &image.inf},
                                     {".qwi", &image.info},
                                     {".lng", &image.longHeaders},
                                     {".mix", &image.mix}})
        if (!WriteFileAtomically(folder / (bbsId + ext), *bytes)) return false;
    tell(100);
    return true;
}

}  // namespace vm
