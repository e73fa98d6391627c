/*
 * Carries the options between the settings, the window state and an OptionsForm that the dialog
 * edits. LoadOptions fills the form, the small edit functions change it and mark what is pending,
 * and ApplyOptions pushes fonts and toolbar groups into the window state before telling the host
 * to show them. AcceptOptions runs that step only when something is pending, then writes the
 * remaining preferences. Fonts live in the form only as caption text, so each Apply parses them
 * back.
 */
#include "model/options.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "formats/codecs.h"
#include "settings/ini_file.h"
#include "store/files.h"

namespace vm {

namespace {

// Shared by both reply header conversions, so that what one writes the other reads.
constexpr std::string_view kBreak = "{}";
// The first entry of the signature list, standing for no signature.
constexpr const char* kNoSignatureEntry = "<none>";

// The size as a caption shows it when the dialog opens: FormatNumber's form without the
// blank it puts before a number that is not negative.
std::string CaptionSize(double size) {
    std::string text = FormatNumber(size);
    if (!text.empty() && text.front() == ' ') text.erase(0, 1);
    return text;
}

std::string ShortestSize(double size) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, size);
    return std::string(buffer, result.ptr);
}

bool ReshowsAfterFontChange(NodeKind kind) {
    return kind == NodeKind::Area || ListsManyAreas(kind) || kind == NodeKind::Outbox;
}

}  // namespace

// Any row above 2 yields the message font, so callers keep the row below kFontRowCount themselves.
PaneFont& PaneFontOfRow(WindowState& window, std::size_t row) {
    switch (row) {
        case 0:
            return window.fontNav;
        case 1:
            return window.fontCon;
        case 2:
            return window.fontInf;
        default:
            return window.fontMsg;
    }
}

// The cast only lets both overloads share one switch; nothing is written, and the reference goes
// back as const.
const PaneFont& PaneFontOfRow(const WindowState& window, std::size_t row) {
    return PaneFontOfRow(const_cast<WindowState&>(window), row);
}

// Only the exact pair "{}" is replaced, so field tokens pass through: "Hi{}{To}" becomes "Hi", CR
// LF, "{To}".
std::string ReplyHeaderText(const std::string& replyString) {
    std::string text;
    text.reserve(replyString.size() + 8);
    std::size_t from = 0;
    for (std::size_t at; (at = replyString.find(kBreak, from)) != std::string::npos;
         from = at + kBreak.size()) {
        text.append(replyString, from, at - from);
        text += "\r\n";
    }
    // The rest after the last break, or the whole string when it holds none.
    text.append(replyString, from, std::string::npos);
    return text;
}

std::string ReplyStringFromText(const std::string& text) {
    std::string stored;
    stored.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            stored += kBreak;
            // Steps over the LF of a CR LF pair so that it counts once: "a\r\n\r\nb" gives
            // "a{}{}b", not four breaks.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            stored += c;
        }
    }
    return stored;
}

std::string FontCaption(const PaneFont& font) {
    return font.name + " (" + CaptionSize(font.size) + ")";
}

std::optional<PaneFont> ParseFontCaption(const std::string& caption) {
    // The last parenthesis holds the size, so a font whose own name has one still parses.
    const std::size_t open = caption.rfind('(');
    if (open == std::string::npos) return std::nullopt;
    // Searching from the opening parenthesis keeps close above open, so the length taken below
    // cannot underflow.
    const std::size_t close = caption.find(')', open);
    if (close == std::string::npos) return std::nullopt;
    PaneFont font;
    font.name = TrimTrailingBlanks(caption.substr(0, open));
    // In "Courier New (9.75)" open is 12 and close is 17, so four characters from 13 are read:
    // "9.75".
    font.size = ReadNumber(std::string_view(caption).substr(open + 1, close - open - 1));
    return font;
}

int WholePoints(double size) {
    // A pane cannot take a size below one point; a caption that rounds to none keeps the
    // smallest size there is.
    return RoundToInt(size, 1, 32767, 1);
}

// A caption that does not parse presets the chooser with a default PaneFont. The size is not
// rounded here: the caption may say 9.75 while the pane gets 10 at the next Apply.
std::string ChooseFont(const std::string& caption, FontChooser& chooser) {
    PaneFont preset;
    if (auto parsed = ParseFontCaption(caption)) preset = *parsed;
    const auto chosen = chooser.Choose(preset);
    if (!chosen || chosen->name.empty()) return {};
    return chosen->name + " (" + ShortestSize(chosen->size) + ")";
}

OptionsForm LoadOptions(const Settings& settings, const WindowState& window,
                        const std::vector<std::string>& signatureFiles) {
    OptionsForm form;
    form.panel = 0;
    // AcceptOptions stores this field padded with blanks to a fixed width; the box shows it
    // without them.
    form.dest = TrimTrailingBlanks(settings.DefDest);
    for (std::size_t row = 0; row < kFontRowCount; ++row)
        form.fontCaptions[row] = FontCaption(PaneFontOfRow(window, row));
    form.viewExtended = window.viewExtended;
    form.save = settings.SaveSettings == 1;
    // A stored column outside the option list falls back to 0, "Unsorted", so form.sort is a valid
    // index into kSortOptions.
    form.sort = settings.SortingColumn >= 0 && settings.SortingColumn < int(kSortOptionCount)
                    ? settings.SortingColumn
                    : 0;

    // Must go in first: the sort below starts at the second entry to keep this one on top.
    form.signatures.push_back(kNoSignatureEntry);
    // Cuts the four characters of ".sig", so "a b.sig" is listed as "a b". A name of four
    // characters or fewer would leave nothing to show and is left out.
    for (const std::string& file : signatureFiles)
        if (file.size() > 4) form.signatures.push_back(file.substr(0, file.size() - 4));
    // The names go in alphabetical order of their own: sorting the file names would put the
    // "." of ".sig" between "a" and "a b".
    std::stable_sort(form.signatures.begin() + 1, form.signatures.end(),
                     [](const std::string& a, const std::string& b) { return LessNoCase(a, b); });
    // Stays -1 when no entry equals the stored name, for example after its file was removed;
    // StoreDefaultSignature then leaves the setting alone.
    form.signature = -1;
    for (std::size_t i = 0; i < form.signatures.size(); ++i)
        if (form.signatures[i] == settings.DefaultSignature) {
            form.signature = static_cast<int>(i);
            break;
        }

    form.replyHeader = ReplyHeaderText(settings.ReplyString);
    // Check boxes and groups are ordered differently, so the index goes through kToolbarOptions
    // here and again in ApplyOptions.
    for (std::size_t i = 0; i < kToolbarOptionCount; ++i)
        form.toolbarButtons[i] = window.toolbarGroups[std::size_t(kToolbarOptions[i].group)];
    form.applyEnabled = false;
    form.toolbarChanged = false;
    return form;
}

// Tabs count from 1 and panels from 0; a tab outside 1 to 4 leaves the panel as it is.
void SelectOptionsTab(OptionsForm& form, std::size_t tab) {
    if (tab >= 1 && tab <= kOptionTabCount) form.panel = tab - 1;
}

std::size_t InsertReplyField(OptionsForm& form, std::size_t field, std::size_t caret) {
    if (field >= kReplyFieldCount) return caret;
    // std::string::insert throws for a position past the end, so a caret beyond the text means its
    // end.
    caret = std::min(caret, form.replyHeader.size());
    const std::string token = kReplyFields[field].token;
    form.replyHeader.insert(caret, token);
    // With "Hi " and caret 3, inserting "{To}" returns 7.
    return caret + token.size();
}

void ChangeFont(OptionsForm& form, std::size_t row, FontChooser& chooser) {
    if (row >= kFontRowCount) return;
    std::string caption = ChooseFont(form.fontCaptions[row], chooser);
    // An empty caption means no font was chosen, so the row and the pending mark stay untouched.
    if (caption.empty()) return;
    form.fontCaptions[row] = std::move(caption);
    form.applyEnabled = true;
}

void ClickToolbarOption(OptionsForm& form, std::size_t option, bool checked) {
    if (option >= kToolbarOptionCount) return;
    form.toolbarButtons[option] = checked;
    form.applyEnabled = true;
    form.toolbarChanged = true;
}

void ApplyOptions(OptionsForm& form, WindowState& window, OptionsHost& host) {
    host.SetBusy(true);
    for (std::size_t row = 0; row < kFontRowCount; ++row) {
        const auto font = ParseFontCaption(form.fontCaptions[row]);
        // A caption without a size in parentheses leaves that pane's font as it was.
        if (!font) continue;
        PaneFont& pane = PaneFontOfRow(window, row);
        pane.name = font->name;
        pane.size = WholePoints(font->size);
    }
    // The host reads the fonts from the window state, so this follows the loop that stores them.
    host.ApplyPaneFonts();

    const auto kind = host.SelectedNodeKind();
    // The row is shown again only when a node and a row are selected and the node's kind calls for
    // it; the dialog is hidden meanwhile.
    if (kind && ReshowsAfterFontChange(*kind) && host.RowSelected()) {
        host.HideDialog();
        host.ShowSelectedRow();
        host.ShowDialog();
    }
    host.RedrawLists();

    if (form.toolbarChanged) {
        for (std::size_t i = 0; i < kToolbarOptionCount; ++i)
            window.toolbarGroups[std::size_t(kToolbarOptions[i].group)] = form.toolbarButtons[i];
        host.ApplyToolbarGroups();
    }

    host.SetBusy(false);
    // Clearing both marks keeps a following AcceptOptions from applying the same changes twice.
    form.applyEnabled = false;
    form.toolbarChanged = false;
}

void AcceptOptions(OptionsForm& form, Settings& settings, WindowState& window, OptionsHost& host) {
    if (form.applyEnabled) ApplyOptions(form, window, host);
    settings.DefDest = PadField(form.dest, kDefDestWidth, ' ');
    settings.ReplyString = ReplyStringFromText(form.replyHeader);
    window.viewExtended = form.viewExtended;
    host.SelectViewMode(form.viewExtended);
    settings.SortingColumn = form.sort;
    settings.SaveSettings = form.save ? 1 : 0;
    StoreDefaultSignature(form, settings);
}

void ForgetClickedMessageSorts(const OptionsForm& form, const Settings& settings,
                               Browser& browser) {
    // AcceptOptions copies form.sort into the setting, after which the two are equal and nothing
    // would be forgotten here.
    if (form.sort == settings.SortingColumn) return;
    for (ListingKind kind :
         {ListingKind::AreaMessages, ListingKind::Personal, ListingKind::SearchResults})
        browser.sortsByListing.erase(kind);
}

void ChooseDefaultSignature(OptionsForm& form, int index) {
    // Picking the entry already selected does not count as a change.
    if (index == form.signature) return;
    form.signature = index;
    form.applyEnabled = true;
}

void StoreDefaultSignature(const OptionsForm& form, Settings& settings) {
    if (form.signature >= 0 && std::size_t(form.signature) < form.signatures.size() &&
        !form.signatures[std::size_t(form.signature)].empty())
        settings.DefaultSignature = form.signatures[std::size_t(form.signature)];
}

}  // namespace vm
