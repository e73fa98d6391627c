/*
 * Turns the outbox's upload header and reply records into fixed-width byte images and back, and
 * picks and checks the names of message files beside them. Serializers and parsers walk the same
 * fields in the same order, so each pair must change together. The stream writers and readers wrap
 * them, while two rewriters patch bytes of an existing image at fixed offsets so that whatever
 * they do not mean to change survives. The naming functions work on plain names, and only the
 * folder variant touches the disk.
 */
#include "formats/reply_records.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <system_error>

#include "formats/blue_wave.h"
#include "formats/codecs.h"

namespace vm {

namespace {

// Keeps the low eight bits only, so 300 goes out as 44.
std::string Byte(unsigned value) {
    return std::string(1, static_cast<char>(value & 0xFFu));
}

// Reads consecutive fields of a record image from its start; bytes past the image's end read as
// NUL, so a short image parses as if zero-filled.
class FieldReader {
  public:
    explicit FieldReader(std::string_view bytes) : bytes_(bytes) {}

    // The position moves on by the full width even when the image has run out, which keeps later
    // fields at their proper offsets. The bounds test comes first because substr throws when its
    // start lies past the end.
    std::string Text(std::size_t width) {
        std::string_view part =
            pos_ < bytes_.size() ? bytes_.substr(pos_, width) : std::string_view{};
        pos_ += width;
        return PadField(part, width);
    }
    // The cast through unsigned char keeps a byte such as 0xFF at 255 where a signed char would
    // give a negative number.
    unsigned Byte() { return static_cast<unsigned char>(Text(1)[0]); }
    unsigned Word() { return ReadWord(Text(2)); }
    std::int32_t Long() { return ReadLong(Text(4)); }

  private:
    // A view, not a copy: the image must outlive the reader.
    std::string_view bytes_;
    std::size_t pos_ = 0;
};

}  // namespace

// Padding to 43 first cuts a longer field there, so the second padding always supplies the 44th
// byte as a terminator, even for a name that fills its whole field.
UplHeader MakeUplHeader(std::string_view infLoginField, std::string_view infAliasField) {
    UplHeader h;
    h.loginName = PadField(PadField(infLoginField, 43), 44);
    h.aliasName = PadField(PadField(infAliasField, 43), 44);
    return h;
}

// An unopened file and an incomplete header both leave `inf` empty and so end in the same blank
// names; the caller cannot tell them apart from the result.
UplHeader MakeUplHeaderFromInf(const std::filesystem::path& infFile) {
    std::ifstream in(infFile, std::ios::binary);
    std::optional<InfHeader> inf;
    if (in) inf = ReadInfHeader(in);
    if (!inf) return MakeUplHeader({}, {});
    return MakeUplHeader(inf->loginName, inf->aliasName);
}

// The widths add up to 256: the version bytes land at offset 30 and the reader name at 32, where
// UplWithUtcDates patches them. The two length words are written as the struct holds them, and the
// readers here go by the constants instead.
std::string SerializeUplHeader(const UplHeader& h) {
    std::string out;
    out.reserve(kUplHeaderSize);
    out += PadField(h.readerNumber, 10);
    out += PadField(h.readerVersion, 20);
    out += Byte(h.versionByte1);
    out += Byte(h.versionByte2);
    out += PadField(h.readerName, 80);
    out += WriteWord(h.headerLength);
    out += WriteWord(h.recordLength);
    out += PadField(h.loginName, 44);
    out += PadField(h.aliasName, 44);
    out += PadField(h.shortReaderName, 16);
    out += Byte(h.compressionType);
    out += Byte(h.flags);
    out += Byte(h.filler);
    out += PadField(h.reserved, 33);
    return out;
}

// Field order and widths fix the offsets that other functions rely on: attributes at 152, date at
// 156, echo tag at 177, attached file at 200. A changed width has to be carried into
// ParseUplRecord, ApplyEditedHeader and UplWithUtcDates.
std::string SerializeUplRecord(const UplRecord& r) {
    std::string out;
    out.reserve(kUplRecordSize);
    out += PadField(r.from, 36);
    out += PadField(r.to, 36);
    out += PadField(r.subject, 72);
    out += WriteWord(r.destZone);
    out += WriteWord(r.destNet);
    out += WriteWord(r.destNode);
    out += WriteWord(r.destPoint);
    out += WriteWord(r.messageAttributes);
    out += WriteWord(r.netmailAttributes);
    out += WriteLong(r.date);
    out += WriteLong(r.replyTo);
    out += PadField(r.fileName, 13);
    out += PadField(r.echoTag, 21);
    out += WriteWord(r.areaFlags);
    out += PadField(r.attachedFileName, 13);
    out += PadField(r.userArea, 6);
    out += Byte(r.networkType);
    out += PadField(r.netmailDestination, 100);
    return out;
}

// Each call advances the shared reader, so the order of these statements is the file layout. No
// value is checked, the stored lengths included.
UplHeader ParseUplHeader(std::string_view bytes) {
    FieldReader f(bytes);
    UplHeader h;
    h.readerNumber = f.Text(10);
    h.readerVersion = f.Text(20);
    h.versionByte1 = f.Byte();
    h.versionByte2 = f.Byte();
    h.readerName = f.Text(80);
    h.headerLength = f.Word();
    h.recordLength = f.Word();
    h.loginName = f.Text(44);
    h.aliasName = f.Text(44);
    h.shortReaderName = f.Text(16);
    h.compressionType = f.Byte();
    h.flags = f.Byte();
    h.filler = f.Byte();
    h.reserved = f.Text(33);
    return h;
}

// Mirrors SerializeUplRecord field by field; bytes after the 320th are ignored.
UplRecord ParseUplRecord(std::string_view bytes) {
    FieldReader f(bytes);
    UplRecord r;
    r.from = f.Text(36);
    r.to = f.Text(36);
    r.subject = f.Text(72);
    r.destZone = f.Word();
    r.destNet = f.Word();
    r.destNode = f.Word();
    r.destPoint = f.Word();
    r.messageAttributes = f.Word();
    r.netmailAttributes = f.Word();
    r.date = f.Long();
    r.replyTo = f.Long();
    r.fileName = f.Text(13);
    r.echoTag = f.Text(21);
    r.areaFlags = f.Word();
    r.attachedFileName = f.Text(13);
    r.userArea = f.Text(6);
    r.networkType = f.Byte();
    r.netmailDestination = f.Text(100);
    return r;
}

// A failed write shows only in the stream's state, which is left to the caller to test.
void WriteUplHeader(std::ostream& out, const UplHeader& header) {
    std::string bytes = SerializeUplHeader(header);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void WriteUplRecord(std::ostream& out, const UplRecord& record) {
    std::string bytes = SerializeUplRecord(record);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

namespace {

// A whole structure at the stream's position, or nothing when the stream holds fewer bytes.
std::optional<std::string> ReadExactly(std::istream& in, std::size_t size) {
    std::string bytes(size, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    // The count is compared because a read that hits the end still delivers the bytes it got; a
    // partial structure is thus dropped, and the stream is left in a failed state.
    if (static_cast<std::size_t>(in.gcount()) != size) return std::nullopt;
    return bytes;
}

}  // namespace

std::optional<UplHeader> ReadUplHeader(std::istream& in) {
    auto bytes = ReadExactly(in, kUplHeaderSize);
    if (!bytes) return std::nullopt;
    return ParseUplHeader(*bytes);
}

std::optional<UplRecord> ReadUplRecord(std::istream& in) {
    auto bytes = ReadExactly(in, kUplRecordSize);
    if (!bytes) return std::nullopt;
    return ParseUplRecord(*bytes);
}

// The early return keeps the unsigned subtraction from wrapping around. An incomplete last record
// is not counted: 996 bytes give (996 - 256) / 320 = 2, with 100 bytes left over.
std::size_t UplRecordCount(std::uint64_t fileLength) {
    if (fileLength < kUplHeaderSize) return 0;
    return static_cast<std::size_t>((fileLength - kUplHeaderSize) / kUplRecordSize);
}

std::vector<UplRecord> ReadUplRecords(std::string_view fileBytes) {
    std::vector<UplRecord> records;
    std::size_t count = UplRecordCount(fileBytes.size());
    records.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        records.push_back(
            ParseUplRecord(fileBytes.substr(kUplHeaderSize + i * kUplRecordSize, kUplRecordSize)));
    }
    return records;
}

namespace {

constexpr std::size_t kMinDigits = 5;
constexpr std::size_t kMaxDigits = 8;

}  // namespace

// The length test bounds names to 9 to 12 characters, which also makes the subtraction below it
// valid. With at most eight digits, the number fits even a 32-bit long.
bool IsMessageFileName(std::string_view name) {
    constexpr std::string_view kExtension = ".msg";
    if (name.size() < kMinDigits + kExtension.size() ||
        name.size() > kMaxDigits + kExtension.size()) {
        return false;
    }
    std::size_t digits = name.size() - kExtension.size();
    for (std::size_t i = 0; i < digits; ++i) {
        if (name[i] < '0' || name[i] > '9') return false;
    }
    std::string ext(name.substr(digits));
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == kExtension;
}

std::optional<std::string> NextMessageFileName(const std::vector<std::string>& namesInOut) {
    // Only names this program gives count, and the highest number rules rather than the last
    // name in name order: a foreign "notes.msg" or a stray "T00003.msg" would sort last and
    // restart the numbering at 00001.msg, and after 99999.msg the name 100000.msg sorts first;
    // either way the next message would overwrite one that is still waiting.
    long highest = 0;
    for (const std::string& name : namesInOut) {
        if (IsMessageFileName(name)) highest = std::max(highest, LeadingNumber(name));
    }
    long next = highest + 1;
    // Reached when 99999999.msg exists; a ninth digit would make a name that IsMessageFileName no
    // longer counts.
    if (next > 99999999L) return std::nullopt;
    std::string digits = std::to_string(next);
    if (digits.size() < kMinDigits) digits.insert(0, kMinDigits - digits.size(), '0');
    return digits + ".msg";
}

// Starts from the edited record's image and copies the kept ranges back over it from the old one.
// Each replacement has the length of what it replaces, so the offsets stay valid throughout.
std::string ApplyEditedHeader(std::string_view recordBytes, const UplRecord& edited) {
    constexpr std::size_t kAttributes = 152;
    constexpr std::size_t kKeptFrom = 154;  // netmail attributes, date, reply-to, file name
    constexpr std::size_t kKeptTo = 177;
    constexpr std::size_t kKeptTail = 200;  // attached file, user area, network, net_dest
    std::string out = SerializeUplRecord(edited);
    // Too short to hold the ranges to keep, so the edited record stands alone.
    if (recordBytes.size() < kUplRecordSize) return out;
    out.replace(kKeptFrom, kKeptTo - kKeptFrom, recordBytes.substr(kKeptFrom, kKeptTo - kKeptFrom));
    out.replace(kKeptTail, kUplRecordSize - kKeptTail, recordBytes.substr(kKeptTail));
    // The area's flags go with the area: while the message stays in its area, the flags its
    // writer gave it (another reader may leave them 0) are not ours to replace.
    auto lowered = [](std::string_view text) {
        std::string l(FieldText(text));
        std::transform(l.begin(), l.end(), l.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return l;
    };
    // Tags are compared without regard to case. On a match both the tag and its flags, bytes 177
    // to 199, return as they were, so the old spelling of the tag stays too.
    if (lowered(recordBytes.substr(kKeptTo, 21)) == lowered(out.substr(kKeptTo, 21)))
        out.replace(kKeptTo, kKeptTail - kKeptTo, recordBytes.substr(kKeptTo, kKeptTail - kKeptTo));
    constexpr unsigned kEdited = kPrivateFlag | kNetmailFlag;
    const unsigned old = ReadWord(recordBytes.substr(kAttributes, 2));
    // Only the private and netmail bits come from the edit. With old 34 (reply and private) and an
    // edit setting netmail alone, 34 & ~18 leaves 32, and adding 16 gives 48.
    out.replace(kAttributes, 2, WriteWord((old & ~kEdited) | (edited.messageAttributes & kEdited)));
    return out;
}

// The reader name decides whether the dates need converting, and the result carries the new name,
// so a second pass over it finds nothing to do and cannot shift the dates twice.
std::optional<std::string> UplWithUtcDates(
    std::string_view fileBytes, const std::function<long long(long long)>& utcFromLocal) {
    constexpr std::size_t kVersionAt = 30, kNameAt = 32, kNameWidth = 80, kDateAt = 156;
    if (fileBytes.size() < kUplHeaderSize ||
        FieldText(fileBytes.substr(kNameAt, kNameWidth)) != kOlderUplReaderName)
        return std::nullopt;
    std::string out(fileBytes);
    out[kVersionAt] = static_cast<char>(kProgramVersionMajor);
    out[kVersionAt + 1] = static_cast<char>(kProgramVersionMinor);
    out.replace(kNameAt, kNameWidth, PadField(kUplReaderName, kNameWidth));
    for (std::size_t i = 0; i < UplRecordCount(out.size()); ++i) {
        const std::size_t at = kUplHeaderSize + i * kUplRecordSize + kDateAt;
        // Taken as unsigned so that a field above 0x7FFFFFFF does not turn negative. A stored
        // 21600 less the bias of 18000 hands local time 3600 to `utcFromLocal`.
        const auto old = static_cast<std::uint32_t>(ReadLong(std::string_view(out).substr(at, 4)));
        out.replace(at, 4,
                    WriteLong(utcFromLocal(static_cast<long long>(old) - kOlderUplDateBias)));
    }
    return out;
}

bool IsWaitingMessageFileName(std::string_view name) {
    // The explicit length 3 brings the NUL into the searched set; a plain literal would end before
    // it.
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) {
        return false;
    }
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (std::string_view own : {".upl", ".pdq", ".olc", ".tmp"})
        if (lower.size() >= own.size() &&
            lower.compare(lower.size() - own.size(), own.size(), own) == 0)
            return false;
    // The marker constants contain capitals, so they are lowered as well before the comparison.
    for (std::string_view own : {kReplyPacketLoadMarker, kOutboxClearMarker}) {
        std::string marker(own);
        std::transform(marker.begin(), marker.end(), marker.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (lower == marker) return false;
    }
    return true;
}

// Directory order does not matter, since the highest number decides. Subfolders are passed over,
// even one named like a message.
std::optional<std::string> NextMessageFileNameIn(const std::filesystem::path& outFolder) {
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(outFolder, error), end; !error && it != end;
         it.increment(error)) {
        if (it->is_regular_file(error)) names.push_back(it->path().filename().string());
    }
    return NextMessageFileName(names);
}

}  // namespace vm
