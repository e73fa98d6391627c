/*
 * Converts text between code pages and UTF-8 through tables that are built once and then shared. A
 * page name, in whatever known spelling, is resolved by FindPage; Table then fetches or builds the
 * page's table, asking iconv for each byte's character, and keeps it under a mutex for the rest of
 * the run. DecodeText and EncodeText work from that table alone, so iconv is not called per text.
 * Bytes that stand for no character pass through UTF-8 as U+E000 + byte, and both directions must
 * agree on that range.
 */
#include "formats/code_page.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

namespace vm {

namespace {

struct KnownPage {
    const char* name;   // as written after "CHRS:"
    const char* iconv;  // as the C library knows it
    std::vector<std::string_view> aliases;
};

// FidoNet software names its pages in several ways; "+7_FIDO" is the Russian networks' CP866.
const std::vector<KnownPage>& Pages() {
    // Built once and never changed afterwards, so pointers to its entries and names can be handed
    // out freely. The order here is also the order KnownCodePages() returns.
    static const std::vector<KnownPage> pages = {
        {"CP437", "CP437", {"IBMPC", "IBM437", "PC-8", "437"}},
        {"CP850", "CP850", {"IBM850", "850"}},
        {"CP852", "CP852", {"IBM852", "852"}},
        {"CP866", "CP866", {"IBM866", "866", "+7_FIDO", "+7"}},
        {"CP1251", "WINDOWS-1251", {"WINDOWS-1251"}},
        {"CP1252", "WINDOWS-1252", {"WINDOWS-1252"}},
        {"LATIN-1", "ISO-8859-1", {"ISO-8859-1", "ISO8859-1", "LATIN1", "8859-1"}},
        {"LATIN-2", "ISO-8859-2", {"ISO-8859-2", "ISO8859-2", "LATIN2", "8859-2"}},
        {"KOI8-R", "KOI8-R", {"KOI8"}},
        {"UTF-8", "UTF-8", {"UTF8"}},
    };
    return pages;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // The cast to unsigned char matters: toupper is undefined for the negative values a plain char
    // can have from 0x80 up.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Names must match in full, case aside: "+7" and "+7_FIDO" are therefore separate aliases. The
// result is null for an unknown name.
const KnownPage* FindPage(std::string_view name) {
    for (const KnownPage& page : Pages()) {
        if (SameName(page.name, name)) return &page;
        for (std::string_view alias : page.aliases)
            if (SameName(alias, name)) return &page;
    }
    return nullptr;
}

// First of the 256 private-use characters standing for bytes: an undefined byte 0x98 becomes
// U+E098, and encoding subtracts this base again.
constexpr char32_t kStandIn = 0xE000;
constexpr char32_t kNoCharacter = 0xFFFFFFFF;

// Writes one to four bytes by the size of `c`, without checking for surrogates or values above
// U+10FFFF. U+0416 takes the two-byte branch: 0xC0 | 0x10 and 0x80 | 0x16 give D0 96.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The character of the well-formed UTF-8 sequence at `p`, and its length; length 0 when the
// bytes there are no such sequence (overlong forms and surrogates included).
std::size_t NextUtf8(const unsigned char* p, std::size_t left, char32_t& c) {
    // The first byte is read unchecked, so `left` must be at least 1. Callers must test the
    // returned length before using `c`, which may be unset or half built when it is 0.
    const unsigned char lead = p[0];
    if (lead < 0x80) {
        c = lead;
        return 1;
    }
    std::size_t n;
    char32_t min;
    // C0 and C1 could only start overlong forms, bytes above F4 only values past U+10FFFF, and 80
    // to BF are continuation bytes; they all fall through to the 0 below.
    if (lead >= 0xC2 && lead <= 0xDF) {
        n = 2, min = 0x80, c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3, min = 0x800, c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4, min = 0x10000, c = lead & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is malformed; this also keeps the loop from
    // reading past the end.
    if (left < n) return 0;
    for (std::size_t i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        c = (c << 6) | (p[i] & 0x3F);
    }
    // The lead byte alone does not rule out every bad form: E0 80 AF decodes to 0x2F, below the
    // 0x800 that three bytes must reach.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    return n;
}

// A page's 256 characters, and the way back.
struct PageTable {
    // When set, the two members below stay unfilled, so code must test this before looking
    // anything up in them.
    bool utf8 = false;
    std::array<char32_t, 256> characters{};
    std::unordered_map<char32_t, unsigned char> bytes;
};

std::unique_ptr<PageTable> BuildTable(const char* iconvName) {
    auto table = std::make_unique<PageTable>();
    if (SameName(iconvName, "UTF-8")) {
        table->utf8 = true;
        return table;
    }
    // Naming the byte order keeps iconv from putting a byte order mark before the character, which
    // would break the four-byte test below.
    iconv_t cd = iconv_open("UTF-32LE", iconvName);
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::invalid_argument(std::string("unknown code page ") + iconvName);
    for (int b = 0; b < 256; ++b) {
        char in = static_cast<char>(b);
        unsigned char out[16];
        char* inPtr = &in;
        char* outPtr = reinterpret_cast<char*>(out);
        std::size_t inLeft = 1, outLeft = sizeof out;
        // Returns the converter to its initial state, so that a byte that failed cannot affect the
        // next one.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // Exactly four bytes of output means exactly one character; anything else makes the byte
        // undefined in this page.
        const bool ok =
            iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1) &&
            sizeof out - outLeft == 4;
        const char32_t c = ok ? static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 |
                                                      static_cast<char32_t>(out[3]) << 24)
                              : kNoCharacter;
        table->characters[b] = ok ? c : kStandIn + b;
        // emplace keeps an existing entry, so if two bytes gave the same character, encoding would
        // choose the lower byte.
        if (ok) table->bytes.emplace(c, static_cast<unsigned char>(b));
    }
    iconv_close(cd);
    return table;
}

const PageTable& Table(const char* codePage) {
    // Callers pass the same few names again and again (the known pages' own pointers): the
    // last one found is kept, so a listing decoding every cell does not search each time.
    thread_local const char* lastName = nullptr;
    thread_local const PageTable* lastTable = nullptr;
    if (codePage == lastName) return *lastTable;
    static std::mutex guard;
    static std::map<std::string, std::unique_ptr<PageTable>, std::less<>> tables;
    // Every alias leads to the table stored under the canonical name, so "IBMPC" and "CP437" share
    // one object; Transcode relies on this. A name not in Pages() is passed to iconv as it stands.
    const KnownPage* known = FindPage(codePage);
    const std::string_view name = known ? known->name : codePage;
    // Held while building too, so two threads never build the same table twice. If BuildTable
    // throws, nothing is stored and the next call tries again.
    std::lock_guard lock(guard);
    auto found = tables.find(name);
    if (found == tables.end())
        found =
            tables.emplace(std::string(name), BuildTable(known ? known->iconv : codePage)).first;
    // Only names of our own table stay valid for the run; a caller's string may not.
    if (known && known->name == codePage) {
        lastName = codePage;
        lastTable = found->second.get();
    }
    // The reference outlives the lock: entries are never removed, and each table sits behind its
    // own unique_ptr.
    return *found->second;
}

// The capital of a small letter of the Latin, Greek and Cyrillic alphabets mail is written in;
// any other character stands for itself.
char32_t Capital(char32_t c) {
    if (c >= U'a' && c <= U'z') return c - 0x20;
    // 0xF7 is the division sign, which sits among the small letters but has no capital.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
    if (c == 0xFF) return 0x178;
    if (c >= 0x100 && c <= 0x17F) {
        // Latin Extended-A pairs its letters capital first, except in three runs.
        const bool oddCapitals = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        // These have no capital next to them in the block, so the pairing rule below would give a
        // wrong letter.
        if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
        // By the parity rule U+0101 gives U+0100, while in the odd runs U+013A gives U+0139.
        return oddCapitals ? ((c & 1) ? c : c - 1) : ((c & 1) ? c - 1 : c);
    }
    // The final sigma U+03C2 shares its capital with the ordinary one; subtracting 0x20 would land
    // on the unassigned U+03A2.
    if (c >= 0x3B1 && c <= 0x3C9) return c == 0x3C2 ? 0x3A3 : c - 0x20;
    if (c == 0x3AC) return 0x386;
    if (c >= 0x3AD && c <= 0x3AF) return c - 0x25;
    if (c == 0x3CC) return 0x38C;
    if (c == 0x3CD || c == 0x3CE) return c - 0x3F;
    if (c >= 0x430 && c <= 0x44F) return c - 0x20;
    if (c >= 0x450 && c <= 0x45F) return c - 0x50;
    return c;
}

// The nearest plain letters of the accented Latin letters (U+00C0 to U+017F) and of the
// typographic signs mail is written with, for a page that lacks them.
std::string_view Nearest(char32_t c) {
    static constexpr std::string_view latin1 =
        "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYTsaaaaaaaceeeeiiiidnooooo/ouuuuyty";
    static constexpr std::string_view extendedA =
        "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIiIiJjKkkLlLlLlLlLlNnNnNnnNnOoOoOoOoRr"
        "RrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";
    // Each string is indexed by the distance from its block's start (U+00E9 is index 41, "e"), so
    // one letter too few would shift all that follow.
    static_assert(latin1.size() == 64 && extendedA.size() == 128);
    if (c >= 0xC0 && c <= 0xFF) return latin1.substr(c - 0xC0, 1);
    if (c >= 0x100 && c <= 0x17F) return extendedA.substr(c - 0x100, 1);
    switch (c) {
        case 0xA0:
            return " ";
        case 0x2018:
        case 0x2019:
        case 0x201A:
        case 0x201B:
        case 0xB4:
            return "'";
        case 0x201C:
        case 0x201D:
        case 0x201E:
        case 0xAB:
        case 0xBB:
            return "\"";
        case 0x2010:
        case 0x2011:
        case 0x2012:
        case 0x2013:
        case 0x2014:
        case 0x2212:
            return "-";
        // The one replacement longer than a single character, which is why EncodeText loops over
        // the result.
        case 0x2026:
            return "...";
        case 0x2022:
            return "*";
        default:
            return "?";
    }
}

void Unwritable(std::string* unwritable, const unsigned char* p, std::size_t n) {
    if (!unwritable) return;
    const std::string_view character(reinterpret_cast<const char*>(p), n);
    // Searching by whole sequence is enough to avoid repeats, since one UTF-8 character never
    // matches inside another.
    if (unwritable->find(character) == std::string::npos) unwritable->append(character);
}

}  // namespace

const std::vector<const char*>& KnownCodePages() {
    static const std::vector<const char*> names = [] {
        std::vector<const char*> out;
        // These are the pointers held in Pages(), so passing one of them to Table() can use its
        // remembered last table.
        for (const KnownPage& page : Pages()) out.push_back(page.name);
        return out;
    }();
    return names;
}

const char* CanonicalCodePage(std::string_view name) {
    const KnownPage* page = FindPage(name);
    return page ? page->name : nullptr;
}

int CodePageLevel(const char* codePage) {
    // Aliases are not resolved here: "UTF8" would count as level 2, so pass a name from
    // CanonicalCodePage.
    return SameName(codePage, "UTF-8") ? 4 : 2;
}

bool IsUtf8(const char* codePage) {
    return CodePageLevel(codePage) == 4;
}

namespace {

bool IsContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

std::size_t CharacterCount(std::string_view text, bool utf8) {
    if (!utf8) return text.size();
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return !IsContinuationByte(c); }));
}

std::size_t BytesOfCharacters(std::string_view text, std::size_t count, bool utf8) {
    if (!utf8) return std::min(text.size(), count);
    std::size_t characters = 0;
    // Stops at the first byte of the character after the last one wanted. For "éa" and a count of
    // 1, that is offset 2, behind both bytes of the "é".
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!IsContinuationByte(text[i]) && characters++ == count) return i;
    return text.size();
}

const char* MessageCodePage(const std::vector<std::string>& lines, const char* fallback) {
    for (const std::string& line : lines) {
        if (line.empty() || line[0] != '\x01') continue;
        std::string_view rest = std::string_view(line).substr(1);
        std::size_t tag = 0;
        if (rest.size() >= 5 && SameName(rest.substr(0, 5), "CHRS:"))
            tag = 5;
        else if (rest.size() >= 8 && SameName(rest.substr(0, 8), "CHARSET:"))
            tag = 8;
        if (tag == 0) continue;
        rest.remove_prefix(tag);
        const std::size_t start = rest.find_first_not_of(" \t");
        // The first tag line decides, even when it names nothing: later lines are not searched.
        if (start == std::string_view::npos) return fallback;
        rest.remove_prefix(start);
        // The name ends at the next blank, which drops the level: "CHRS: IBMPC 2" gives "CP437".
        const char* page = CanonicalCodePage(rest.substr(0, rest.find_first_of(" \t")));
        return page ? page : fallback;
    }
    return fallback;
}

std::string ChrsLine(const char* codePage) {
    // The literal is split because "\x01C" would be read as the single hex escape 1C.
    return "\x01"
           "CHRS: " +
           std::string(codePage) + " " + std::to_string(CodePageLevel(codePage));
}

std::string DecodeText(std::string_view bytes, const char* codePage) {
    const PageTable& table = Table(codePage);
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    for (std::size_t i = 0; i < size;) {
        // Plain ASCII is copied directly, but only where the page agrees that the byte means its
        // ASCII character.
        if (p[i] < 0x80 && (table.utf8 || table.characters[p[i]] == p[i])) {
            out += static_cast<char>(p[i++]);
            continue;
        }
        if (!table.utf8) {
            AppendUtf8(out, table.characters[p[i++]]);
            continue;
        }
        char32_t c;
        const std::size_t n = NextUtf8(p + i, size - i, c);
        // The bytes EE 82 98 spell U+E098, so they become U+E0EE, U+E082 and U+E098, and encoding
        // restores all three.
        if (n == 0 || (c >= kStandIn && c <= kStandIn + 0xFF)) {
            // Written back as the byte it was; a real stand-in character would come back as a
            // byte too, so the three bytes of one are taken one by one.
            AppendUtf8(out, kStandIn + p[i++]);
            continue;
        }
        out.append(bytes.substr(i, n));
        i += n;
    }
    return out;
}

std::string AsUtf8(std::string_view bytes, const char* legacyPage) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    for (std::size_t i = 0; i < bytes.size();) {
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        char32_t c;
        const std::size_t n = NextUtf8(p + i, bytes.size() - i, c);
        // A single malformed sequence makes the whole text legacy, including parts already passed
        // as valid. Pure ASCII never gets here and is returned unchanged.
        if (n == 0) return DecodeText(bytes, legacyPage);
        i += n;
    }
    return std::string(bytes);
}

std::string EncodeText(std::string_view utf8, const char* codePage, std::string* unwritable) {
    const PageTable& table = Table(codePage);
    std::string out;
    out.reserve(utf8.size());
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t size = utf8.size();
    for (std::size_t i = 0; i < size;) {
        char32_t c;
        const std::size_t n = NextUtf8(p + i, size - i, c);
        if (n == 0) {
            out += '?';
            ++i;
            continue;
        }
        const std::size_t at = i;
        i += n;
        if (c >= kStandIn && c <= kStandIn + 0xFF) {
            out += static_cast<char>(c - kStandIn);
            continue;
        }
        if (table.utf8) {
            out.append(utf8.substr(at, n));
            continue;
        }
        if (c < 0x80 && table.characters[c] == c) {
            out += static_cast<char>(c);
            continue;
        }
        if (auto found = table.bytes.find(c); found != table.bytes.end()) {
            out += static_cast<char>(found->second);
            continue;
        }
        // Records the original character, not its replacement, so the caller can tell the user
        // what was lost.
        Unwritable(unwritable, p + at, n);
        for (char letter : Nearest(c)) {
            // The replacement letters are looked up in the page as well, since it need not have
            // them at their ASCII positions.
            const auto found = table.bytes.find(static_cast<unsigned char>(letter));
            out += found != table.bytes.end() ? static_cast<char>(found->second) : '?';
        }
    }
    return out;
}

std::array<unsigned char, 256> CaseFolding(const char* codePage) {
    std::array<unsigned char, 256> fold{};
    for (int b = 0; b < 256; ++b) fold[b] = static_cast<unsigned char>(b);
    for (int b = 'a'; b <= 'z'; ++b) fold[b] = static_cast<unsigned char>(b - 'a' + 'A');
    const PageTable& table = Table(codePage);
    // Bytes from 0x80 up are parts of longer sequences in UTF-8, so folding them singly would
    // corrupt characters.
    if (table.utf8) return fold;
    for (int b = 0x80; b < 256; ++b) {
        const char32_t c = table.characters[b];
        const char32_t capital = Capital(c);
        if (capital == c) continue;
        const auto found = table.bytes.find(capital);
        // In CP866 byte 0xA0 (U+0430) folds to 0x80 (U+0410). In CP437 the "ÿ" at 0x98 stays as it
        // is, because the page has no capital for it.
        if (found != table.bytes.end()) fold[b] = found->second;
    }
    return fold;
}

std::string Transcode(std::string_view bytes, const char* from, const char* to,
                      std::string* unwritable) {
    // Comparing addresses works because Table keeps one object per known page, whatever alias is
    // used. The bytes then come back untouched.
    if (&Table(from) == &Table(to)) return std::string(bytes);
    return EncodeText(DecodeText(bytes, from), to, unwritable);
}

}  // namespace vm
