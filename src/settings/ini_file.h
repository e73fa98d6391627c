// Private-profile (INI) file access of our own: read a key with a default and a length limit,
// write a key in place leaving every other line alone. Sections and keys match without
// regard to case; lines end in CR LF.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vm {

class IniFile {
public:
    explicit IniFile(std::filesystem::path file);
    // The value (blanks around it removed), cut to `maxLength` characters, or `def`.
    std::string Read(std::string_view section, std::string_view key, std::string_view def,
                     std::size_t maxLength) const;
    // Replaces the key's value in place, or adds it at the end of the section (creating the
    // file and the section when missing). Written through a temporary file; false on failure.
    bool Write(std::string_view section, std::string_view key, std::string_view value);

private:
    std::filesystem::path file_;
};

// Lenient number reading: blanks, an optional sign, digits and one decimal point; stops at
// the first other character; empty or non-numeric gives 0.
double ReadNumber(std::string_view text);
// Rounds to a 16-bit integer, halves to even; values out of range give `fallback`.
int RoundToInt16(double value, int fallback);
// Numbers as written: a leading blank when not negative, "." and no trailing zeros
// (at most four decimals): " 0", "-60", " 9.75".
std::string FormatNumber(double value);

}  // namespace vm
