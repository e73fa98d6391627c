/*
 * Turns rich text into paragraphs of runs in a single pass over the bytes. The parser's main loop
 * splits the input into braces, control sequences and plain bytes; control sequences divide
 * further into words and symbols, and whatever yields a character ends up in one place, where the
 * current group state decides if it joins a run, a font name or nothing. An opening brace saves
 * that state on a stack and a closing one restores it, so formatting set inside a group ends with
 * it. Input that cannot be understood is passed over without an error.
 */
#include "reading/rtf_reader.h"

#include <cctype>
#include <string_view>

namespace vm {

std::string RtfParagraph::Text() const {
    std::string out;
    for (const auto& r : runs) out += r.text;
    return out;
}

std::string RtfDocument::PlainText() const {
    std::string out;
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
        // The separator goes before every paragraph but the first, so an empty last one still
        // leaves its mark: "a" and "" give "a\n".
        if (i) out += '\n';
        out += paragraphs[i].Text();
    }
    return out;
}

namespace {

// Where the characters of the current group go: into the runs, into font names, or nowhere.
enum class Destination { Text, FontTable, Skipped };

// What a brace saves and restores. A nested group starts with a copy of its parent's values, so a
// group inside a skipped one is skipped too.
struct GroupState {
    bool bold = false;
    bool italic = false;
    int halfPoints = 0;
    int font = 0;
    Destination destination = Destination::Text;
};

// Matches the whole word with its case: "info" is skipped, a longer word that merely starts with
// it is not.
bool IsSkippedDestination(std::string_view word) {
    static constexpr std::string_view skipped[] = {"colortbl",
                                                   "stylesheet",
                                                   "info",
                                                   "pict",
                                                   "object",
                                                   "header",
                                                   "footer",
                                                   "headerl",
                                                   "headerr",
                                                   "footerl",
                                                   "footerr",
                                                   "listtable",
                                                   "listoverridetable",
                                                   "rsidtbl",
                                                   "generator",
                                                   "xmlnstbl",
                                                   "themedata",
                                                   "datastore",
                                                   "latentstyles"};
    for (auto s : skipped)
        if (word == s) return true;
    return false;
}

// Gives 0 to 15, or -1 for a character that is no hex digit, which lets the caller refuse the
// escape.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

class Parser {
  public:
    // The first paragraph exists before any input is read, because Text appends to the last
    // paragraph without checking that there is one. Empty input therefore yields one empty
    // paragraph.
    explicit Parser(std::string_view rtf) : in_(rtf) { doc_.paragraphs.emplace_back(); }

    RtfDocument Run() {
        while (pos_ < in_.size()) {
            const char c = in_[pos_++];
            switch (c) {
                case '{':
                    stack_.push_back(state_);
                    break;
                case '}':
                    EndGroup();
                    break;
                case '\\':
                    ControlSequence();
                    break;
                // Line breaks in the source are layout, not text; only control words and an
                // escaped line break start a paragraph.
                case '\r':
                case '\n':
                    break;
                default:
                    Text(c);
            }
        }
        // The document is moved out, so a Parser serves for one Run.
        return std::move(doc_);
    }

  private:
    void EndGroup() {
        // This has to come before the state is restored: afterwards the destination may be Text
        // again and the leftover name would go unnoticed.
        if (state_.destination == Destination::FontTable) EndFontName(false);
        if (stack_.empty()) return;  // an unbalanced "}" closes nothing
        state_ = stack_.back();
        stack_.pop_back();
    }

    void ControlSequence() {
        if (pos_ >= in_.size()) return;
        const char c = in_[pos_];
        // A backslash before anything but a letter is a symbol of exactly one character, with no
        // number and no delimiting blank after it.
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            ++pos_;
            ControlSymbol(c);
            return;
        }
        std::size_t start = pos_;
        while (pos_ < in_.size() && std::isalpha(static_cast<unsigned char>(in_[pos_]))) ++pos_;
        const std::string_view word = in_.substr(start, pos_ - start);
        bool hasParam = false;
        bool negative = false;
        long param = 0;
        if (pos_ < in_.size() && in_[pos_] == '-') {
            negative = true;
            ++pos_;
        }
        while (pos_ < in_.size() && std::isdigit(static_cast<unsigned char>(in_[pos_]))) {
            hasParam = true;
            // Digits past the ninth are read but dropped, which keeps the value within an int:
            // 1234567890 becomes 123456789, and the largest possible result is 999999999.
            if (param < 100000000) param = param * 10 + (in_[pos_] - '0');
            ++pos_;
        }
        if (negative) param = -param;
        // Just one blank is taken. In "\b  x" the first ends the word and the second is text.
        if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;  // the delimiter belongs to the word
        ControlWord(word, hasParam, static_cast<int>(param));
    }

    void ControlSymbol(char c) {
        switch (c) {
            case '\\':
            case '{':
            case '}':
                Text(c);
                break;
            case '\'': {
                // An escape cut short by the end of the input, or with a bad digit, yields no
                // character. The position then still stands right after the apostrophe, so what
                // follows is read as ordinary input.
                if (pos_ + 2 > in_.size()) return;
                const int hi = HexValue(in_[pos_]);
                const int lo = HexValue(in_[pos_ + 1]);
                if (hi < 0 || lo < 0) return;
                pos_ += 2;
                // For \'e9 the digits are 14 and 9, giving byte 14 * 16 + 9 = 233. It stays a byte
                // of the code page and is not converted here.
                Text(static_cast<char>(hi * 16 + lo));
                break;
            }
            case '*':
                // Holds until the group closes, unless a later word in the same group sets another
                // destination.
                state_.destination = Destination::Skipped;
                break;
            case '~':
                Text(' ');
                break;
            case '_':
                Text('-');
                break;
            // A backslash before CR LF makes one paragraph, not two: the CR is taken here and Run
            // drops the LF.
            case '\r':
            case '\n':
                Paragraph();
                break;
            default:
                break;  // "\ " and other symbols carry no text
        }
    }

    void ControlWord(std::string_view word, bool hasParam, int param) {
        if (word == "pard" || word == "plain") bodyStarted_ = true;
        if (word == "fonttbl") {
            state_.destination = Destination::FontTable;
        } else if (IsSkippedDestination(word)) {
            state_.destination = Destination::Skipped;
        } else if (word == "par" || word == "line") {
            Paragraph();
        } else if (word == "tab") {
            Text('\t');
        } else if (word == "b") {
            // A bare \b switches bold on, \b0 switches it off and any other number switches it on;
            // \i works the same way.
            state_.bold = !hasParam || param != 0;
        } else if (word == "i") {
            state_.italic = !hasParam || param != 0;
        } else if (word == "plain") {
            // Only the character formatting is reset; the destination stays, so \plain inside a
            // skipped group does not make its text visible.
            state_.bold = state_.italic = false;
            state_.halfPoints = 0;
            state_.font = 0;
        } else if (word == "fs") {
            state_.halfPoints = hasParam ? param : 0;
        } else if (word == "f") {
            state_.font = hasParam ? param : 0;
        }
    }

    void Paragraph() {
        // A paragraph word inside a font table or a skipped group must not break the visible text.
        if (state_.destination != Destination::Text) return;
        bodyStarted_ = true;
        // The formatting in force carries over, since it lives in the group state and not in the
        // paragraph.
        doc_.paragraphs.emplace_back();
    }

    void Text(char c) {
        if (state_.destination == Destination::Skipped) return;
        // Here a semicolon ends a name and is not part of it.
        if (state_.destination == Destination::FontTable) {
            if (c == ';')
                EndFontName(true);
            else
                fontName_ += c;
            return;
        }
        // Blanks between the header's groups only lay out the source.
        if (!bodyStarted_ && c == ' ') return;
        bodyStarted_ = true;
        auto& runs = doc_.paragraphs.back().runs;
        // A run holds characters of identical formatting, so a change in any of the four values
        // starts a new one. Toggling bold on and off with no text between leaves no empty run
        // behind.
        if (runs.empty() || runs.back().bold != state_.bold ||
            runs.back().italic != state_.italic || runs.back().halfPoints != state_.halfPoints ||
            runs.back().font != state_.font) {
            runs.push_back(RtfRun{"", state_.bold, state_.italic, state_.halfPoints, state_.font});
        }
        runs.back().text += c;
    }

    // A font entry ends at its ";"; text left at the end of a group without one is padding.
    void EndFontName(bool terminated) {
        // This is a view into fontName_, so the name has to be copied into the document before the
        // buffer is cleared.
        std::string_view name = fontName_;
        while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
        while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
        // A terminated entry counts even when its name is empty, which keeps the later names at
        // their places in the table.
        if (terminated || !name.empty()) doc_.fonts.emplace_back(name);
        fontName_.clear();
    }

    std::string_view in_;
    std::size_t pos_ = 0;
    GroupState state_;
    std::vector<GroupState> stack_;
    std::string fontName_;
    bool bodyStarted_ = false;  // at the first \pard, \plain, \par or text
    RtfDocument doc_;
};

}  // namespace

RtfDocument ParseRtf(const std::string& rtf) {
    // The parser only views the caller's string, which outlives this temporary; the result owns
    // its own text.
    return Parser(rtf).Run();
}

}  // namespace vm
