// Where the message rows of a listing read what they show: the packet's FTI file in Work, held
// open from the listing on, with the whole fields of the QWK headers its records cut and the
// name each area goes by in an Area column. A message row then holds the place of its record
// and its mark alone, so a listing of a million messages costs what its rows hold rather than
// what they show; the cells are read back when a row is shown, sorted, filtered or acted on.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "formats/qwk_convert.h"
#include "model/refs.h"
#include "store/files.h"

namespace vm {

// A number through a picture of zeros: at least `digits` digits, zero-filled on the left.
std::string Picture(long value, std::size_t digits);

class ListedHeaders {
  public:
    // The most read at once for a walk over many records (Cells' `readUpTo`).
    static constexpr std::uint64_t kLongestRead = 256 * 186;
    // `areaNames`: the text of the Area column by area number, for a listing over many areas
    // (its columns ID, Area, From, To, Subj, Date); none for an area's own listing (ID, From,
    // To, Subj, Date). An area missing from the map shows its number.
    ListedHeaders(const std::filesystem::path& ftiFile, LongHeaders wide,
                  std::optional<std::unordered_map<long, std::string>> areaNames);
    ListedHeaders(const ListedHeaders&) = delete;
    ListedHeaders& operator=(const ListedHeaders&) = delete;

    // Whether the record at `ftiOffset` lies whole in the file as it was opened.
    bool Holds(std::uint64_t ftiOffset) const;
    std::size_t ColumnCount() const { return areaNames_ ? 6 : 5; }
    // The columns whose cells hold digits alone, as bits: the ID and the Date.
    std::uint32_t DigitColumns() const { return 1u | 1u << (ColumnCount() - 1); }
    // The cells of the message whose record lies at `ftiOffset`, in the order of the columns,
    // the Date as SortableMessageDate gives it; empty ones when the record cannot be read.
    // `readUpTo`: where the records a walk asks for next end, so that a read taken for this
    // one covers them; 0 for a read of the records around it. The columns whose bit is clear
    // in `wanted` are left empty.
    void Cells(std::uint64_t ftiOffset, long area, std::vector<std::string>& cells,
               std::uint64_t readUpTo = 0, std::uint32_t wanted = ~0u) const;
    std::string Cell(std::uint64_t ftiOffset, long area, std::size_t column) const;
    // The message's reference, the fields of its record with the place and mark the row holds.
    MessageRef Reference(std::uint64_t ftiOffset, long area, long position, MarkCode mark) const;

  private:
    // The record at `offset`, valid until the next read; nothing past the file's end.
    std::optional<std::string_view> Record(std::uint64_t offset, std::uint64_t readUpTo = 0) const;
    std::string AreaName(long area) const;

    SharedReadFile file_;
    LongHeaders wide_;
    std::optional<std::unordered_map<long, std::string>> areaNames_;
    // The records last read, a run at a time: the rows shown stand together, and a walk over
    // the rows in listing order reads the file once.
    struct Run {
        std::uint64_t first = ~std::uint64_t{0};
        std::string bytes;
        std::uint64_t used = 0;
    };
    mutable std::array<Run, 4> runs_;
    mutable std::uint64_t clock_ = 0;
};

}  // namespace vm
