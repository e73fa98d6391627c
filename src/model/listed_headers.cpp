#include "model/listed_headers.h"

#include <algorithm>

#include "formats/blue_wave.h"
#include "formats/message_date.h"

namespace vm {

namespace {

// Records read at a time: about 12 KB, a screenful of rows several times over.
constexpr std::uint64_t kRunRecords = 64;

}  // namespace

std::string Picture(long value, std::size_t digits) {
    // Every listed row's ID is made here: the digits are written out by hand.
    if (value < 0) {
        std::string text = std::to_string(value);
        if (text.size() < digits) text.insert(0, digits - text.size(), '0');
        return text;
    }
    char buffer[24];
    char* end = buffer + sizeof buffer;
    char* at = end;
    do {
        *--at = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (static_cast<std::size_t>(end - at) < digits && at > buffer) *--at = '0';
    return std::string(at, end);
}

ListedHeaders::ListedHeaders(const std::filesystem::path& ftiFile, LongHeaders wide,
                             std::optional<std::unordered_map<long, std::string>> areaNames)
    : file_(ftiFile), wide_(std::move(wide)), areaNames_(std::move(areaNames)) {
    static_assert(kLongestRead == 256 * kFtiRecordSize);
}

bool ListedHeaders::Holds(std::uint64_t ftiOffset) const {
    return ftiOffset <= file_.Size() && file_.Size() - ftiOffset >= kFtiRecordSize;
}

std::optional<std::string_view> ListedHeaders::Record(std::uint64_t offset,
                                                      std::uint64_t readUpTo) const {
    if (!Holds(offset)) return std::nullopt;
    ++clock_;
    Run* oldest = &runs_[0];
    // The length of the run that ends where this record starts, if one does.
    std::uint64_t before = 0;
    for (Run& run : runs_) {
        if (run.first <= offset && offset - run.first + kFtiRecordSize <= run.bytes.size()) {
            run.used = clock_;
            return std::string_view(run.bytes).substr(offset - run.first, kFtiRecordSize);
        }
        if (run.first != ~std::uint64_t{0} && run.first + run.bytes.size() == offset)
            before = std::max<std::uint64_t>(before, run.bytes.size());
        if (run.used < oldest->used) oldest = &run;
    }
    // A run starts at the record asked for: the records of a listing need not be aligned to
    // anything but their own index entries. Rows asked for one after the other in the order
    // of their headers read twice as far each time, up to kRunRecords; rows asked for in
    // another order (a listing sorted by a column) are read a record at a time.
    const std::uint64_t wanted =
        readUpTo > offset + kFtiRecordSize ? std::min(readUpTo - offset, kLongestRead)
        : readUpTo == 0 && before > 0      ? std::min(2 * before, kRunRecords * kFtiRecordSize)
                                           : kFtiRecordSize;
    const std::uint64_t length = std::min<std::uint64_t>(wanted, file_.Size() - offset);
    oldest->bytes.resize(static_cast<std::size_t>(length));
    const std::size_t read = file_.ReadAt(offset, oldest->bytes.data(), oldest->bytes.size());
    oldest->bytes.resize(read);
    oldest->first = offset;
    oldest->used = clock_;
    if (read < kFtiRecordSize) {
        oldest->first = ~std::uint64_t{0};
        return std::nullopt;
    }
    return std::string_view(oldest->bytes).substr(0, kFtiRecordSize);
}

std::string ListedHeaders::AreaName(long area) const {
    if (areaNames_)
        if (const auto it = areaNames_->find(area); it != areaNames_->end()) return it->second;
    return std::to_string(area);
}

void ListedHeaders::Cells(std::uint64_t ftiOffset, long area, std::vector<std::string>& cells,
                          std::uint64_t readUpTo, std::uint32_t wanted) const {
    cells.resize(ColumnCount());
    const auto record = Record(ftiOffset, readUpTo);
    if (!record) {
        for (std::string& cell : cells) cell.clear();
        return;
    }
    const FtiView h = ViewFtiRecord(*record);
    std::size_t at = 0;
    const LongHeader* whole = nullptr;
    if (!wide_.empty())
        if (const auto it = wide_.find(h.textOffset); it != wide_.end()) whole = &it->second;
    const auto field = [&](std::string_view cut, const std::string* full) {
        return whole && !full->empty() ? std::string_view(*full) : cut;
    };
    // Each cell in its turn, made only when it is wanted.
    const auto put = [&](const auto& make) {
        if ((wanted >> at & 1u) != 0)
            cells[at] = make();
        else
            cells[at].clear();
        ++at;
    };
    put([&] {
        return Picture(whole && whole->number ? static_cast<long>(whole->number) : h.number, 5);
    });
    if (areaNames_) put([&] { return AreaName(area); });
    put([&] { return field(h.from, whole ? &whole->from : nullptr); });
    put([&] { return field(h.to, whole ? &whole->to : nullptr); });
    put([&] { return field(h.subject, whole ? &whole->subject : nullptr); });
    put([&] { return SortableMessageDate(h.date); });
}

std::string ListedHeaders::Cell(std::uint64_t ftiOffset, long area, std::size_t column) const {
    if (column >= ColumnCount()) return {};
    std::vector<std::string> cells;
    Cells(ftiOffset, area, cells, 0, 1u << column);
    return std::move(cells[column]);
}

MessageRef ListedHeaders::Reference(std::uint64_t ftiOffset, long area, long position,
                                    MarkCode mark) const {
    MessageRef ref;
    ref.area = area;
    ref.position = position;
    ref.mark = mark;
    if (const auto record = Record(ftiOffset)) {
        const FtiView h = ViewFtiRecord(*record);
        ref.senderNode = h.node;
        ref.senderNet = h.net;
        ref.senderZone = h.zone;
        ref.date = h.date;
        ref.textOffset = h.textOffset;
        ref.textLength = h.textLength;
        ref.attributes = static_cast<std::uint16_t>(h.flags);
    }
    return ref;
}

}  // namespace vm
