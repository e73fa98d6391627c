// Private-profile (INI) file access of our own: read a key with a default and a length limit,
// write a key in place leaving every other line alone. Sections and keys match without
// regard to case; lines end in CR LF.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vm {

// Holds the file's lines as they were when it was opened; changes stay in memory until Save,
// so that many keys are written in one replacement of the file. Only the first 16 MiB of a
// file are read: a settings file is a few hundred bytes, and a larger one is not ours, so it is
// never written back.
class IniFile {
  public:
    explicit IniFile(std::filesystem::path file);
    // The value (blanks around it removed), cut to `maxLength` characters; nothing when the
    // file, the section or the key is missing.
    std::optional<std::string> Find(std::string_view section, std::string_view key,
                                    std::size_t maxLength) const;
    // As Find, with `def` for a missing key.
    std::string Read(std::string_view section, std::string_view key, std::string_view def,
                     std::size_t maxLength) const;
    // Replaces the key's value in place, or adds `key=value` at the end of the section
    // (adding the section when missing). In memory only. A line break inside the value is
    // written as a blank: the format has no way to hold one, and a raw break would turn the
    // rest of the value into a line of its own, possibly another key.
    void Set(std::string_view section, std::string_view key, std::string_view value);
    // Writes the lines through a new temporary file beside it, flushed to the disk and renamed
    // over the old one; false on failure, which leaves the old file as it was.
    bool Save() const;
    // Set and Save.
    bool Write(std::string_view section, std::string_view key, std::string_view value);

  private:
    std::optional<std::size_t> findSection(std::string_view section) const;
    std::size_t sectionEnd(std::size_t header) const;

    std::filesystem::path file_;
    std::vector<std::string> lines_;  // without their line ends
    bool whole_ = true;               // lines_ holds the whole file
};

// Lenient number reading: blanks, an optional sign, digits and one decimal point; stops at
// the first other character; empty or non-numeric gives 0.
double ReadNumber(std::string_view text);
// Rounds to the nearest whole number, halves to the even neighbour; a result outside
// [lowest, highest], or a value that is no number, gives `fallback`.
int RoundToInt(double value, int lowest, int highest, int fallback);
// The same within -32768..32767.
int RoundToInt16(double value, int fallback);
// Numbers as written: a leading blank when not negative, "." and no trailing zeros
// (at most four decimals): " 0", "-60", " 9.75". A value that is no number is written as 0.
std::string FormatNumber(double value);

}  // namespace vm
