// The address book of a BBS: the fixed-record file `Data/<id>.abk`, its listing under the BBS's
// "Address Book" node, the entry editor `frmBook` as a form model (new, edit, capture), deleting
// an entry, the chooser `frmListaUtenti` and the FidoNet address check shared with the compose
// dialog.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/app_context.h"

namespace vm {

// What the user is told of an address that is none, with the form one takes.
inline constexpr const char* kInvalidAddressText =
    "Invalid Fidonet Address. The form is zone:net/node[.point], e.g. 2:335/107.";

inline constexpr std::size_t kBookUserNameWidth = 36;
inline constexpr std::size_t kBookAddressWidth = 15;
inline constexpr std::size_t kBookCommentsWidth = 200;
inline constexpr std::size_t kAddressBookRecordSize = 251;

// One record, fields as stored: blank-padded to their widths when read from a file; any length
// when built by the program (the writer pads or cuts). Comments may hold CR LF pairs.
struct AddressBookRecord {
    std::string userName;
    std::string address;
    std::string comments;
};

// The 251 bytes of a record: each field cut to its width or padded with blanks.
std::string WriteAddressBookRecord(const AddressBookRecord& record);
// Every record of a file's bytes, in file order. A trailing piece shorter than a record (this
// program never writes one) is read as a record completed with blanks, so nothing typed is lost.
std::vector<AddressBookRecord> ReadAddressBookRecords(std::string_view bytes);
// The records of `Data/<bbsId>.abk`; a missing file is an empty address book.
std::vector<AddressBookRecord> ReadAddressBook(const ProgramFolder& folder,
                                               const std::string& bbsId);

// Appends a record to `Data/<bbsId>.abk`, creating the file. False when it cannot be written.
bool AppendAddressBookEntry(const ProgramFolder& folder, const std::string& bbsId,
                            const AddressBookRecord& record);
// Rewrites the file with `replacement` in place of every record whose name and address
// (trailing blanks removed) equal `userName` and `address` (trailing blanks removed).
// False when the file is missing or cannot be rewritten; the old file then stays.
bool ReplaceAddressBookEntries(const ProgramFolder& folder, const std::string& bbsId,
                               const std::string& userName, const std::string& address,
                               const AddressBookRecord& replacement);
// Rewrites the file without the first such record; later equal records stay.
bool RemoveAddressBookEntry(const ProgramFolder& folder, const std::string& bbsId,
                            const std::string& userName, const std::string& address);

// The address book listing of the AddressBookNode "<bbsId>:history", run by OpenNode.
void ListAddressBook(AppContext& ctx, const std::string& bbsId);
// The comment of an AddressBookRow as the message pane takes plain text (line feeds only).
std::string AddressBookRowComment(const Row& row);

// The check a box runs when it loses the focus: an invalid address shows "Invalid Fidonet
// Address" and empties the box. The compose dialog accepts an empty box at once
// (`emptyAccepted`); the address book editor checks it like any other text.
bool CheckFidoAddressBox(Prompts& prompts, std::string& box, bool emptyAccepted);

// `frmBook`, the entry editor. The mode is shown as the dialog's title and decides what OK does.
enum class BookMode { New, Edit, Capturing };

struct BookForm {
    BookMode mode = BookMode::New;
    std::string bbsId;
    // `txtUserName`, `txtAddress`, `txtComments`: code-page bytes, CR LF between comment lines.
    std::string userName;
    std::string address;
    std::string comments;
    // Edit: the entry being edited, as the selected row showed it.
    std::string editedUserName;
    std::string editedAddress;

    std::string Caption() const;
    // `txtAddress` lost the focus.
    void AddressLostFocus(Prompts& prompts);
};

// The three ways the editor opens. The BBS comes from the selected tree node's key. Nothing when
// no BBS is selected (the root), or, for Edit, when no address book row is selected.
std::optional<BookForm> OpenNewAddressBookEntry(const AppContext& ctx);
std::optional<BookForm> OpenEditAddressBookEntry(const AppContext& ctx);
std::optional<BookForm> OpenCaptureAddressBookEntry(const AppContext& ctx);
// OK: writes the entry as the mode says. False (after telling the user) when the file could
// not be written.
bool WriteAddressBookEntry(ProgramFolder& folder, Prompts& prompts, const BookForm& form);

// "&Delete Entry": removes the selected row's record at once. False when no entry is selected;
// otherwise the book is to be listed again, whether the file could be written or not.
bool DeleteSelectedAddressBookEntry(AppContext& ctx);

// `frmListaUtenti`: the rows of the chooser, in file order, and the choice OK makes.
struct UserListEntry {
    std::string userName;  // trailing blanks removed
    std::string address;   // as stored
    std::string comment;   // trailing blanks removed
};
struct UserListForm {
    std::vector<UserListEntry> entries;
    int selected = -1;  // the first row once there are rows
    // OK or a double click: the chosen name and address (trailing blanks removed); nothing
    // when the list is empty.
    std::optional<std::pair<std::string, std::string>> Choice() const;
};
// The book of the current BBS (the open-packet marker before its first ".").
UserListForm OpenUserList(const Browser& browser, const ProgramFolder& folder);

}  // namespace vm
