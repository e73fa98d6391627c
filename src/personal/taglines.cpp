#include "personal/taglines.h"

#include <algorithm>
#include <system_error>

#include "formats/code_page.h"
#include "formats/rtf_text.h"
#include "model/bounded_reads.h"
#include "store/files.h"

namespace vm {

namespace {

const char* const kArchive = "tag.vmr";

std::vector<std::string> Lines(std::string_view bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = bytes.size();
        lines.emplace_back(bytes.substr(start, end - start));
        if (end < bytes.size() && bytes[end] == '\r' && end + 1 < bytes.size() &&
            bytes[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    return lines;
}

void SelectClamped(int& selected, std::size_t size) {
    if (selected >= static_cast<int>(size)) selected = -1;
}

}  // namespace

std::vector<std::string> ReadTaglines(std::string_view bytes) {
    std::vector<std::string> taglines;
    for (const auto& line : Lines(bytes)) {
        // The archive is UTF-8: the first and last characters go whole, whatever their bytes.
        const std::size_t chars = CharacterCount(line, true);
        if (chars < 2 || line == "\"\"") continue;
        const std::size_t first = BytesOfCharacters(line, 1, true);
        const std::size_t last = BytesOfCharacters(line, chars - 1, true);
        taglines.push_back(line.substr(first, last - first));
    }
    return taglines;
}

std::string WriteTaglines(const std::vector<std::string>& taglines) {
    std::string bytes;
    for (const auto& t : taglines)
        if (!t.empty()) bytes += "\"" + t + "\"\r\n";
    return bytes;
}

const std::vector<std::string>& StarterTaglines() {
    static const std::vector<std::string> taglines = {
        "Old BBSes never die, they just go offline.",
        "Read offline, reply at leisure, upload at 2400 baud.",
        "My other computer is a FidoNet node.",
        "Velmorinth: the whole BBS in my pocket.",
        "Tagline stolen fair and square.",
    };
    return taglines;
}

std::vector<std::string> LoadTaglineArchive(const AppContext& ctx) {
    const auto file = FindNoCase(ctx.folder.Data(), kArchive);
    // A reader that never had an archive starts with a few; an emptied one stays empty.
    if (!file) return StarterTaglines();
    const auto bytes = file ? ReadBoundedFile(ctx, *file, kMaxTextFileBytes) : std::nullopt;
    return bytes ? ReadTaglines(AsUtf8(*bytes)) : std::vector<std::string>{};
}

bool SaveTaglineArchive(const ProgramFolder& folder, const std::vector<std::string>& taglines) {
    // An archive too large to be loaded is kept: the list in hand lacks what it holds.
    std::error_code ec;
    if (const auto file = FindNoCase(folder.Data(), kArchive);
        file && fs::file_size(*file, ec) > kMaxTextFileBytes && !ec)
        return false;
    return WriteFileAtomically(ResolveNoCase(folder.Data(), kArchive), WriteTaglines(taglines));
}

void TaglineList::Assign(std::vector<std::string> items) {
    items_ = std::move(items);
    std::stable_sort(items_.begin(), items_.end(),
                     [](const std::string& a, const std::string& b) { return LessNoCase(a, b); });
}

void TaglineList::Remove(std::size_t index) {
    if (index < items_.size()) items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
}

void TaglineEditorForm::Load(const AppContext& ctx) {
    list.Assign(LoadTaglineArchive(ctx));
    selected = -1;
    current.clear();
    deleteEnabled = false;
}

void TaglineEditorForm::Click(int index) {
    if (index < 0 || index >= static_cast<int>(list.Items().size())) return;
    selected = index;
    // What the archive holds is shown whole, also past the typing limit.
    current = list.Items()[static_cast<std::size_t>(index)];
    deleteEnabled = true;
}

void TaglineEditorForm::TextChanged(const std::string& text) {
    SelectClamped(selected, list.Items().size());
    if (selected < 0) {
        // Typed before "&New": kept, and "&New" makes it the new tagline.
        current = CharacterCount(text, true) <= kTaglineLimit
                      ? text
                      : text.substr(0, BytesOfCharacters(text, kTaglineLimit, true));
        return;
    }
    // Only typing is limited: a longer tagline from the archive may be shortened or changed,
    // never lengthened, and stays whole when left alone.
    // Characters, not bytes: a letter of several bytes counts once and is never cut.
    const std::size_t typed = CharacterCount(text, true);
    const std::size_t had = CharacterCount(current, true);
    if (typed <= std::max(kTaglineLimit, had))
        current = text;
    else if (had <= kTaglineLimit)
        current = text.substr(0, BytesOfCharacters(text, kTaglineLimit, true));
    // Edited in place: the item keeps its position until the list is loaded again.
    list.MutableItems()[static_cast<std::size_t>(selected)] = current;
}

void TaglineEditorForm::New() {
    // The empty item sorts first. Items edited in place leave the list unsorted, where a
    // sorted insert could land elsewhere and the typing that follows would overwrite the
    // tagline at the top instead.
    SelectClamped(selected, list.Items().size());
    const std::string typed = selected < 0 ? current : std::string();
    auto& items = list.MutableItems();
    items.insert(items.begin(), typed);
    Click(0);
}

void TaglineEditorForm::Delete() {
    SelectClamped(selected, list.Items().size());
    if (selected >= 0) list.Remove(static_cast<std::size_t>(selected));
    selected = -1;
    deleteEnabled = false;
}

bool TaglineEditorForm::Ok(AppContext& ctx) const {
    if (SaveTaglineArchive(ctx.folder, list.Items())) return true;
    ctx.prompts.Message("The tagline archive could not be written.", kProgramTitle,
                        Icon::Exclamation);
    return false;
}

void TaglineChooserForm::Load(const AppContext& ctx) {
    list.Assign(LoadTaglineArchive(ctx));
    // The first one is chosen, so that Enter inserts a tagline at once.
    selected = list.Items().empty() ? -1 : 0;
}

bool ChooseRandomTagline(TaglineChooserForm& form,
                         const std::function<std::size_t(std::size_t)>& pick) {
    const std::size_t count = form.list.Items().size();
    if (count == 0) {
        form.selected = -1;
        return false;
    }
    form.selected = static_cast<int>(pick(count) % count);
    return true;
}

std::string AppendTaglineToRtf(const std::string& rtf, const std::string& tagline) {
    // The document's closing brace, and whatever follows it, make way for the new paragraph.
    // "\par" follows the cut directly: a blank before it would be text of the last line.
    std::string out = rtf;
    const std::size_t close = out.find_last_of('}');
    if (close != std::string::npos)
        out.erase(close);
    else if (out.empty())
        out = "{\\rtf1\\ansi ";
    out += "\\par \\plain\\f6\\fs19\\b ... " + EscapeRtf(tagline, true) + " \\plain\\f3\\fs20 }";
    return out;
}

void AddTaglineToMessage(Browser& browser, TextPane& messagePane, const TaglineChooserForm& form,
                         std::string& unwritable) {
    if (form.selected < 0 || form.selected >= static_cast<int>(form.list.Items().size())) return;
    // Kept in UTF-8, the tagline goes in in the page the pane's message is written in.
    const std::string tagline =
        EncodeText(form.list.Items()[static_cast<std::size_t>(form.selected)],
                   messagePane.CodePage(), &unwritable);
    messagePane.SetRtf(AppendTaglineToRtf(messagePane.Rtf(), tagline));
    // A tagline changes the reply as typing does, so the guard asks before it is lost.
    browser.replyModified = true;
}

}  // namespace vm
