/*
 * Turns the configuration header and its echo tag records into fixed-width bytes and back.
 * Serializing appends each field at its set width, so the sequence of appends is itself the
 * layout; parsing reaches the same fields by offset, and the two have to change together. The
 * stream writers only send out what the serializers build. Of a whole file image, one shorter than
 * the header gives no records and a flags word of 0.
 */
#include "formats/pdq.h"

#include "formats/codecs.h"

namespace vm {

namespace {

// The widths of the fields in front add up to this: 210 + 210 + 234 + 21 + 1 = 676.
constexpr std::size_t kPdqFlagsOffset = 676;

std::string Field(std::string_view bytes, std::size_t offset, std::size_t width) {
    // substr throws when the offset lies past the end, so that case is caught first and becomes an
    // empty part, which PadField then fills.
    std::string_view part =
        offset < bytes.size() ? bytes.substr(offset, width) : std::string_view{};
    return PadField(part, width);
}

void Put(std::ostream& out, const std::string& bytes) {
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

unsigned PdqFlags(std::optional<unsigned> infUserFlags) {
    // Setting the flag rather than adding 4: a header that already has that bit (reserved in
    // the INF flags) must not carry into the graphics bit above it.
    return (infUserFlags.value_or(0) | kPdqAreaChanges) & 0xFFFFu;
}

std::string SerializePdqHeader(const PdqHeader& header) {
    std::string out;
    out.reserve(kPdqHeaderSize);
    out += PadField(header.keywords, 210);
    out += PadField(header.filters, 210);
    out += PadField(header.macros, 234);
    out += PadField(header.password, 21);
    out += static_cast<char>(header.passwordType & 0xFFu);
    out += WriteWord(header.flags);
    return out;
}

std::string SerializePdqHeader(unsigned flags) {
    PdqHeader header;
    header.flags = flags;
    return SerializePdqHeader(header);
}

std::string SerializePdqRecord(std::string_view echoTag) {
    return PadField(echoTag, kPdqRecordSize);
}

PdqHeader ParsePdqHeader(std::string_view bytes) {
    PdqHeader h;
    h.keywords = Field(bytes, 0, 210);
    h.filters = Field(bytes, 210, 210);
    h.macros = Field(bytes, 420, 234);
    h.password = Field(bytes, 654, 21);
    h.passwordType = static_cast<unsigned char>(Field(bytes, 675, 1)[0]);
    h.flags = ReadWord(Field(bytes, kPdqFlagsOffset, 2));
    return h;
}

PdqRecord ParsePdqRecord(std::string_view bytes) {
    return {Field(bytes, 0, kPdqRecordSize)};
}

void WritePdqHeader(std::ostream& out, const PdqHeader& header) {
    Put(out, SerializePdqHeader(header));
}

void WritePdqRecord(std::ostream& out, std::string_view echoTag) {
    Put(out, SerializePdqRecord(echoTag));
}

std::string SerializePdqFile(unsigned flags, const std::vector<std::string>& echoTags) {
    std::string out = SerializePdqHeader(flags);
    for (const std::string& tag : echoTags) out += SerializePdqRecord(tag);
    return out;
}

std::vector<std::string> ReadPdqRecords(std::string_view fileBytes) {
    std::vector<std::string> records;
    if (fileBytes.size() < kPdqHeaderSize) return records;
    std::string_view body = fileBytes.substr(kPdqHeaderSize);
    // Only whole records pass the test: a body of 50 bytes gives those at 0 and 21, and its last 8
    // bytes are left out.
    for (std::size_t at = 0; at + kPdqRecordSize <= body.size(); at += kPdqRecordSize) {
        records.emplace_back(body.substr(at, kPdqRecordSize));
    }
    return records;
}

unsigned ReadPdqFlags(std::string_view fileBytes) {
    if (fileBytes.size() < kPdqHeaderSize) return 0;
    return ReadWord(fileBytes.substr(kPdqFlagsOffset, 2));
}

}  // namespace vm
