// The outbox's reply records: the upload header and records of `<id>.upl`, and the naming of
// message files `NNNNN.msg`.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "formats/program_version.h"

namespace vm {

inline constexpr std::size_t kUplHeaderSize = 256;
inline constexpr std::size_t kUplRecordSize = 320;

inline constexpr unsigned kPrivateFlag = 2;
inline constexpr unsigned kNetmailFlag = 16;
// The Blue Wave kit's UPL_IS_REPLY: the record answers the message its reply-to number names.
inline constexpr unsigned kIsReplyFlag = 32;
// A reply's date field holds seconds since 1970 UTC, as doors and other readers take it.
// Record files of an older Velmorinth (`kOlderUplReaderName`) held the local time plus this.
inline constexpr std::int64_t kOlderUplDateBias = 18000;

struct UplHeader {
    std::string readerNumber;   // 10
    std::string readerVersion;  // 20
    unsigned versionByte1 = kProgramVersionMajor;
    unsigned versionByte2 = kProgramVersionMinor;
    std::string readerName = kUplReaderName;  // 80
    unsigned headerLength = 256;
    unsigned recordLength = 320;
    std::string loginName;                       // 44 (43 bytes of the INF field, then NUL)
    std::string aliasName;                       // 44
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
// The same from the INF file of the unpacked packet (`Work/<id>.inf`): zero login and alias
// when it cannot be opened or holds no whole header.
UplHeader MakeUplHeaderFromInf(const std::filesystem::path& infFile);

std::string SerializeUplHeader(const UplHeader& header);  // exactly 256 bytes
std::string SerializeUplRecord(const UplRecord& record);  // exactly 320 bytes
UplHeader ParseUplHeader(std::string_view bytes);
UplRecord ParseUplRecord(std::string_view bytes);

// A waiting message's record after "Edit Header": from, to, subject, destination, echo tag,
// area flags and the private and netmail bits from `edited`; every other byte of the record as
// it was (its other attribute bits such as is-reply, date, reply-to number, file names, user
// area, network type and netmail destination text), whichever reader wrote it.
std::string ApplyEditedHeader(std::string_view recordBytes, const UplRecord& edited);

// A record file an older Velmorinth wrote (its header names `kOlderUplReaderName`), with every
// record's date made seconds since 1970 UTC by `utcFromLocal` (given the local time the old
// field meant) and the header naming this reader; every other byte as it was. Nothing for a
// file of this or another reader.
std::optional<std::string> UplWithUtcDates(std::string_view fileBytes,
                                           const std::function<long long(long long)>& utcFromLocal);

// Writers at the current end of an open output file.
void WriteUplHeader(std::ostream& out, const UplHeader& header);
void WriteUplRecord(std::ostream& out, const UplRecord& record);

// Readers at the stream's position; nothing when fewer bytes than the structure remain.
std::optional<UplHeader> ReadUplHeader(std::istream& in);
std::optional<UplRecord> ReadUplRecord(std::istream& in);

// The number of whole records in a `<id>.upl` of this length: (length - 256) / 320.
std::size_t UplRecordCount(std::uint64_t fileLength);
// Every record of a `<id>.upl` image, in file order.
std::vector<UplRecord> ReadUplRecords(std::string_view fileBytes);

// The name for a new message file given the names now in `Out` (any files; only message file
// names count): "00001.msg" for none, else the highest number plus one, written with at least
// five digits. Nothing past 99999999.msg, the longest name a DOS door takes.
std::optional<std::string> NextMessageFileName(const std::vector<std::string>& namesInOut);
// The same over the files now in the folder `Out`.
std::optional<std::string> NextMessageFileNameIn(const std::filesystem::path& outFolder);

// True for a message file name the program gives: five to eight digits and ".msg" (any case).
bool IsMessageFileName(std::string_view name);

// Written into `Out` while a reply packet is being unpacked there; never a message file.
inline constexpr std::string_view kReplyPacketLoadMarker = "ReplyPacket.loading";
// Written into `Out` before an outbox already safe in its reply packet is emptied, removed
// last: found later, it tells that what is left is a remnant, not the outbox.
inline constexpr std::string_view kOutboxClearMarker = "Outbox.clearing";

// True for a name a waiting message's record may give its text: ours, or what another reader
// chose (`STDBB001.TXT`), as long as it is a plain name inside `Out` (no folder part, not "."
// or "..") and none of the outbox's own files (`.upl`, `.pdq`, `.olc`, `.tmp`, the markers).
bool IsWaitingMessageFileName(std::string_view name);

}  // namespace vm
