// The BBS screen: any bytes, with any of the code families on, draw a screen within its bounds
// in bounded time, and the plain text of what was drawn holds no more lines than rows.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "formats/bbs_screen.h"

using namespace vm;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte chooses the families, the rest is the text.
    const std::uint8_t choice = data[0];
    ColourCodes codes;
    codes.ansi = choice & 1;
    codes.avatar = choice & 2;
    codes.pcboard = choice & 4;
    codes.synchronet = choice & 8;
    codes.pipe = choice & 16;
    codes.wwiv = choice & 32;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (choice & 64) codes = UsedColourCodes(text);

    BbsScreen screen(codes);
    // In two pieces, as a text fed in parts draws on from where it stood.
    const std::size_t cut = choice & 128 ? text.size() / 2 : text.size();
    screen.Feed(text.substr(0, cut));
    screen.Feed(text.substr(cut));
    const auto& rows = screen.Rows();
    if (rows.size() > static_cast<std::size_t>(BbsScreen::kMaxRows)) std::abort();
    for (const auto& row : rows)
        if (row.size() > static_cast<std::size_t>(screen.Columns()) ||
            screen.Columns() > BbsScreen::kMaxColumns)
            std::abort();
    const std::string plain = screen.PlainText();
    if (static_cast<std::size_t>(std::count(plain.begin(), plain.end(), '\n')) > rows.size())
        std::abort();
    PlainTextOfBbsScreen(text);
    return 0;
}
