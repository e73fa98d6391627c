/*
 * Decodes the fixed-layout INF, MIX and FTI records of a message packet, and works out a packet's
 * slot and a BBS's display name. The parsers cut a record's bytes at fixed offsets through Field,
 * Word and Long. The stream readers fetch exactly one record, hand it to its parser and return
 * nothing when a whole record is not there, so calling them in a loop walks the file. An INF
 * stream has to be read in order, the header before the area records.
 */
#include "formats/blue_wave.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "formats/codecs.h"

namespace vm {

namespace {

// The field at [offset, offset + width) of a record image; bytes past the image's end are NUL,
// so a caller can hand over a short read without bounds checks at every field.
std::string Field(std::string_view bytes, std::size_t offset, std::size_t width) {
    // substr throws when the offset lies past the end, so that case is turned into an empty view
    // first.
    std::string_view part =
        offset < bytes.size() ? bytes.substr(offset, width) : std::string_view{};
    return PadField(part, width);
}

// Going through Field means ReadWord gets two bytes even where the record image stops short.
unsigned Word(std::string_view bytes, std::size_t offset) {
    return ReadWord(Field(bytes, offset, 2));
}

std::int32_t Long(std::string_view bytes, std::size_t offset) {
    return ReadLong(Field(bytes, offset, 4));
}

// A whole record at the stream's position, or nothing when the stream holds fewer bytes.
std::optional<std::string> ReadRecordBytes(std::istream& in, std::size_t size) {
    std::string bytes(size, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    // A partial record at the end counts as no record. The short read also leaves the stream in a
    // failed state, so a caller that wants to seek and read on must clear it first.
    if (static_cast<std::size_t>(in.gcount()) != size) return std::nullopt;
    return bytes;
}

// The parser is a template argument, so one body serves the record types. The size passed in has
// to be that of the layout the parser expects.
template <typename Record, Record (*parse)(std::string_view)>
std::optional<Record> ReadRecord(std::istream& in, std::size_t size) {
    auto bytes = ReadRecordBytes(in, size);
    if (!bytes) return std::nullopt;
    return parse(*bytes);
}

}  // namespace

InfHeader ParseInfHeader(std::string_view bytes) {
    InfHeader h;
    h.loginName = Field(bytes, 76, 43);
    h.aliasName = Field(bytes, 119, 43);
    h.zone = Word(bytes, 184);
    h.net = Word(bytes, 186);
    h.node = Word(bytes, 188);
    h.point = Word(bytes, 190);
    h.sysopName = Field(bytes, 192, 41);
    h.bbsName = Field(bytes, 235, 65);
    h.userFlags = Word(bytes, 307);
    // Five names of 13 bytes start at offset 1, so the third begins at 27. Empty places are
    // skipped, which means an index in readerFiles need not be the place in the record.
    for (std::size_t i = 0; i < 5; ++i) {
        std::string name = FieldText(Field(bytes, 1 + 13 * i, 13));
        if (!name.empty()) h.readerFiles.push_back(std::move(name));
    }
    return h;
}

InfAreaRecord ParseInfAreaRecord(std::string_view bytes) {
    InfAreaRecord r;
    r.areaNumber = Field(bytes, 0, 6);
    r.echoTag = Field(bytes, 6, 21);
    r.title = Field(bytes, 27, 50);
    r.flags = Word(bytes, 77);
    // A field of width 1 makes the index valid even for a short record, and the cast keeps a byte
    // such as 200 from turning negative where char is signed.
    r.networkType = static_cast<unsigned char>(Field(bytes, 79, 1)[0]);
    return r;
}

// Leaves areaNumber unset, which spares building that string where the counts and the offset are
// enough. ParseMixRecord adds it.
MixRecord ParseMixRecordNumbers(std::string_view bytes) {
    MixRecord r;
    r.total = Word(bytes, kMixAreaNumberWidth);
    r.personal = Word(bytes, 8);
    r.ftiOffset = Long(bytes, 10);
    return r;
}

MixRecord ParseMixRecord(std::string_view bytes) {
    MixRecord r = ParseMixRecordNumbers(bytes);
    r.areaNumber = Field(bytes, 0, kMixAreaNumberWidth);
    return r;
}

// Ties the searched ranges, whose entries start with an offset and, as the subject shows, hold the
// end second, to the layout parsed below. Moving a field in one place alone stops the build.
static_assert(kFtiSearchedFields[0][0] == fti::kFrom && kFtiSearchedFields[1][0] == fti::kTo &&
              kFtiSearchedFields[2][0] == fti::kSubject &&
              kFtiSearchedFields[2][1] == fti::kSubject + fti::kSubjectWidth);

FtiRecord ParseFtiRecord(std::string_view bytes) {
    FtiRecord r;
    r.from = Field(bytes, fti::kFrom, fti::kNameWidth);
    r.to = Field(bytes, fti::kTo, fti::kNameWidth);
    r.subject = Field(bytes, fti::kSubject, fti::kSubjectWidth);
    r.date = Field(bytes, fti::kDate, fti::kDateWidth);
    r.number = Word(bytes, fti::kNumber);
    r.replyTo = Word(bytes, fti::kReplyTo);
    r.nextReply = Word(bytes, fti::kNextReply);
    r.textOffset = Long(bytes, fti::kTextOffset);
    r.textLength = Long(bytes, fti::kTextLength);
    r.flags = Word(bytes, fti::kFlags);
    r.zone = Word(bytes, fti::kZone);
    r.net = Word(bytes, fti::kNet);
    r.node = Word(bytes, fti::kNode);
    return r;
}

// Needs a full record: unlike ParseFtiRecord it does not pad, and substr throws if a field starts
// past the end. The text slices are cut at the first NUL and point into the caller's bytes. The
// reply numbers are not read here.
FtiView ViewFtiRecord(std::string_view record) {
    const auto text = [&](std::size_t offset, std::size_t width) {
        const std::string_view field = record.substr(offset, width);
        return field.substr(0, field.find('\0'));
    };
    FtiView v;
    v.from = text(fti::kFrom, fti::kNameWidth);
    v.to = text(fti::kTo, fti::kNameWidth);
    v.subject = text(fti::kSubject, fti::kSubjectWidth);
    v.date = text(fti::kDate, fti::kDateWidth);
    v.number = ReadWord(record.substr(fti::kNumber, 2));
    v.flags = ReadWord(record.substr(fti::kFlags, 2));
    v.textOffset = ReadLong(record.substr(fti::kTextOffset, 4));
    v.textLength = ReadLong(record.substr(fti::kTextLength, 4));
    v.zone = ReadWord(record.substr(fti::kZone, 2));
    v.net = ReadWord(record.substr(fti::kNet, 2));
    v.node = ReadWord(record.substr(fti::kNode, 2));
    return v;
}

std::string FtiFlagsText(unsigned flags) {
    // The table's order is the order of the output: 0x0101 gives "Private, Local". Bits without an
    // entry add nothing, and no known bit gives an empty string.
    static constexpr std::pair<unsigned, const char*> kNames[] = {{0x0001, "Private"},
                                                                  {0x0002, "Crash"},
                                                                  {0x0004, "Received"},
                                                                  {0x0008, "Sent"},
                                                                  {0x0010, "File attached"},
                                                                  {0x0020, "In transit"},
                                                                  {0x0080, "Kill/Sent"},
                                                                  {0x0100, "Local"},
                                                                  {0x0200, "Hold"},
                                                                  {0x0800, "File request"},
                                                                  {0x1000, "Receipt requested"}};
    std::string text;
    for (const auto& [bit, name] : kNames)
        if (flags & bit) {
            if (!text.empty()) text += ", ";
            text += name;
        }
    return text;
}

// A record may claim more personal messages than messages: 12 of 10 becomes 10. Subtracting the
// result from the total therefore cannot wrap below zero.
unsigned ClampedPersonal(const MixRecord& record) {
    return std::min(record.personal, record.total);
}

std::size_t InfAreaRecordCount(std::uint64_t infFileLength) {
    // Without this test the unsigned subtraction below would wrap to a huge count for a file
    // shorter than its header. The division then drops an incomplete record at the end.
    if (infFileLength < kInfHeaderSize) return 0;
    return static_cast<std::size_t>((infFileLength - kInfHeaderSize) / kInfAreaRecordSize);
}

std::vector<InfAreaRecord> ReadInfAreaRecords(std::string_view infFileBytes) {
    std::vector<InfAreaRecord> records;
    std::size_t count = InfAreaRecordCount(infFileBytes.size());
    records.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        records.push_back(ParseInfAreaRecord(
            infFileBytes.substr(kInfHeaderSize + i * kInfAreaRecordSize, kInfAreaRecordSize)));
    }
    return records;
}

std::optional<InfHeader> ReadInfHeader(std::istream& in) {
    return ReadRecord<InfHeader, ParseInfHeader>(in, kInfHeaderSize);
}

// The stream must stand at the start of the file, since the header is read just to get past it.
std::string InfAreaTitle(std::istream& inf, long areaNumber) {
    if (!ReadInfHeader(inf)) return {};
    std::string title;
    while (auto record = ReadInfAreaRecord(inf)) {
        // Set before the comparison, so the title of the last record read is returned when no
        // number matches. The result is empty if the header is short or no record follows.
        title = record->title;
        if (AreaNumberValue(record->areaNumber) == areaNumber) break;
    }
    return title;
}

std::optional<InfAreaRecord> ReadInfAreaRecord(std::istream& in) {
    return ReadRecord<InfAreaRecord, ParseInfAreaRecord>(in, kInfAreaRecordSize);
}

std::optional<MixRecord> ReadMixRecord(std::istream& in) {
    return ReadRecord<MixRecord, ParseMixRecord>(in, kMixRecordSize);
}

std::optional<FtiRecord> ReadFtiRecord(std::istream& in) {
    return ReadRecord<FtiRecord, ParseFtiRecord>(in, kFtiRecordSize);
}

// Maps a weekday extension to ten slots per day: a name ending in "MO3" gives 3, "WE0" gives 20
// and "SU9" gives 69. Case does not matter. Names without a day get 70 plus the number
// LeadingNumber returns.
int PacketSlot(std::string_view packetFileName) {
    std::string_view ext = packetFileName.size() > 3
                               ? packetFileName.substr(packetFileName.size() - 3)
                               : packetFileName;
    std::string day(ext.substr(0, 2));
    std::transform(day.begin(), day.end(), day.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    static constexpr std::string_view kDays[] = {"MO", "TU", "WE", "TH", "FR", "SA", "SU"};
    for (int i = 0; i < 7; ++i) {
        if (day == kDays[i]) {
            // A name of two characters has no third one to look at, and a third character that is
            // no digit counts as 0, so "TUX" gives 10.
            char digit = ext.size() > 2 ? ext[2] : '\0';
            return 10 * i + (digit >= '0' && digit <= '9' ? digit - '0' : 0);
        }
    }
    return 70 + static_cast<int>(LeadingNumber(ext));
}

std::string BbsDisplayName(std::string_view bbsNameField) {
    // The earlier of the two ends wins: a run of blanks after the NUL lies in the field's
    // unused space, which is no part of the name.
    std::size_t end = std::min(bbsNameField.find("   "), bbsNameField.find('\0'));
    // If neither end is found, both searches return npos and the whole field is the name. One or
    // two blanks do not end it: "My BBS   x" gives "My BBS", while "My  BBS" stays whole.
    return std::string(bbsNameField.substr(0, end));
}

}  // namespace vm
