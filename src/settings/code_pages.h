// The code page of each BBS, as the user chose it: kept in a section of its own in the
// settings file, one key per BBS id, so the section [Velmorinth] stays as it is.
#pragma once

#include <filesystem>
#include <string>

namespace vm {

inline constexpr const char* kCodePageSection = "Code Pages";

// The page chosen for a BBS (a name of KnownCodePages); CP437 when none was, or when the
// file names one we do not know.
const char* BbsCodePage(const std::filesystem::path& iniFile, const std::string& bbsId);
// Keeps the choice; false when the settings file cannot be written.
bool SetBbsCodePage(const std::filesystem::path& iniFile, const std::string& bbsId,
                    const char* codePage);

}  // namespace vm
