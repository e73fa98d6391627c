// The RTF reader of the panes: on any bytes it stays within what the bytes hold, and the text
// of a message or a reply, laid out as the viewer lays it out, reads back line for line with
// its quotes in italics and its taglines in bold.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "reading/rtf_document.h"
#include "reading/rtf_reader.h"

using namespace vm;
using namespace vm::fuzz;

namespace {

// A line as the document shows it: the layout puts blanks around the text of a line, so only
// what lies between the first and the last non-blank is compared.
std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

struct Expected {
    std::string text;
    bool italic = false;
    bool bold = false;
};

// The paragraphs the layout promises for a message or a reply line: quotes (a ">" among the
// first 10 characters, 6 for a reply) in italics, taglines ("...") in bold, long plain message
// lines and long reply quotes broken every 80 characters.
std::vector<Expected> ExpectedLines(std::string_view line, bool reply) {
    const bool quote = line.substr(0, reply ? 6 : 10).find('>') != std::string_view::npos;
    const bool tagline = !quote && line.substr(0, 3) == "...";
    const bool broken = reply ? quote : !quote && !tagline;
    // A long line breaks after its last blank within 80 characters, when that blank is not
    // among the first 20; otherwise at 80.
    const auto breakOf = [](std::string_view l) -> std::size_t {
        if (l.size() <= 80) return l.size();
        const std::size_t blank = l.substr(0, 81).find_last_of(' ');
        return blank != std::string_view::npos && blank >= 20 ? std::min(blank + 1, l.size())
                                                               : 80;
    };
    std::vector<Expected> out;
    do {
        const std::string_view piece = broken ? line.substr(0, breakOf(line)) : line;
        out.push_back({std::string(piece), quote, tagline});
        line.remove_prefix(piece.size());
    } while (!line.empty());
    return out;
}

// Whether every run holding text of the paragraph has the attribute.
template <typename Get>
bool AllRuns(const RtfParagraph& p, Get get) {
    for (const RtfRun& run : p.runs)
        if (!Trimmed(run.text).empty() && !get(run)) return false;
    return true;
}

void CheckRoundTrip(std::string_view text, bool reply) {
    // Lines as the viewer cuts a text: at line ends; the bytes no line holds are left out.
    std::vector<std::string> lines(1);
    for (char c : text) {
        if (c == '\n') {
            lines.emplace_back();
        } else if (static_cast<unsigned char>(c) >= 0x20) {
            lines.back() += c;
        }
    }
    std::string body;
    std::vector<Expected> expected;
    for (const std::string& line : lines) {
        if (reply) {
            AppendReplyLine(body, line);
        } else {
            AppendMessageLine(body, line);
        }
        for (auto& e : ExpectedLines(line, reply)) expected.push_back(std::move(e));
    }
    const std::string rtf =
        reply ? ReplyDocument("Courier New", 18, body) : MessageDocument("Courier New", 18, body);
    const RtfDocument doc = ParseRtf(rtf);
    VM_FUZZ_CHECK(doc.paragraphs.size() == expected.size() + 1);
    VM_FUZZ_CHECK(Trimmed(doc.paragraphs.back().Text()).empty());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const RtfParagraph& p = doc.paragraphs[i];
        VM_FUZZ_CHECK(Trimmed(p.Text()) == Trimmed(expected[i].text));
        if (expected[i].italic) VM_FUZZ_CHECK(AllRuns(p, [](const RtfRun& r) { return r.italic; }));
        if (expected[i].bold) VM_FUZZ_CHECK(AllRuns(p, [](const RtfRun& r) { return r.bold; }));
        if (!expected[i].italic && !expected[i].bold)
            VM_FUZZ_CHECK(AllRuns(p, [](const RtfRun& r) { return !r.italic && !r.bold; }));
        VM_FUZZ_CHECK(AllRuns(p, [](const RtfRun& r) { return r.halfPoints == 18; }));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const RtfDocument doc = ParseRtf(bytes);
    // On any bytes, text comes out of the input's own bytes (one per byte, escape or \'hh at
    // most): a reader that grows its output past that is looping or duplicating.
    VM_FUZZ_CHECK(doc.PlainText().size() <= size + doc.paragraphs.size());

    const bool reply = size > 0 && (data[0] & 1);
    CheckRoundTrip(std::string_view(bytes).substr(size > 0 ? 1 : 0), reply);
    return 0;
}
