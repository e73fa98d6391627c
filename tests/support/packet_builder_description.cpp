// The compact text descriptions of packets and reply packets: one statement per line, so a
// fixture reads like the packet it makes and an error can name its line.
#include <cctype>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "support/packet_builder.h"

namespace vm::testing {

// Describes what the two parsers below accept, so a keyword, default or limit changed there has to
// be changed here as well. In this raw string backslashes and quotes stand as typed; a closing
// parenthesis directly followed by a double quote would end it.
const char* const kDescriptionGrammar =
    R"(A description is a text file of one statement per line. Words are separated by blanks;
a value holding blanks is written in double quotes. Blank lines and lines starting with "#"
are ignored.

Escapes, in quoted values and text lines: \xHH is the byte with hex value HH, \\ a
backslash, \" (in quoted values) a double quote. Any other backslash is kept as it is. The
bytes are taken as they are: write the file in the packet's code page or use \xHH.
Numbers (N) are decimal, or hexadecimal after "0x".

Mail packet (the first statement is "packet"):

  packet ID ["BBS name"] [sysop NAME] [login NAME] [alias NAME] [address Z:N/F[.P]]
         [uflags N] [lineends cr|crlf|lf] [nofinalend]
      ID is the packet's base name (written in upper case in the archive). The texts lie in
      .dat back to back from offset 0, each led by a blank; lineends is how their lines end
      there (default crlf; doors mostly write cr), nofinalend leaves each text's last line
      without one.
  area NUMBER TAG ["Title"] [flags N] [personal N] [noindex]
      NUMBER is the 6-byte area number field (e.g. 1 or 012), TAG the echo tag.
      flags is the INF area flags word (default 1: subscribed; 8 echo, 16 netmail, 32 post);
      personal overrides the index's personal count; noindex gives the area no index entry
      (it must then hold no messages).
  msg [from NAME] [to NAME] [subj TEXT] [date TEXT] [addr Z:N/F] [number N] [replyto N]
      [flags N]
      A message of the last area. number defaults to its place in the area; date to
      "22 Dec 26  10:00:00"; addr is the sender's address.
  newfiles
      Starts the text of newfiles.bw.
  member NAME
      Starts a further archive member of that name.
  bulletin NAME
      The same, and the INF header names it for the reader to show (at most five, of 12
      characters).
  | TEXT
      A line of the last msg, newfiles or member, ended by CR LF when written. The blank
      after "|" is dropped; "|" alone is an empty line. A line starting with "^A" begins with
      the control byte 1 instead (kludge lines: "| ^AMSGID: 2:332/5 0badcafe").

Reply packet (the first statement is "reply"):

  reply ID [login NAME] [alias NAME]
  pdq [flags N] TAG...
      Writes ID.pdq with these echo tags, in order (flags default 4).
  msg [from NAME] [to NAME] [subj TEXT] [area TAG] [areaflags N] [addr Z:N/F[.P]]
      [attr N] [date N] [file NAME]
      A waiting message: date is the stored value (seconds since 1970 UTC), file its message
      file name (default 00001.msg, 00002.msg, ... in order), attr the attribute word
      (2 private, 16 netmail).
  | TEXT
      A line of the last msg, as above.

Example:

  packet DEMO "Demo BBS" sysop "Sam" login "John Reader" alias "Johnny" address 2:332/100
  area 1 GENERAL "General chat" flags 9
  msg from "A" to "John Reader" subj "Hi" addr 2:332/5
  | ^AMSGID: 2:332/5 12345678
  | Hello John.
)";

namespace {

// Marked as never returning, so callers can go on to use a value right after its check, and
// ParseAddress can end in this call without a return.
[[noreturn]] void fail(int line, const std::string& what) {
    throw std::runtime_error("line " + std::to_string(line) + ": " + what);
}

// Returns -1 for anything else, which lets unescape test both digits before it consumes any of
// them.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Replaces \xHH and \\ (and \" when `quotes`); keeps every other backslash.
std::string unescape(std::string_view s, bool quotes) {
    // Works from left to right and never looks again at what it has written, so a doubled
    // backslash followed by x41 gives the four characters \x41 and not the letter A.
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // A backslash at the very end has no next character and is copied like any other.
        if (s[i] == '\\' && i + 1 < s.size()) {
            const char next = s[i + 1];
            if (next == '\\' || (quotes && next == '"')) {
                out += next;
                ++i;
                continue;
            }
            // Both digits must be present and valid, or the sequence stays as typed: \x41 becomes
            // the byte 4 * 16 + 1 = 65, while \x4 and \x4g are kept whole.
            if (next == 'x' && i + 3 < s.size() && hexDigit(s[i + 2]) >= 0 &&
                hexDigit(s[i + 3]) >= 0) {
                out += static_cast<char>(hexDigit(s[i + 2]) * 16 + hexDigit(s[i + 3]));
                i += 3;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

// The mark tells a value from a keyword of the same spelling: a quoted "flags" can be a title or
// an echo tag, a bare one is the keyword.
struct Token {
    std::string text;
    bool quoted = false;
};

// Finds the end of a word in the raw line and resolves its escapes afterwards. A blank written as
// \x20 therefore does not split an unquoted word.
std::vector<Token> tokenize(std::string_view line, int lineNumber) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
            continue;
        }
        if (line[i] == '"') {
            // Looks for the closing quote and steps over a backslash together with the character
            // after it, so \" does not end the value. With a backslash as the last character j
            // lands past the end, which the test below reports as unterminated.
            std::size_t j = i + 1;
            while (j < line.size() && line[j] != '"') j += line[j] == '\\' ? 2 : 1;
            if (j >= line.size()) fail(lineNumber, "unterminated quoted value");
            tokens.push_back({unescape(line.substr(i + 1, j - i - 1), true), true});
            i = j + 1;
        } else {
            // Inside an unquoted word a double quote is an ordinary character: ab"c is one word.
            std::size_t j = i;
            while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
            tokens.push_back({unescape(line.substr(i, j - i), false), false});
            i = j;
        }
    }
    return tokens;
}

// Parts that are not given stay 0, so an address without a point has point 0.
struct Address {
    unsigned zone = 0, net = 0, node = 0, point = 0;
};

// Reads the statement's words as keyword/value pairs, in any order, each at most once.
class Statement {
  public:
    Statement(std::vector<Token> tokens, int line) : tokens_(std::move(tokens)), line_(line) {}

    int Line() const { return line_; }
    // Needs at least one token. walk sees to that, as it drops blank lines before it builds a
    // Statement.
    const std::string& Keyword() const { return tokens_.front().text; }

    // The next word when it is not one of the keywords the statement knows.
    std::optional<std::string> Positional(const std::vector<std::string_view>& keywords) {
        // A keyword is left unread for Pairs. In `packet DEMO sysop "Sam"` the call for the BBS
        // name stops at sysop and the default name stays, while a quoted "sysop" would become the
        // name. With an empty keyword list the next word is taken whatever it says.
        if (next_ >= tokens_.size()) return std::nullopt;
        const Token& t = tokens_[next_];
        if (!t.quoted)
            for (std::string_view k : keywords)
                if (t.text == k) return std::nullopt;
        ++next_;
        return t.text;
    }

    // Hands out the token with its quoted mark, which the pdq statement needs to tell its flags
    // keyword from a tag.
    std::optional<Token> NextToken() {
        if (next_ >= tokens_.size()) return std::nullopt;
        return tokens_[next_++];
    }

    // Walks the remaining pairs; `take` returns false for an unknown keyword.
    template <typename Take>
    void Pairs(const std::vector<std::string_view>& flagsWithoutValue, Take take) {
        // Holds the keywords met so far in this statement, so a repeated one is an error and does
        // not silently replace the first value.
        std::vector<std::string> seen;
        while (next_ < tokens_.size()) {
            const Token& key = tokens_[next_++];
            // A quoted word where a keyword is due is a leftover value, such as a second title,
            // and is reported as one.
            if (key.quoted) fail(line_, "unexpected value \"" + key.text + "\"");
            for (const std::string& s : seen)
                if (s == key.text) fail(line_, "'" + key.text + "' given twice");
            seen.push_back(key.text);
            // Bare keywords take no second word, so in `area 1 TEST noindex flags 9` the word
            // after noindex is read as the next keyword.
            bool bare = false;
            for (std::string_view f : flagsWithoutValue) bare = bare || key.text == f;
            if (bare) {
                if (!take(key.text, std::string())) fail(line_, "unknown word '" + key.text + "'");
                continue;
            }
            if (next_ >= tokens_.size()) fail(line_, "'" + key.text + "' needs a value");
            // The word after a keyword is its value whatever it looks like: `login sysop` sets the
            // login name to "sysop".
            const std::string& value = tokens_[next_++].text;
            if (!take(key.text, value)) fail(line_, "unknown word '" + key.text + "'");
        }
    }

    // Decimal, or hex after "0x".
    unsigned Number(const std::string& key, const std::string& value, unsigned long max) const {
        // A lone "0x" is too short to count as hexadecimal. It is read as decimal, stops at the x
        // and is refused.
        const bool hex =
            value.size() > 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X');
        const std::string digits = hex ? value.substr(2) : value;
        char* end = nullptr;
        const unsigned long v = std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
        // The test of the first character refuses signs and leading blanks, which strtoul would
        // accept; "-1" would come back as a huge value. `*end` refuses trailing characters as in
        // "12a", and a number too large for the type comes back as ULONG_MAX, which exceeds the
        // limits the callers pass.
        if (digits.empty() || !std::isxdigit(static_cast<unsigned char>(digits[0])) || *end ||
            v > max)
            fail(line_, "'" + key + "' wants a number up to " + std::to_string(max) + ", not '" +
                            value + "'");
        return static_cast<unsigned>(v);
    }

    // Decimal only, up to the largest signed 32-bit value. Input beyond the range of long long is
    // clamped by strtoll and then fails the same upper test.
    long long BigNumber(const std::string& key, const std::string& value) const {
        char* end = nullptr;
        const long long v = std::strtoll(value.c_str(), &end, 10);
        if (value.empty() || *end || v < 0 || v > 0x7FFFFFFFLL)
            fail(line_, "'" + key + "' wants a number up to 2147483647, not '" + value + "'");
        return v;
    }

    // Reads one number in each turn and then the separator that must follow it. For "2:332/100"
    // the turns give 2, 332 and 100, and the third one returns at the end of the text with point
    // 0. "2:332/100.5" goes on to a fourth turn if `withPoint` is set and is refused if not.
    Address ParseAddress(const std::string& value, bool withPoint) const {
        Address a;
        unsigned* parts[] = {&a.zone, &a.net, &a.node, &a.point};
        const char seps[] = {':', '/', '.'};
        std::size_t at = 0;
        for (int i = 0; i < 4; ++i) {
            std::size_t end = at;
            while (end < value.size() && std::isdigit(static_cast<unsigned char>(value[end])))
                ++end;
            const std::size_t len = end - at;
            // An empty part, as in "2:/5", ends the parse. Five digits at most keep strtoul far
            // from overflow, and the limit of a 16-bit word is tested on the result.
            if (len == 0 || len > 5) break;
            const unsigned long v = std::strtoul(value.substr(at, len).c_str(), nullptr, 10);
            if (v > 65535) break;
            *parts[i] = static_cast<unsigned>(v);
            // Zone, net and node are required: text that ends earlier, such as "2:332", is not
            // returned here and fails below.
            if (end == value.size() && i >= 2) return a;
            // The test for i == 3 has to come first, as `seps` has three elements and the later
            // operand would read past them.
            if (i == 3 || end == value.size() || value[end] != seps[i] || (i == 2 && !withPoint))
                break;
            at = end + 1;
        }
        // Every break above ends up here, so a malformed address gives the same message whichever
        // part is wrong.
        fail(line_, std::string("'") + value + "' is not an address " +
                        (withPoint ? "Z:N/F[.P]" : "Z:N/F"));
    }

  private:
    std::vector<Token> tokens_;
    int line_;
    // Starts at 1 because word 0 is the statement's own keyword.
    std::size_t next_ = 1;
};

// Measures the value after its escapes are resolved, so \x81 counts as one byte. A value of
// exactly `width` bytes is accepted.
void checkWidth(const Statement& st, const std::string& what, const std::string& value,
                std::size_t width) {
    if (value.size() > width)
        fail(st.Line(),
             what + " '" + value + "' is longer than " + std::to_string(width) + " bytes");
}

// The description's lines, split on LF with a CR before it dropped.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(std::move(line));
        start = end + 1;
    }
    return out;
}

// A "|" line's text, with its CR LF end.
std::string textLine(const std::string& line) {
    // The caller passes the line from its "|" on, so the first character is the one to drop.
    std::string_view body = std::string_view(line).substr(1);
    // Only one blank goes; further ones belong to the text, so indented lines keep their
    // indentation.
    if (!body.empty() && body.front() == ' ') body.remove_prefix(1);
    std::string out;
    // Tested before the escapes are resolved, which leaves a way to write the two characters
    // themselves at the start of a line: \x5EA gives a plain "^A".
    if (body.substr(0, 2) == "^A") {
        out += '\x01';
        body.remove_prefix(2);
    }
    return out + unescape(body, false) + "\r\n";
}

bool ignored(const std::string& line) {
    const std::size_t first = line.find_first_not_of(" \t");
    return first == std::string::npos || line[first] == '#';
}

// Drives both parsers. Statements go to `handle`, which may point *textTarget at a string; the "|"
// lines that follow are appended to it. Ignored lines are counted as well, so the numbers in
// errors match the file.
template <typename Handle>
void walk(const std::string& text, const char* firstKeyword, Handle handle,
          std::string** textTarget) {
    int number = 0;
    bool started = false;
    for (const std::string& line : lines(text)) {
        ++number;
        const std::size_t first = line.find_first_not_of(" \t");
        // Comes before the check for comments and the splitting into words, so quotes and "#" in a
        // text line are plain content. Comments and blank lines between two text lines do not end
        // the text.
        if (first != std::string::npos && line[first] == '|') {
            if (!*textTarget) fail(number, "text line without a msg, newfiles or member");
            **textTarget += textLine(line.substr(first));
            continue;
        }
        if (ignored(line)) continue;
        Statement st(tokenize(line, number), number);
        // The opening statement must come first and may come only once, which means handlers can
        // rely on the id being set before anything else is read.
        if (st.Keyword() != firstKeyword && !started)
            fail(number, std::string("the first statement must be '") + firstKeyword + "'");
        if (st.Keyword() == firstKeyword && started)
            fail(number, std::string("a second '") + firstKeyword + "' statement");
        // The target is cleared before the handler runs. Text after a statement that takes none,
        // such as `area`, is thus an error, and no pointer into a vector is used after a later
        // push_back may have moved its elements.
        started = true;
        *textTarget = nullptr;
        handle(st);
    }
    if (!started) fail(number, std::string("no '") + firstKeyword + "' statement");
}

}  // namespace

PacketSpec ParsePacketDescription(const std::string& text) {
    PacketSpec spec;
    spec.areas.clear();
    // Shared by the handler, which sets it, and walk, which appends through it and clears it.
    std::string* target = nullptr;
    walk(
        text, "packet",
        [&](Statement& st) {
            const std::string& kw = st.Keyword();
            if (kw == "packet") {
                // The empty keyword list makes the first word the id even if it spells a keyword:
                // `packet login` has the id "login".
                const auto id = st.Positional({});
                if (!id || id->empty()) fail(st.Line(), "'packet' needs an id");
                spec.id = *id;
                // Eight bytes fit the header's nine-byte packet id field together with its NUL.
                checkWidth(st, "id", spec.id, 8);
                // Has to name all the keywords handled below. One left out would be taken for the
                // BBS name when it directly follows the id.
                const std::vector<std::string_view> keys = {
                    "sysop", "login", "alias", "address", "uflags", "lineends", "nofinalend"};
                if (auto name = st.Positional(keys)) spec.bbsName = *name;
                checkWidth(st, "BBS name", spec.bbsName, 65);
                // Returning false makes Pairs report the word as unknown with the line number. The
                // bare word is listed in the first argument so that no value is read for it.
                st.Pairs({"nofinalend"}, [&](const std::string& k, const std::string& v) {
                    if (k == "nofinalend") {
                        spec.finalLineEnd = false;
                    } else if (k == "lineends") {
                        if (v == "cr")
                            spec.lineEnds = LineEnds::Cr;
                        else if (v == "lf")
                            spec.lineEnds = LineEnds::Lf;
                        else if (v == "crlf")
                            spec.lineEnds = LineEnds::CrLf;
                        else
                            fail(st.Line(), "'lineends' is cr, crlf or lf, not '" + v + "'");
                    } else if (k == "sysop") {
                        checkWidth(st, "sysop", v, 41);
                        spec.sysop = v;
                    } else if (k == "login") {
                        checkWidth(st, "login", v, 43);
                        spec.login = v;
                    } else if (k == "alias") {
                        checkWidth(st, "alias", v, 43);
                        spec.alias = v;
                    } else if (k == "address") {
                        const Address a = st.ParseAddress(v, true);
                        spec.zone = a.zone;
                        spec.net = a.net;
                        spec.node = a.node;
                        spec.point = a.point;
                    } else if (k == "uflags") {
                        spec.userFlags = st.Number(k, v, 65535);
                    } else {
                        return false;
                    }
                    return true;
                });
            } else if (kw == "area") {
                BuilderArea area;
                const std::vector<std::string_view> keys = {"flags", "personal", "noindex"};
                const auto number = st.Positional(keys);
                // A keyword where the tag is due gives no tag, so `area 1 flags 9` is refused and
                // does not create an area called "flags". A missing number takes the same path.
                const auto tag = number ? st.Positional(keys) : std::nullopt;
                if (!tag) fail(st.Line(), "'area' needs a number and an echo tag");
                area.number = *number;
                area.echoTag = *tag;
                checkWidth(st, "area number", area.number, 6);
                checkWidth(st, "echo tag", area.echoTag, 21);
                if (auto title = st.Positional(keys)) area.title = *title;
                checkWidth(st, "title", area.title, 50);
                // `personal 0` is stored as an override of 0. Leaving it out is different: the
                // count is then worked out from the addressees.
                st.Pairs({"noindex"}, [&](const std::string& k, const std::string& v) {
                    if (k == "flags")
                        area.flags = st.Number(k, v, 65535);
                    else if (k == "personal")
                        area.personalOverride = st.Number(k, v, 65535);
                    else if (k == "noindex")
                        area.inIndex = false;
                    else
                        return false;
                    return true;
                });
                spec.areas.push_back(std::move(area));
            } else if (kw == "msg") {
                // A message goes into the area declared last, so areas cannot be filled in turns.
                if (spec.areas.empty()) fail(st.Line(), "'msg' before any 'area'");
                BuilderArea& area = spec.areas.back();
                // BuildPacketFiles refuses this case and the size limit below as well, but it
                // cannot name the line of the description.
                if (!area.inIndex) fail(st.Line(), "'msg' in an area marked noindex");
                if (area.messages.size() >= 65535)
                    fail(st.Line(), "area " + area.echoTag + " holds more than 65535 messages");
                BuilderMessage m;
                st.Pairs({}, [&](const std::string& k, const std::string& v) {
                    if (k == "from") {
                        checkWidth(st, "from", v, 36);
                        m.from = v;
                    } else if (k == "to") {
                        checkWidth(st, "to", v, 36);
                        m.to = v;
                    } else if (k == "subj") {
                        checkWidth(st, "subject", v, 72);
                        m.subject = v;
                    } else if (k == "date") {
                        checkWidth(st, "date", v, 20);
                        m.date = v;
                    } else if (k == "addr") {
                        // The point is refused here because a message header has no field for it;
                        // a reply's address may have one.
                        const Address a = st.ParseAddress(v, false);
                        m.zone = a.zone;
                        m.net = a.net;
                        m.node = a.node;
                    } else if (k == "number") {
                        // 0 is accepted but means the same as leaving it out: the message gets its
                        // place in the area.
                        m.number = st.Number(k, v, 65535);
                    } else if (k == "replyto") {
                        m.replyTo = st.Number(k, v, 65535);
                    } else if (k == "flags") {
                        m.flags = st.Number(k, v, 65535);
                    } else {
                        return false;
                    }
                    return true;
                });
                // Stored first and pointed at afterwards, since the target must be the element in
                // the vector and not the local `m`.
                area.messages.push_back(std::move(m));
                target = &area.messages.back().text;
            } else if (kw == "newfiles") {
                if (st.Positional({})) fail(st.Line(), "'newfiles' takes no value");
                if (spec.newFiles) fail(st.Line(), "a second 'newfiles' statement");
                // Creates an empty text at once, so the statement alone, with no text lines after
                // it, still yields the member.
                spec.newFiles.emplace();
                target = &*spec.newFiles;
            } else if (kw == "member" || kw == "bulletin") {
                const auto name = st.Positional({});
                if (!name || name->empty()) fail(st.Line(), "'" + kw + "' needs a name");
                if (st.Positional({})) fail(st.Line(), "'" + kw + "' takes one name");
                // A bulletin is a member that the INF header also names, so it is checked and
                // listed here and then goes on through the member code. The limits match the five
                // header slots, whose names infHeader would otherwise cut or drop.
                if (kw == "bulletin") {
                    if (spec.readerFiles.size() == 5 || name->size() > 12)
                        fail(st.Line(), "at most five bulletins of 12 characters");
                    spec.readerFiles.push_back(*name);
                }
                spec.extraMembers.emplace_back(*name, std::string());
                target = &spec.extraMembers.back().second;
            } else {
                fail(st.Line(), "unknown statement '" + kw + "'");
            }
        },
        &target);
    return spec;
}

// Runs on the same walk with other statements. Here the login and alias have no default names;
// they stay empty unless the `reply` statement gives them.
ReplySpec ParseReplyDescription(const std::string& text) {
    ReplySpec spec;
    std::string* target = nullptr;
    walk(
        text, "reply",
        [&](Statement& st) {
            const std::string& kw = st.Keyword();
            if (kw == "reply") {
                const auto id = st.Positional({});
                if (!id || id->empty()) fail(st.Line(), "'reply' needs an id");
                spec.id = *id;
                checkWidth(st, "id", spec.id, 8);
                st.Pairs({}, [&](const std::string& k, const std::string& v) {
                    if (k == "login") {
                        checkWidth(st, "login", v, 43);
                        spec.login = v;
                    } else if (k == "alias") {
                        checkWidth(st, "alias", v, 43);
                        spec.alias = v;
                    } else {
                        return false;
                    }
                    return true;
                });
            } else if (kw == "pdq") {
                // A list that is not empty is enough to show an earlier `pdq`, because one without
                // tags is refused at the end of this branch.
                if (!spec.pdqEchoTags.empty()) fail(st.Line(), "a second 'pdq' statement");
                // The flags may stand before, between or after the tags.
                bool flagsSeen = false;
                // Pairs does not fit an open list of tags, so the words are read one by one: `pdq
                // A flags 5 B` gives the tags A and B with flags 5. A quoted "flags" is taken as a
                // tag.
                while (auto word = st.NextToken()) {
                    if (!word->quoted && word->text == "flags") {
                        if (flagsSeen) fail(st.Line(), "'flags' given twice");
                        const auto value = st.NextToken();
                        if (!value) fail(st.Line(), "'flags' needs a value");
                        spec.pdqFlags = st.Number("flags", value->text, 65535);
                        flagsSeen = true;
                        continue;
                    }
                    checkWidth(st, "echo tag", word->text, 21);
                    spec.pdqEchoTags.push_back(word->text);
                }
                if (spec.pdqEchoTags.empty()) fail(st.Line(), "'pdq' needs at least one echo tag");
            } else if (kw == "msg") {
                BuilderReply r;
                st.Pairs({}, [&](const std::string& k, const std::string& v) {
                    if (k == "from") {
                        checkWidth(st, "from", v, 36);
                        r.from = v;
                    } else if (k == "to") {
                        checkWidth(st, "to", v, 36);
                        r.to = v;
                    } else if (k == "subj") {
                        checkWidth(st, "subject", v, 72);
                        r.subject = v;
                    } else if (k == "area") {
                        checkWidth(st, "echo tag", v, 21);
                        r.echoTag = v;
                    } else if (k == "areaflags") {
                        r.areaFlags = st.Number(k, v, 65535);
                    } else if (k == "addr") {
                        // Accepts an optional point; without one r.point becomes 0.
                        const Address a = st.ParseAddress(v, true);
                        r.zone = a.zone;
                        r.net = a.net;
                        r.node = a.node;
                        r.point = a.point;
                    } else if (k == "attr") {
                        r.attributes = st.Number(k, v, 65535);
                    } else if (k == "date") {
                        // The value does not fit the 16-bit limit of the other numbers, so it has
                        // a reader of its own, which takes no hexadecimal.
                        r.date = st.BigNumber(k, v);
                    } else if (k == "file") {
                        // WriteReplyFiles turns this name into a path and checks it again; the
                        // test here adds the line number. An empty name passes and is replaced by
                        // a numbered one when the reply is written.
                        checkWidth(st, "file name", v, 12);
                        if (v.find_first_of("/\\") != std::string::npos || v == "." || v == "..")
                            fail(st.Line(), "file name '" + v + "' is not a plain name");
                        r.fileName = v;
                    } else {
                        return false;
                    }
                    return true;
                });
                // As with mail messages, the reply is moved into the vector before the target is
                // set to its text.
                spec.replies.push_back(std::move(r));
                target = &spec.replies.back().text;
            } else {
                fail(st.Line(), "unknown statement '" + kw + "'");
            }
        },
        &target);
    return spec;
}

}  // namespace vm::testing
