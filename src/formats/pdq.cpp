#include "formats/pdq.h"

#include "formats/codecs.h"

namespace vm {

namespace {

constexpr std::size_t kPdqFlagsOffset = 676;

}  // namespace

unsigned PdqFlags(std::optional<unsigned> infUserFlags) {
    return infUserFlags.value_or(0) + 4;
}

std::string SerializePdqHeader(unsigned flags) {
    std::string header(kPdqFlagsOffset, '\0');
    header += WriteWord(flags);
    return header;
}

std::string SerializePdqRecord(std::string_view echoTag) {
    return PadField(echoTag, kPdqRecordSize);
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
