#include "store/store.h"

#include <algorithm>
#include <limits>
#include <string_view>

#include "formats/blue_wave.h"
#include "formats/codecs.h"

namespace vm {

namespace {

// Three 4-byte fields: stamp at 0, total at 4, personal at 8.
constexpr std::size_t kHistoryRecordSize = 12;
// Slots run from 0 to 70 + 999; slot 0 has no position of its own among records counted
// from 1, so it takes the first record past the largest slot.
constexpr int kMaxSlot = 70 + 999;
// 1070, so its record starts at byte 12 * 1069 = 12828.
constexpr int kSlotZeroRecord = kMaxSlot + 1;

fs::path ChildOf(const fs::path& folder, const std::string& name) {
    if (!IsPlainName(name)) return {};
    return ResolveNoCase(folder, name);
}

// Passing through unsigned keeps the two's-complement bits of a negative stamp, which DecodeSigned
// restores.
std::string EncodeSigned(std::int32_t value) {
    return WriteLong(static_cast<std::uint32_t>(value));
}

// Reads four bytes without checking the length, so callers must pass at least that many. ReadLong
// will not do here: it gives 0 once the top bit is set, as it is in a negative stamp.
std::int32_t DecodeSigned(std::string_view bytes) {
    std::uint32_t v = 0;
    // Without the cast to unsigned char, a byte from 0x80 up could sign-extend and overwrite the
    // higher bytes.
    for (std::size_t i = 0; i < 4; ++i)
        v |= std::uint32_t(static_cast<unsigned char>(bytes[i])) << (8 * i);
    return static_cast<std::int32_t>(v);
}

// Negative counts become 0 and counts above 2147483647 become that limit, so neither wraps in the
// 32-bit field.
std::int32_t ClampCount(long value) {
    return static_cast<std::int32_t>(
        std::clamp<long long>(value, 0, std::numeric_limits<std::int32_t>::max()));
}

fs::path HistoryFile(const ProgramFolder& pf, const std::string& bbsId) {
    // The id is checked before the suffix is added: an empty id would otherwise turn into the
    // plain name ".Log".
    if (!IsPlainName(bbsId)) return {};
    return pf.DataFile(bbsId + ".Log");
}

}  // namespace

ProgramFolder::ProgramFolder(fs::path root) : root_(std::move(root)) {}

// Looked up on disk at each call and not cached, so a folder created or respelled later is still
// found.
fs::path ProgramFolder::Data() const {
    return ResolveNoCase(root_, "Data");
}
fs::path ProgramFolder::Work() const {
    return ResolveNoCase(root_, "Work");
}
fs::path ProgramFolder::Out() const {
    return ResolveNoCase(root_, "Out");
}
fs::path ProgramFolder::TmpWork() const {
    return ResolveNoCase(root_, "TmpWork");
}
fs::path ProgramFolder::SettingsFile() const {
    return ResolveNoCase(root_, "Velmorinth.ini");
}

fs::path ProgramFolder::DataFile(const std::string& name) const {
    return ChildOf(Data(), name);
}
fs::path ProgramFolder::WorkFile(const std::string& name) const {
    return ChildOf(Work(), name);
}
fs::path ProgramFolder::OutFile(const std::string& name) const {
    return ChildOf(Out(), name);
}

fs::path ChooseProgramFolder(const fs::path& executableFolder, const fs::path& fallback) {
    auto ini = FindNoCase(executableFolder, "Velmorinth.ini");
    std::error_code ec;
    // A folder that happens to bear the ini's name does not count, and the error code keeps a
    // failed check from throwing.
    if (ini && fs::is_regular_file(*ini, ec)) return executableFolder;
    return fallback;
}

std::string ReadBbsFolder(const ProgramFolder& pf, const std::string& bbsId) {
    if (!IsPlainName(bbsId)) return {};
    auto bytes = ReadWholeFile(pf.DataFile(bbsId + ".dir"));
    if (!bytes) return {};
    // Without a line break the search gives npos and the whole content is the line.
    std::string line = bytes->substr(0, bytes->find_first_of("\r\n"));
    return line;
}

bool WriteBbsDescriptor(const ProgramFolder& pf, const std::string& bbsId,
                        const std::string& folder) {
    // One line holds the folder: a line break in its name would leave another folder there.
    if (!IsPlainName(bbsId) || folder.find_first_of("\r\n") != std::string::npos) return false;
    // Ended by a separator, as every descriptor is; readers join it to names as a path.
    std::string line = folder;
    // An empty folder stays empty, since a lone "/" would name the root; ReadBbsFolder then
    // returns "" for it.
    if (!line.empty() && line.back() != '/') line += '/';
    return WriteFileAtomically(pf.DataFile(bbsId + ".dir"), line + "\r\n");
}

fs::path KeptMarksFile(const ProgramFolder& pf, const std::string& packetFile) {
    if (!IsPlainName(packetFile)) return {};
    return pf.DataFile(packetFile + ".Exp");
}

bool RefreshInfCopy(const ProgramFolder& pf, const std::string& bbsId) {
    if (!IsPlainName(bbsId)) return false;
    const std::string name = bbsId + ".inf";
    auto source = FindNoCase(pf.Work(), name);
    if (!source) return false;
    const fs::path copy = pf.DataFile(name);
    std::error_code ec;
    // A BBS is QWK or Blue Wave by the packet opened last: its door facts come with a QWK
    // packet, which the reply packet is written by, and go with a Blue Wave one.
    if (auto facts = FindNoCase(pf.Work(), bbsId + ".qwi"))
        CopyFileAtomically(*facts, pf.DataFile(bbsId + ".qwi"));
    else if (auto stale = FindNoCase(pf.Data(), bbsId + ".qwi"))
        fs::remove(*stale, ec);
    auto sourceTime = fs::last_write_time(*source, ec);
    if (ec) return false;
    auto copyTime = fs::last_write_time(copy, ec);
    if (!ec && copyTime >= sourceTime) return false;
    return CopyFileAtomically(*source, copy);
}

std::optional<std::int32_t> HistoryStamp(const fs::path& packetFile) {
    auto local = ModificationLocalSeconds(packetFile);
    if (!local) return std::nullopt;
    // Two's-complement wrap, done on unsigned values so it is defined for every time.
    return static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(*local));
}

// "ABC.tu3" has slot 13 and uses record 13; "ABC.MO0" has slot 0 and uses record 1070.
int HistoryRecordNumber(const std::string& packetFileName) {
    int slot = PacketSlot(packetFileName);
    return slot == 0 ? kSlotZeroRecord : slot;
}

bool WriteHistory(const ProgramFolder& pf, const std::string& bbsId, const fs::path& packetFile,
                  long total, long personal) {
    const fs::path file = HistoryFile(pf, bbsId);
    if (file.empty()) return false;
    auto stamp = HistoryStamp(packetFile);
    if (!stamp) return false;
    // Records count from 1, so record 13 starts at byte 12 * 12 = 144.
    const std::size_t offset =
        kHistoryRecordSize *
        static_cast<std::size_t>(HistoryRecordNumber(packetFile.filename().string()) - 1);
    std::string bytes = ReadWholeFile(file).value_or(std::string());
    // Only ever grows the content: for record 13, anything shorter than 156 bytes becomes 156. The
    // zero bytes filling the gap read as records never written.
    if (bytes.size() < offset + kHistoryRecordSize) bytes.resize(offset + kHistoryRecordSize, '\0');
    const std::string record =
        EncodeSigned(*stamp) + EncodeSigned(ClampCount(total)) + EncodeSigned(ClampCount(personal));
    // The new record has exactly the length it replaces, so later records keep their positions.
    bytes.replace(offset, kHistoryRecordSize, record);
    return WriteFileAtomically(file, bytes);
}

std::optional<HistoryCounts> ReadHistory(const ProgramFolder& pf, const std::string& bbsId,
                                         const fs::path& packetFile) {
    const fs::path file = HistoryFile(pf, bbsId);
    if (file.empty()) return std::nullopt;
    auto stamp = HistoryStamp(packetFile);
    if (!stamp) return std::nullopt;
    const std::uint64_t offset =
        kHistoryRecordSize *
        static_cast<std::uint64_t>(HistoryRecordNumber(packetFile.filename().string()) - 1);
    auto record = ReadFileRange(file, offset, kHistoryRecordSize);
    // A file that ends before or inside this record holds no counts for the packet.
    if (!record || record->size() < kHistoryRecordSize) return std::nullopt;
    const std::int32_t stored = DecodeSigned(*record);
    // A record never written is all zeros; it matches no packet, not even one stamped 0.
    if (stored == 0 || stored != *stamp) return std::nullopt;
    return HistoryCounts{DecodeSigned(std::string_view(*record).substr(4)),
                         DecodeSigned(std::string_view(*record).substr(8))};
}

}  // namespace vm
