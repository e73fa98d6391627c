// The message status file on any bytes: reading an area's marks, and the two rewrites, whose
// result must read back as written.
#include <algorithm>

#include "formats/status_file.h"
#include "fuzz_support.h"

using namespace vm;
using namespace vm::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto parts = SplitParts(std::string_view(reinterpret_cast<const char*>(data), size), 2);
    const std::string& bytes = parts[0];
    const std::string& control = parts[1];
    auto at = [&](std::size_t i) -> unsigned {
        return i < control.size() ? static_cast<unsigned char>(control[i]) : 0;
    };
    const long area = static_cast<long>(at(0) | (at(1) << 8));
    const long position = 1 + static_cast<long>(at(2) | (at(3) << 8));
    const auto code = static_cast<MarkCode>('0' + (at(4) & 3));

    for (long a : {0L, 1L, area}) {
        const auto marks = FindAreaMarks(bytes, a);
        MarkAt(marks, position);
        // The unread count of an area of 100 messages: each of its messages whose mark reads
        // as Unread, whatever the line holds beyond them.
        long expected = 0;
        for (long k = 1; k <= 100; ++k)
            if (MarkAt(marks, k) == MarkCode::Unread) ++expected;
        VM_FUZZ_CHECK(UnreadCount(marks, 100) == expected);
    }

    std::string codes;
    for (std::size_t i = 5; i < control.size(); ++i)
        codes += static_cast<char>('0' + (control[i] & 3));
    const std::string replaced = ReplaceAreaMarks(bytes, area, codes);
    VM_FUZZ_CHECK(FindAreaMarks(replaced, area) == std::optional<std::string>(codes));
    // The area has one line after it, however often the file named it: a rewrite never grows
    // the file by more than the area's own codes.
    std::size_t lines = 0;
    for (const auto& line : SplitStatusLines(replaced)) lines += StatusLineArea(line) == area;
    VM_FUZZ_CHECK(lines == 1);

    const std::string marked = SetMessageMark(bytes, area, position, code);
    if (position <= 65535) VM_FUZZ_CHECK(MarkAt(FindAreaMarks(marked, area), position) == code);

    // Other areas keep their marks through both rewrites.
    for (const auto& line : SplitStatusLines(bytes)) {
        const auto other = StatusLineArea(line);
        if (!other || *other == area) continue;
        VM_FUZZ_CHECK(FindAreaMarks(replaced, *other) == FindAreaMarks(bytes, *other));
        VM_FUZZ_CHECK(FindAreaMarks(marked, *other) == FindAreaMarks(bytes, *other));
        break;
    }
    return 0;
}
