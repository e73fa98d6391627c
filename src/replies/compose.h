// The compose dialog `frmMessaggio` as a form model: its boxes, the area list with the rules
// each area's flags impose, the signature choice, the address check, and the four commands
// that open it pre-filled from the browser's selection.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/blue_wave.h"
#include "model/app_context.h"

namespace vm {

// The dialog's caption, which tells "&OK" what to write.
enum class ComposeMode { NewMessage, NewReply, ForwardMessage, EditReplyHeader };

std::string ComposeCaption(ComposeMode mode);

// Area flag bits as the dialog applies them.
inline constexpr unsigned kAreaOnlyPrivate = 128;
inline constexpr unsigned kAreaNoPrivate = 64;
inline constexpr unsigned kAreaMayPost = 32;
inline constexpr unsigned kAreaNetmail = 16;
inline constexpr unsigned kAreaAnyName = 4;
inline constexpr unsigned kAreaUseAlias = 2;

// One `lstAree` entry: "0012", two blanks, the title, 100 blanks, "|", echo tag, "^", flags.
std::string AreaListEntry(const InfAreaRecord& area);
// The parts of an entry, cut out as every reader of the list cuts them.
long AreaEntryNumber(std::string_view entry);          // the number in the first five characters
std::string AreaEntryTitle(std::string_view entry);    // characters 7 to 86, trailing blanks cut
std::string AreaEntryEchoTag(std::string_view entry);  // between the first "|" and "^"
unsigned AreaEntryFlags(std::string_view entry);       // the number after the first "^"
// What the list shows of an entry: number and title, and "(read only)" for an area the user
// may not write in.
std::string AreaEntryLabel(std::string_view entry);

struct ComposeBox {
    std::string text;  // code-page bytes
    bool enabled = true;
};

// Typing limits of the boxes; texts the program puts in are not limited.
inline constexpr std::size_t kComposeFromLimit = 36;
inline constexpr std::size_t kComposeToLimit = 36;
inline constexpr std::size_t kComposeAddressLimit = 12;
inline constexpr std::size_t kComposeSubjectLimit = 72;

inline constexpr const char* kNoSignature = "<none>";

struct ComposeForm {
    std::string caption = "New Message / Reply Information";
    std::string bbsId;
    ComposeBox from, to, address, subject;
    bool isPrivate = false;
    bool privateEnabled = true;
    std::vector<std::string> signatures;
    int signatureSelected = -1;
    bool signatureEnabled = true;
    std::vector<std::string> areas;
    int areaSelected = -1;
    bool okEnabled = false;
    std::string okReason;   // why "&OK" is greyed; empty while it is not
    std::string loginName;  // `NomeUtente`: login name of the BBS's INF header
    std::string aliasName;  // `AliasUtente`
    // Characters typed into the boxes that the BBS's code page has no place for, gathered each
    // time the boxes are read; the user is told of them when the message is written.
    std::string unwritable;

    // Fills the names, the areas of `Data/<id>.inf` and the signatures, then selects the first
    // area. False (after telling the user) when the BBS's information file cannot be read.
    bool Load(AppContext& ctx);

    // `lstAree` click: selects the entry and applies its flags. Out of range selects nothing
    // and leaves "&OK" disabled, since a message needs an area.
    void SelectArea(int index);
    // Selects the first entry with this area number / title; false (selection unchanged) when
    // none matches.
    bool SelectAreaNumber(long number);
    bool SelectAreaTitle(std::string_view title);
    const std::string* SelectedArea() const;

    // `txtAdd` lost the focus: an invalid address is reported and the box emptied.
    void AddressLostFocus(Prompts& prompts);
    // "...": the address book's choice goes into "To:" and "Address:".
    void TakeAddressBookChoice(const std::string& userName, const std::string& address);

    // The `cmbFirma` text.
    std::string Signature() const;
    // What the dialog was opened for, set with its caption by the opening command; a form of
    // no mode writes nothing.
    std::optional<ComposeMode> mode;
    std::optional<ComposeMode> Mode() const { return mode; }
};

// The four opening commands: each loads a fresh form and fills it from the selection. Nothing
// when the form cannot be loaded, or (Edit Header) when no waiting message is selected.
std::optional<ComposeForm> OpenNewMessage(AppContext& ctx);
std::optional<ComposeForm> OpenReply(AppContext& ctx);
std::optional<ComposeForm> OpenForward(AppContext& ctx);
std::optional<ComposeForm> OpenEditHeader(AppContext& ctx);
std::optional<ComposeForm> OpenCompose(AppContext& ctx, ComposeMode mode);

}  // namespace vm
