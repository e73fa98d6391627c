/*
 * Picks the tagline out of the selected message and adds it to the archive shared by all BBSes.
 * One function recognises the line from the text alone; the other reads the message, converts the
 * text, skips duplicates and reports the result.
 */
#include "session/tagline_take.h"

#include <algorithm>

#include "formats/code_page.h"
#include "formats/codecs.h"
#include "personal/taglines.h"
#include "reading/message_text.h"

namespace vm {

// Searches from the end upwards, so the last usable tagline wins.
std::optional<std::string> TaglineOfLines(const std::vector<std::string>& lines) {
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        const std::string line = TrimTrailingBlanks(*it);
        if (IsControlLine(line)) continue;
        std::string_view rest = line;
        if (rest.rfind("...", 0) == 0) {
            rest.remove_prefix(3);
        } else {
            // Dropping the leading blank lets " * Read on" and "* Read on" share one test, both
            // giving "Read on"; an Origin line is passed over in either form.
            if (rest.rfind(" * ", 0) == 0) rest.remove_prefix(1);
            if (rest.rfind("* ", 0) != 0 || rest.rfind("* Origin:", 0) == 0) continue;
            rest.remove_prefix(2);
        }
        const std::string tagline = TrimBlanks(rest);
        // A bare "..." leaves nothing, so the search goes on above it.
        if (!tagline.empty()) return tagline;
    }
    return std::nullopt;
}

Outcome TakeTaglineFromMessage(AppContext& ctx) {
    const std::optional<Row> row = ctx.browser.list.Selected();
    const auto key = row ? MessageOf(*row) : std::nullopt;
    if (!key) return {};
    const MessageText text = ReadMessageText(ctx, *key);
    const auto tagline = TaglineOfLines(text.lines);
    if (!tagline) return {false, {}, "The message holds no tagline."};
    // The archive serves every BBS: kept in UTF-8.
    const std::string utf8 = DecodeText(*tagline, text.codePage ? text.codePage : ctx.codePage);
    std::vector<std::string> taglines = LoadTaglineArchive(ctx);
    // Compared after conversion, as the archive holds UTF-8; a duplicate counts as success and
    // writes nothing.
    if (std::find(taglines.begin(), taglines.end(), utf8) != taglines.end())
        return {true, {}, "The tagline archive holds it already: " + utf8};
    taglines.push_back(utf8);
    if (!SaveTaglineArchive(ctx.folder, taglines))
        return {false, {}, "The tagline archive could not be written."};
    return {true, {}, "Tagline added: " + utf8};
}

}  // namespace vm
