// The outbox's reply records: the upload header and records of `<id>.upl`, and the naming of
// message files `NNNNN.msg`.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace vm {

inline constexpr std::size_t kUplHeaderSize = 256;
inline constexpr std::size_t kUplRecordSize = 320;

inline constexpr unsigned kPrivateFlag = 2;
inline constexpr unsigned kNetmailFlag = 16;
// Seconds added to the local time when a reply's date is stored; readers subtract them.
inline constexpr std::int64_t kUplDateBias = 18000;

struct UplHeader {
    std::string readerNumber;   // 10
    std::string readerVersion;  // 20
    unsigned versionByte1 = 90;
    unsigned versionByte2 = 0;
    std::string readerName = "Velmorinth for Windows95 0.9 BETA";  // 80
    unsigned headerLength = 256;
    unsigned recordLength = 320;
    std::string loginName;  // 44 (43 bytes of the INF field, then NUL)
    std::string aliasName;  // 44
    std::string shortReaderName = "Velmorinth";  // 16
    unsigned compressionType = 0;
    unsigned flags = 0;
    unsigned filler = 0;
    std::string reserved;  // 33
};

struct UplRecord {
    std::string from;     // 36
    std::string to;       // 36
    std::string subject;  // 72
    unsigned destZone = 0, destNet = 0, destNode = 0, destPoint = 0;
    unsigned messageAttributes = 0;
    unsigned netmailAttributes = 0;
    std::int64_t date = 0;
    std::int64_t replyTo = 0;
    std::string fileName;  // 13
    std::string echoTag;   // 21
    unsigned areaFlags = 0;
    std::string attachedFileName;  // 13
    std::string userArea;          // 6
    unsigned networkType = 0;
    std::string netmailDestination;  // 100
};

// The header for a new `<id>.upl`: login and alias from the INF header fields (43 bytes each,
// the 44th byte NUL); pass empty strings when no packet of the BBS is unpacked.
UplHeader MakeUplHeader(std::string_view infLoginField, std::string_view infAliasField);

std::string SerializeUplHeader(const UplHeader& header);  // exactly 256 bytes
std::string SerializeUplRecord(const UplRecord& record);  // exactly 320 bytes
UplHeader ParseUplHeader(std::string_view bytes);
UplRecord ParseUplRecord(std::string_view bytes);

// Writers at the current end of an open output file.
void WriteUplHeader(std::ostream& out, const UplHeader& header);
void WriteUplRecord(std::ostream& out, const UplRecord& record);

// Every record of a `<id>.upl` image, in file order: (size - 256) / 320 of them.
std::vector<UplRecord> ReadUplRecords(std::string_view fileBytes);

// The name for a new message file given the names now in `Out` (any files; only message file
// names NNNNN.msg count): "00001.msg" for none, else the highest number plus one.
// Nothing when the next number would exceed 99999.
std::optional<std::string> NextMessageFileName(const std::vector<std::string>& namesInOut);

// True for a plain message file name of the form NNNNN.msg (five digits, any case of "msg").
bool IsMessageFileName(std::string_view name);

}  // namespace vm
