// The program folder and the small per-BBS files of navigation: the BBS descriptor
// `Data/<id>.dir`, the INF copy `Data/<id>.inf` and the history file `Data/<id>.Log`.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "formats/blue_wave.h"
#include "store/files.h"

namespace vm {

// The folders under the program folder. Every name is resolved without regard to case.
class ProgramFolder {
  public:
    explicit ProgramFolder(fs::path root);
    const fs::path& Root() const { return root_; }
    fs::path Data() const;
    fs::path Work() const;
    fs::path Out() const;
    fs::path TmpWork() const;
    fs::path SettingsFile() const;  // Velmorinth.ini

    // `Data/<id>.dir`, `Data/<id>.inf`, `Data/<id>.Log`, `Data/<id>.abk` as they exist on disk.
    // Names come from packets and tree keys; one that is not a plain name (IsPlainName) gives
    // an empty path, which names no file, so outside input never reaches another folder.
    fs::path DataFile(const std::string& name) const;
    fs::path WorkFile(const std::string& name) const;
    fs::path OutFile(const std::string& name) const;

  private:
    fs::path root_;
};

// Picks the program folder: the executable's folder when it holds a `Velmorinth.ini`
// (portable use), otherwise `fallback` (the user's data folder).
fs::path ChooseProgramFolder(const fs::path& executableFolder, const fs::path& fallback);

// The BBS's download folder: the first line of its descriptor (ending in "/"); "" if missing.
std::string ReadBbsFolder(const ProgramFolder& pf, const std::string& bbsId);
// False, writing nothing, for a folder whose name holds a line break.
bool WriteBbsDescriptor(const ProgramFolder& pf, const std::string& bbsId,
                        const std::string& folder);

// `Data/<packet file>.Exp`: the marks of a packet whose archive could not take them, kept
// until it can. Empty for a name that is not plain.
fs::path KeptMarksFile(const ProgramFolder& pf, const std::string& packetFile);

// Copies `Work/<id>.inf` over `Data/<id>.inf` when the copy is missing or older.
// Returns true when it copied.
bool RefreshInfCopy(const ProgramFolder& pf, const std::string& bbsId);
// Every whole area record of an INF file (`Work/<id>.inf` or its copy); none when it cannot be
// read.
std::vector<InfAreaRecord> ReadInfAreas(const fs::path& infFile);

struct HistoryCounts {
    long total = 0;
    long personal = 0;
};

// The stamp of a packet file: 1970 minus its modification time, in seconds (negative).
// Past 2038 the value wraps like the 32-bit field it is stored in.
std::optional<std::int32_t> HistoryStamp(const fs::path& packetFile);
// The history record position of a packet: PacketSlot, with slot 0 (MO0) kept in a record of
// its own past every other slot (slots end at 70 + 999).
int HistoryRecordNumber(const std::string& packetFileName);
// Writes the packet's record (growing the file with zero records as needed); false when the
// packet file is missing or the history file cannot be rewritten.
bool WriteHistory(const ProgramFolder& pf, const std::string& bbsId, const fs::path& packetFile,
                  long total, long personal);
// The counts only while the record's stamp matches the packet file's present time.
std::optional<HistoryCounts> ReadHistory(const ProgramFolder& pf, const std::string& bbsId,
                                         const fs::path& packetFile);

}  // namespace vm
