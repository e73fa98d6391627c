/*
 * Builds the RTF strings for the panes by plain concatenation, in two layers. The line functions
 * escape raw text and append it to a body string, and the document functions then wrap that body
 * in a font table, a colour table and a size without escaping it again. Raw text therefore has to
 * be escaped exactly once, before it reaches a wrapper. Nothing here keeps state between calls, so
 * the caller's body string alone carries the order of the lines.
 */
#include "reading/rtf_document.h"

#include <algorithm>
#include <cmath>

#include "formats/code_page.h"
#include "reading/message_text.h"
#include "reading/rtf_reader.h"

namespace vm {

// RTF states sizes in whole half points, so finer fractions are lost: 10.3 points become 20.6 and
// then 20.
int HalfPoints(double points) {
    // The small allowance keeps sizes such as 9.75 from landing just under their half point.
    return static_cast<int>(std::floor(points * 2 + 1e-9));
}

std::string BbsInfoDocument(const std::string& fontName, int halfPoints, std::string_view sysop,
                            std::string_view login, std::string_view alias) {
    const std::string body = "{\\b Sysop:  } \\par " + EscapeRtf(sysop) + " \\par" +
                             "{\\b Your Name:} " + EscapeRtf(login) + " \\par " +
                             "{\\b Your Alias:} " + EscapeRtf(alias);
    // The body starts with a brace, which ends the size number, so no blank is needed between
    // them.
    return "{\\rtf1\\ansi\\deff0\\deftab720{\\fonttbl{\\f6\\fswiss " + fontName +
           " ;} }{\\colortbl\\red0\\green0\\blue0;}\\deflang1040\\pard\\plain0\\fs0" +
           std::to_string(halfPoints) + body + " }";
}

// The closing pair of \par leaves an empty line before the next label. MessageInfoDocument takes
// the block as finished RTF.
std::string MsgidHeaderBlock(std::string_view address) {
    return "{\\b From:} \\par " + EscapeRtf(address) + " \\par \\par ";
}

static bool QuoteWithin(std::string_view line, std::size_t width) {
    // The width counts bytes, also in UTF-8 text. With 10, a ">" at index 9 makes a quote and one
    // at index 10 does not; a shorter line is searched whole.
    return line.substr(0, width).find('>') != std::string_view::npos;
}

static bool IsTagline(std::string_view line) {
    return line.substr(0, 3) == "...";
}

// Long lines break after 80 characters, never inside a UTF-8 character.
constexpr std::size_t kBreakWidth = 80;

// Where a long line breaks: after its last blank within the first 80 characters, so that
// words stay whole. A blank among the first 20 does not count (it would leave a quote's
// initials alone on their line), and a word longer than the rest breaks at 80.
constexpr std::size_t kShortestPiece = 20;
std::size_t BreakOf(std::string_view line, bool utf8) {
    const std::size_t cut = BytesOfCharacters(line, kBreakWidth, utf8);
    // A result at or past the end of the line tells the callers' loops that no break is left.
    if (cut >= line.size()) return cut;
    // The search takes in one character past the limit, so a word ending exactly at 80 stays whole
    // and its blank goes with it. In plain ASCII, a last blank at index 70 gives a break at 71,
    // while one at index 10 is too early and the break falls at 80.
    const std::size_t blank = line.substr(0, cut + 1).find_last_of(' ');
    const std::size_t least = BytesOfCharacters(line, kShortestPiece, utf8);
    return blank != std::string_view::npos && blank >= least ? std::min(blank + 1, line.size())
                                                             : cut;
}

// Lines are broken before escaping so that a break never splits an escape in two.
void AppendMessageLine(std::string& body, std::string_view line, bool utf8) {
    // Quotes are tested first, so "...>" becomes italic rather than bold.
    if (QuoteWithin(line, 10)) {
        body += " {\\i " + EscapeRtf(line) + " } \\par ";
    } else if (IsTagline(line)) {
        body += " {\\b " + EscapeRtf(line) + " } \\par ";
    } else {
        for (std::size_t cut; (cut = BreakOf(line, utf8)) < line.size();) {
            body += EscapeRtf(line.substr(0, cut)) + " \\par ";
            line.remove_prefix(cut);
        }
        body += EscapeRtf(line) + " \\par ";
    }
}

void AppendReplyLine(std::string& body, std::string_view line, bool utf8) {
    if (QuoteWithin(line, 6)) {
        for (std::size_t cut; (cut = BreakOf(line, utf8)) < line.size();) {
            // Each piece gets an italic group of its own. The quote test ran once on the whole
            // line, so later pieces stay italic although they hold no ">".
            body += "\\ {\\i " + EscapeRtf(line.substr(0, cut)) + "} \\par ";
            line.remove_prefix(cut);
        }
        body += "\\ {\\i " + EscapeRtf(line) + "} \\par ";
    } else if (IsTagline(line)) {
        body += "\\ {\\b " + EscapeRtf(line) + "} \\par ";
    } else {
        body += EscapeRtf(line) + "\\par ";
    }
}

std::vector<std::string> ShownReplyLines(std::string_view line, bool extended, bool utf8) {
    if (!extended) return {std::string(line)};
    if (IsControlLine(line)) return {};
    std::string body;
    AppendReplyLine(body, line, utf8);
    // Going through the same formatter and the parser makes the breaks match those of the reply
    // pane. The added braces make the fragment one complete group.
    std::vector<std::string> shown = SplitLines(ParseRtf("{" + body + "}").PlainText());
    // An empty line still takes up one row in the pane.
    if (shown.empty()) shown.emplace_back();
    return shown;
}

std::string MessageDocument(const std::string& fontName, int halfPoints, const std::string& body) {
    return "{\\rtf1\\ansi\\deff0\\deftab720 {\\fonttbl{\\f6\\ " + fontName +
           " ;}} {\\colortbl\\red0\\green0\\blue0;} \\deflang1040\\pard\\plain\\fs" +
           std::to_string(halfPoints) + " " + body + "}";
}

std::string ReplyDocument(const std::string& fontName, int halfPoints, const std::string& body) {
    return "{\\rtf1\\ansi\\deff0\\deftab720 {\\fonttbl{\\f6\\ " + fontName +
           " ;}}{\\colortbl\\red0\\green0\\blue0;}\\deflang1040\\pard\\plain\\fs" +
           std::to_string(halfPoints) + " " + body + "}";
}

static std::string InfoDocument(const std::string& fontName, int halfPoints,
                                const std::string& body) {
    return "{\\rtf1\\ansi\\deff0\\deftab720{\\fonttbl{\\f6\\fswiss " + fontName +
           " ;} } {\\colortbl\\red0\\green0\\blue0;} \\deflang1040\\pard\\plain\\fs0" +
           std::to_string(halfPoints) + " " + body + " }";
}

// A non-empty extras.from replaces headerBlock altogether, and the address then comes from
// extras.address. Without a name the block is used as it is and extras.address is ignored.
std::string MessageInfoDocument(const std::string& fontName, int halfPoints,
                                const std::string& headerBlock, std::string_view date,
                                std::string_view areaTitle, const MessageInfoExtras& extras) {
    std::string body;
    if (!extras.from.empty()) {
        body = "{\\b From:} \\par " + EscapeRtf(extras.from) + " \\par ";
        if (!extras.address.empty()) body += EscapeRtf(extras.address) + " \\par ";
        body += "\\par ";
    } else {
        body = headerBlock;
    }
    if (!extras.to.empty()) body += "{\\b To:} \\par " + EscapeRtf(extras.to) + " \\par \\par ";
    if (!extras.subject.empty())
        body += "{\\b Subject:} \\par " + EscapeRtf(extras.subject) + " \\par \\par ";
    // Every label starts its line, as "From:" does.
    body += "{\\f0\\b Date/Time:} \\par " + EscapeRtf(date) +
            " \\par \\par {\\f0\\b Area:} \\par " + EscapeRtf(areaTitle);
    // The area title ends without a \par, so the flags bring their own separating empty line.
    if (!extras.flags.empty()) body += " \\par \\par {\\b Flags:} \\par " + EscapeRtf(extras.flags);
    return InfoDocument(fontName, halfPoints, body);
}

std::string ReplyInfoDocument(const std::string& fontName, int halfPoints, std::string_view address,
                              std::string_view date, std::string_view areaName) {
    const std::string body = "{\\b Dest. Addr.:} \\par " + EscapeRtf(address) +
                             " \\par \\par {\\b Date/Time:} \\par " + EscapeRtf(date) +
                             " \\par \\par {\\b Area:} \\par " + EscapeRtf(areaName);
    return InfoDocument(fontName, halfPoints, body);
}

}  // namespace vm
