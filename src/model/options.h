// The options dialog `frmOptions` as a form model: the state of its four tabs and every
// control, filled from the settings and the window state when the dialog opens, and the rules
// of "&Apply", "&OK" and the controls in between. What reaches the windows (pane fonts,
// toolbar groups, the view pair, showing the selected row again) goes through OptionsHost, so
// the rules run without a window.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "model/browser.h"
#include "model/kinds.h"
#include "settings/settings.h"

namespace vm {

inline constexpr std::size_t kOptionTabCount = 4;
inline constexpr std::size_t kFontRowCount = 4;
inline constexpr std::size_t kReplyFieldCount = 4;
inline constexpr std::size_t kSortOptionCount = 5;

struct OptionTab {
    const char* caption;
    const char* tooltip;  // "" when none
};
inline constexpr std::array<OptionTab, kOptionTabCount> kOptionTabs = {{
    {"General", "General Settings"},
    {"New Mail", ""},
    {"Fonts", ""},
    {"Toolbar", ""},
}};

// `optSort(i)`, in the order of Settings::SortingColumn.
inline constexpr std::array<const char*, kSortOptionCount> kSortOptions = {"Unsorted", "From",
                                                                           "Subject", "To", "Date"};

// `InsCampo(i)`: the button caption and the field it inserts into the reply header.
struct ReplyField {
    const char* caption;
    const char* token;
};
inline constexpr std::array<ReplyField, kReplyFieldCount> kReplyFields = {{
    {"To", "{To}"},
    {"From", "{From}"},
    {"Subject", "{Subj}"},
    {"Date/Time", "{D/T}"},
}};

// Rows of the Fonts tab: 0 the tree `Packets`, 1 the list `Lista`, 2 `Info`, 3 `messaggio`.
inline constexpr std::array<const char*, kFontRowCount> kFontRows = {
    "Navigation Tree Font:", "Contents Font:", "Information Window Font:", "Message Font:"};

// `optBottoni(i)`: the check boxes in the dialog's order, which is not the order of the keys.
struct ToolbarOption {
    const char* caption;
    ToolbarGroup group;
};
inline constexpr std::size_t kToolbarOptionCount = kToolbarGroupCount;
inline constexpr std::array<ToolbarOption, kToolbarOptionCount> kToolbarOptions = {{
    {"Navigation", ToolbarGroup::Navigation},
    {"File", ToolbarGroup::File},
    {"Edit", ToolbarGroup::Edit},
    {"Bbs", ToolbarGroup::Bbs},
    {"Messages", ToolbarGroup::Messages},
    {"Address Book", ToolbarGroup::UserBook},
    {"Message view sel.", ToolbarGroup::View},
}};

// The font of a pane by its row of the Fonts tab.
PaneFont& PaneFontOfRow(WindowState& window, std::size_t row);
const PaneFont& PaneFontOfRow(const WindowState& window, std::size_t row);

// The controls of the dialog. Texts typed by the user (destination, reply header) and the
// signature names are bytes in the code page like every other text of the settings; font
// captions carry the platform's font names as the platform gives them.
struct OptionsForm {
    std::size_t panel = 0;  // the `Pannello` shown

    // General
    bool viewExtended = true;  // optView(0) "Extended"; optView(1) "Text" otherwise
    int sort = 0;              // the selected optSort
    bool save = true;          // chkSave

    // New Mail
    std::string dest;                     // txtDest, at most kDefDestWidth characters
    std::vector<std::string> signatures;  // cmbFirma's entries, "<none>" first
    int signature = -1;                   // the selected entry, -1 none
    std::string replyHeader;              // txtNewMessage, lines ended by CR LF

    // Fonts: lblFont(i), "name (size)"
    std::array<std::string, kFontRowCount> fontCaptions;

    // Toolbar: optBottoni(i) checked
    std::array<bool, kToolbarOptionCount> toolbarButtons{};

    bool applyEnabled = false;    // cmdApply; also the mark of pending font or toolbar changes
    bool toolbarChanged = false;  // an optBottoni box was clicked since the last Apply
};

// What Apply and OK change outside the form.
class OptionsHost {
  public:
    virtual ~OptionsHost() = default;
    virtual void SetBusy(bool busy) = 0;
    // The four panes take the fonts now held in the window state.
    virtual void ApplyPaneFonts() = 0;
    // The kind of the selected tree node, nothing when none is selected.
    virtual std::optional<NodeKind> SelectedNodeKind() const = 0;
    virtual bool RowSelected() const = 0;
    virtual void HideDialog() = 0;
    virtual void ShowDialog() = 0;
    // Shows the selected row of the contents list again (ShowListItem).
    virtual void ShowSelectedRow() = 0;
    virtual void RedrawLists() = 0;
    // The toolbar shows the groups as the window state now says.
    virtual void ApplyToolbarGroups() = 0;
    // Buttons 24 and 25: pressed for the extended view, released for the text view.
    virtual void SelectViewMode(bool extended) = 0;
};

// The platform's font chooser, preset to a font; nothing when the user cancels.
class FontChooser {
  public:
    virtual ~FontChooser() = default;
    virtual std::optional<PaneFont> Choose(const PaneFont& preset) = 0;
};

// "{}" in the stored template marks a line break; the box shows it as CR LF.
std::string ReplyHeaderText(const std::string& replyString);
// Every line break of the box becomes "{}". A break is CR LF, and also a lone CR or LF, so
// no character next to a break is lost whatever line ends the box gives back.
std::string ReplyStringFromText(const std::string& text);

// "Courier New (9.75)": the size with up to four decimals and no trailing zeros.
std::string FontCaption(const PaneFont& font);
// The name and size of a caption; nothing when it has no "(size)".
std::optional<PaneFont> ParseFontCaption(const std::string& caption);
// Whole points, halves to the even neighbour (8.25 gives 8, 9.75 gives 10, 8.5 gives 8).
int WholePoints(double size);

// Runs the chooser preset to the caption's font; the new caption, or "" when the user
// cancelled or chose a font without a name. The size is written in its shortest form.
std::string ChooseFont(const std::string& caption, FontChooser& chooser);

// Opening: the form as the settings and windows are now. `signatureFiles` are the names of the
// files matching `*.sig` in Data.
OptionsForm LoadOptions(const Settings& settings, const WindowState& window,
                        const std::vector<std::string>& signatureFiles);

// A tab was clicked (1..4): its panel is shown.
void SelectOptionsTab(OptionsForm& form, std::size_t tab);
// InsCampo(field): the field goes in at the caret (a byte offset into replyHeader), before any
// selection, which stays. Returns the offset just after the inserted field.
std::size_t InsertReplyField(OptionsForm& form, std::size_t field, std::size_t caret);
// cmdFont(row): a chosen font becomes the row's caption and enables "&Apply".
void ChangeFont(OptionsForm& form, std::size_t row, FontChooser& chooser);
// An optBottoni box was clicked.
void ClickToolbarOption(OptionsForm& form, std::size_t option, bool checked);

// Before AcceptOptions: a new default order of the messages replaces the orders the user
// clicked for message listings.
void ForgetClickedMessageSorts(const OptionsForm& form, const Settings& settings, Browser& browser);

// "&Apply": the fonts of the captions in whole points, the selected row shown again when it
// is a message or a waiting reply, the toolbar groups when a box was clicked.
void ApplyOptions(OptionsForm& form, WindowState& window, OptionsHost& host);
// The default signature chosen in `cmbFirma` (an index into its list): a change "&Apply"
// keeps, as "&OK" does.
void ChooseDefaultSignature(OptionsForm& form, int index);
void StoreDefaultSignature(const OptionsForm& form, Settings& settings);
// "&OK", before the dialog closes: a pending Apply, then the other preferences.
void AcceptOptions(OptionsForm& form, Settings& settings, WindowState& window, OptionsHost& host);

}  // namespace vm
