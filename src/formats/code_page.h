// The code pages of FidoNet mail and the one conversion between their bytes and UTF-8. A
// single-byte page is read through a table of its 256 bytes; a byte the page leaves undefined,
// and a byte of UTF-8 text that is no UTF-8, becomes a private-use stand-in (U+E000 + byte)
// that encoding turns back into the same byte, so reading and writing back never changes a
// byte nobody edited.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace vm {

// The page of packet headers and of texts that do not name theirs.
inline constexpr const char* kDefaultCodePage = "CP437";

// The pages the user may choose for a BBS, by the names written after "CHRS:" (and shown).
const std::vector<const char*>& KnownCodePages();
// The known page a name stands for ("IBMPC" is CP437, "ISO-8859-1" is LATIN-1, case ignored);
// nullptr for a name we do not know. The pointer stays valid for the whole run.
const char* CanonicalCodePage(std::string_view name);
// The level written after the page's name in a CHRS line: 4 for UTF-8, 2 for the others.
int CodePageLevel(const char* codePage);
// UTF-8, whose characters take one to four bytes; every other page takes one byte each.
bool IsUtf8(const char* codePage);
// The characters of `text`: its bytes, or in `utf8` text the bytes that are no continuation
// byte (each character's first).
std::size_t CharacterCount(std::string_view text, bool utf8);
// The bytes of the first `count` characters of `text` (all of a shorter text), so that a cut
// there never splits a UTF-8 character in two.
std::size_t BytesOfCharacters(std::string_view text, std::size_t count, bool utf8);

// The page a message's text names in its first `^ACHRS:` or `^ACHARSET:` control line, among
// `lines`; `fallback` when it names none or one we do not know.
const char* MessageCodePage(const std::vector<std::string>& lines, const char* fallback);
// The control line a written message carries to name its page, without a line end.
std::string ChrsLine(const char* codePage);

// Bytes in `codePage` to UTF-8.
std::string DecodeText(std::string_view bytes, const char* codePage = kDefaultCodePage);
// UTF-8 to bytes in `codePage`. A character the page cannot hold is written as its closest
// letter or "?", and appended once to `unwritable` when one is given; malformed UTF-8 is "?".
// Both throw std::invalid_argument for a code page the C library does not know.
std::string EncodeText(std::string_view utf8, const char* codePage = kDefaultCodePage,
                       std::string* unwritable = nullptr);
// Case folding of the page's bytes: each byte's capital where the page has both (the ASCII
// letters always, and the page's own accented, Greek or Cyrillic letters), else the byte
// itself. UTF-8 folds the ASCII letters only.
std::array<unsigned char, 256> CaseFolding(const char* codePage);

// Texts of the user's own that serve every BBS (signatures, taglines, the reply header): kept
// in UTF-8. A file of an older Velmorinth, written in a BBS's page, is no UTF-8: read in
// `legacyPage`.
std::string AsUtf8(std::string_view bytes, const char* legacyPage = kDefaultCodePage);

// Bytes of one page rewritten in another, characters the second cannot hold as in EncodeText.
std::string Transcode(std::string_view bytes, const char* from, const char* to,
                      std::string* unwritable = nullptr);

}  // namespace vm
