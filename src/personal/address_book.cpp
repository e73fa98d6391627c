/*
 * Keeps an address book for each BBS as a file of fixed-width records, lists it, and fills and
 * carries out the forms that edit it. A change reads the whole book, alters the records in memory
 * and writes all of them back in one atomic write. Entries are found again by name and address,
 * not by position, because the listing is sorted while the file keeps the order of entry. An Open
 * function fills a form from the selected node and row, and WriteAddressBookEntry later stores it
 * by its mode.
 */
#include "personal/address_book.h"

#include "formats/codecs.h"
#include "formats/fido_address.h"
#include "model/bounded_reads.h"
#include "store/files.h"

namespace vm {

namespace {

const char* const kTitle = kProgramTitle;
// Far more entries than anyone keeps for one BBS.
constexpr std::uint64_t kMaxBookBytes = 65535 * kAddressBookRecordSize;

// An empty path, which BookFile gives for an empty BBS id, is never opened and reads as a book
// without bytes.
BoundedFile ReadBook(const fs::path& file) {
    return file.empty() ? BoundedFile{} : ReadFileUpTo(file, kMaxBookBytes);
}

// Gives exactly `width` bytes: a longer text is cut, a shorter one filled up with blanks, so "Bob"
// in a width of 5 becomes "Bob" and two blanks. The record layout depends on this.
std::string Field(std::string_view text, std::size_t width) {
    std::string out(text.substr(0, width));
    out.resize(width, ' ');
    return out;
}

fs::path BookFile(const ProgramFolder& folder, const std::string& bbsId) {
    // Without this the name would be just ".abk", a book that belongs to no BBS.
    if (bbsId.empty()) return {};
    return folder.DataFile(bbsId + ".abk");
}

// Records from the file carry their padding while names from a form or row may not, so trailing
// blanks don't count. Letter case does. The comment is not compared: entries that differ only
// there are the same entry here.
bool SameEntry(const AddressBookRecord& r, const std::string& name, const std::string& address) {
    return TrimTrailingBlanks(r.userName) == TrimTrailingBlanks(name) &&
           TrimTrailingBlanks(r.address) == TrimTrailingBlanks(address);
}

// Records follow each other without separators; their fixed size alone tells where each one
// starts.
std::string WriteAll(const std::vector<AddressBookRecord>& records) {
    std::string bytes;
    bytes.reserve(records.size() * kAddressBookRecordSize);
    for (const auto& r : records) bytes += WriteAddressBookRecord(r);
    return bytes;
}

// The BBS of the editor: the BBS the selected node's key names, so a packet or area node
// names its BBS as well.
std::optional<std::string> EditorBbsId(const AppContext& ctx) {
    const TreeNode* node = ctx.browser.tree.Selected();
    if (!node || node->kind == NodeKind::Computer) return std::nullopt;
    const std::string id = NodeKey::Parse(node->key).bbsId;
    // The id becomes part of a file name, so anything but a plain name is turned away.
    if (!IsPlainName(id)) return std::nullopt;
    return id;
}

std::optional<Row> SelectedBookRow(const AppContext& ctx) {
    std::optional<Row> row = ctx.browser.list.Selected();
    // Rows of other listings have other cells, which would be mistaken for a name and an address.
    if (row && row->kind != RowKind::AddressBook) row.reset();
    return row;
}

}  // namespace

// The order and widths of the fields must stay those that ReadAddressBookRecords cuts by.
std::string WriteAddressBookRecord(const AddressBookRecord& record) {
    return Field(record.userName, kBookUserNameWidth) + Field(record.address, kBookAddressWidth) +
           Field(record.comments, kBookCommentsWidth);
}

std::vector<AddressBookRecord> ReadAddressBookRecords(std::string_view bytes) {
    std::vector<AddressBookRecord> records;
    // One more than the whole records, for a tail that is not complete.
    records.reserve(bytes.size() / kAddressBookRecordSize + 1);
    for (std::size_t at = 0; at < bytes.size(); at += kAddressBookRecordSize) {
        // The last record may be short; padded to full size it can be cut like the others. Two and
        // a half records of bytes give three entries.
        const std::string whole = Field(bytes.substr(at), kAddressBookRecordSize);
        std::string_view r(whole);
        // Fields keep their padding here; callers trim what they show or compare.
        records.push_back({std::string(r.substr(0, kBookUserNameWidth)),
                           std::string(r.substr(kBookUserNameWidth, kBookAddressWidth)),
                           std::string(r.substr(kBookUserNameWidth + kBookAddressWidth))});
    }
    return records;
}

std::vector<AddressBookRecord> ReadAddressBook(const ProgramFolder& folder,
                                               const std::string& bbsId) {
    // A book that could not be read, or was refused for its size, looks the same as an empty one
    // here.
    const auto bytes = ReadBook(BookFile(folder, bbsId)).bytes;
    return bytes ? ReadAddressBookRecords(*bytes) : std::vector<AddressBookRecord>{};
}

bool AppendAddressBookEntry(const ProgramFolder& folder, const std::string& bbsId,
                            const AddressBookRecord& record) {
    const fs::path file = BookFile(folder, bbsId);
    // A book too large to be read is kept as it is: rewritten, it would hold the new entry alone.
    const BoundedFile book = ReadBook(file);
    if (file.empty() || book.refusedSize > 0) return false;
    // Whole records first: a torn tail is completed so the new record starts on a boundary.
    auto records =
        book.bytes ? ReadAddressBookRecords(*book.bytes) : std::vector<AddressBookRecord>{};
    // The entry goes to the end, with no check for an equal one, so a book can hold duplicates.
    records.push_back(record);
    return WriteFileAtomically(file, WriteAll(records));
}

bool ReplaceAddressBookEntries(const ProgramFolder& folder, const std::string& bbsId,
                               const std::string& userName, const std::string& address,
                               const AddressBookRecord& replacement) {
    const fs::path file = BookFile(folder, bbsId);
    const auto bytes = ReadBook(file).bytes;
    if (!bytes) return false;
    auto records = ReadAddressBookRecords(*bytes);
    bool found = false;
    // No early exit: each entry with this name and address is replaced, duplicates included.
    for (auto& r : records) {
        if (!SameEntry(r, userName, address)) continue;
        r = replacement;
        found = true;
    }
    // With no match the file is not written. False thus stands for a missing entry as well as a
    // failed write.
    return found && WriteFileAtomically(file, WriteAll(records));
}

bool RemoveAddressBookEntry(const ProgramFolder& folder, const std::string& bbsId,
                            const std::string& userName, const std::string& address) {
    const fs::path file = BookFile(folder, bbsId);
    const auto bytes = ReadBook(file).bytes;
    if (!bytes) return false;
    auto records = ReadAddressBookRecords(*bytes);
    for (auto it = records.begin(); it != records.end(); ++it) {
        if (!SameEntry(*it, userName, address)) continue;
        // Unlike a replacement, a removal takes only the first of several equal entries. Erasing
        // makes the iterator invalid, so the function returns straight away.
        records.erase(it);
        return WriteFileAtomically(file, WriteAll(records));
    }
    return false;
}

void ListAddressBook(AppContext& ctx, const std::string& bbsId) {
    Browser& b = ctx.browser;
    b.list.kind = ListingKind::AddressBook;
    const TreeNode* bbs = b.tree.Find(bbsId);
    b.contentsCaption = "Address Book Entries for '" + (bbs ? bbs->text : bbsId) + "'";
    b.list.Clear();
    b.list.SetColumns({{"UserName", 1.0 / 4}, {"Address", 1.0 / 6}, {"Comment", 1 / 2.5}});
    const fs::path file = BookFile(ctx.folder, bbsId);
    const BoundedFile book = ReadBook(file);
    // A refused book is reported to the user and then listed without rows.
    if (book.refusedSize > 0) TellRefusedFile(ctx.prompts, file, book.refusedSize, kMaxBookBytes);
    const auto records =
        book.bytes ? ReadAddressBookRecords(*book.bytes) : std::vector<AddressBookRecord>{};
    b.list.Reserve(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        const auto& r = records[i];
        Row row;
        // The position keeps the keys of two equal entries apart.
        row.key = std::to_string(i + 1) + "£" + r.userName + "$" + r.address;
        row.text = TrimTrailingBlanks(r.userName);
        // Together with `text` as cell 0 this makes the address cell 1 and the comment cell 2, the
        // numbers the edit form, deletion and AddressBookRowComment rely on. The address keeps its
        // padding.
        row.sub = {r.address, TrimTrailingBlanks(r.comments)};
        row.kind = RowKind::AddressBook;
        row.largeIcon = 6;
        b.list.AddRow(std::move(row));
    }
    b.list.sortColumn = 0;
    b.list.sortAscending = true;
    // Sorted by name once all rows are in, so from here on a row's place says nothing about its
    // record's place in the file.
    b.list.SortOnce();
}

std::string AddressBookRowComment(const Row& row) {
    std::string out;
    const std::string& comment = row.Cell(2);
    out.reserve(comment.size());
    for (std::size_t i = 0; i < comment.size(); ++i) {
        // Only the CR of a CR LF pair is dropped: "a\r\nb" becomes "a\nb", while a CR standing
        // alone stays.
        if (comment[i] == '\r' && i + 1 < comment.size() && comment[i + 1] == '\n') continue;
        out += comment[i];
    }
    return out;
}

// True leaves the box as it is. An address that fails the check is reported and the box emptied,
// so the caller's text is changed through the reference.
bool CheckFidoAddressBox(Prompts& prompts, std::string& box, bool emptyAccepted) {
    if (box.empty() && emptyAccepted) return true;
    if (IsValidFidoAddress(box)) return true;
    prompts.Message(kInvalidAddressText, kTitle, Icon::None);
    box.clear();
    return false;
}

std::string BookForm::Caption() const {
    switch (mode) {
        case BookMode::Edit:
            return "Address Book - Edit Entry";
        case BookMode::Capturing:
            return "Address Book - Capturing Entry";
        case BookMode::New:
            // Leaves the switch for the common return below, which is the caption of a new entry.
            break;
    }
    return "Address Book - New Entry";
}

void BookForm::AddressLostFocus(Prompts& prompts) {
    // The result is not needed, as the check itself tells the user and empties the box. An empty
    // box gets no exemption here.
    CheckFidoAddressBox(prompts, address, false);
}

std::optional<BookForm> OpenNewAddressBookEntry(const AppContext& ctx) {
    auto id = EditorBbsId(ctx);
    if (!id) return std::nullopt;
    BookForm form;
    form.mode = BookMode::New;
    form.bbsId = *id;
    return form;
}

std::optional<BookForm> OpenEditAddressBookEntry(const AppContext& ctx) {
    auto id = EditorBbsId(ctx);
    const std::optional<Row> row = SelectedBookRow(ctx);
    // Needs both a BBS and a selected address book row; with either missing no form is opened.
    if (!id || !row) return std::nullopt;
    BookForm form;
    form.mode = BookMode::Edit;
    form.bbsId = *id;
    form.userName = row->text;
    form.address = row->Cell(1);
    form.comments = row->Cell(2);
    // The name and address are kept a second time because the user may change the first pair; the
    // second still finds the stored entry when the form is written.
    form.editedUserName = row->text;
    form.editedAddress = row->Cell(1);
    return form;
}

std::optional<BookForm> OpenCaptureAddressBookEntry(const AppContext& ctx) {
    auto id = EditorBbsId(ctx);
    if (!id) return std::nullopt;
    BookForm form;
    form.mode = BookMode::Capturing;
    form.bbsId = *id;
    // The name of the correspondent: the sender of a message, the addressee of a reply.
    if (const std::optional<Row> row = ctx.browser.list.Selected()) {
        // The selected node can't be null here: EditorBbsId gave an id, which it does only with a
        // node selected. The node decides which cell holds the name, as the listings differ in
        // their columns; under other nodes the name stays empty.
        switch (ctx.browser.tree.Selected()->kind) {
            case NodeKind::Area:
                form.userName = row->Cell(1);
                break;
            case NodeKind::Personal:
            case NodeKind::SearchResults:
            case NodeKind::Outbox:
                form.userName = row->Cell(2);
                break;
            default:
                break;
        }
    }
    // Set whether or not a row is selected, and not taken from the row.
    form.address = ctx.browser.senderAddress;
    return form;
}

bool WriteAddressBookEntry(ProgramFolder& folder, Prompts& prompts, const BookForm& form) {
    const AddressBookRecord record{form.userName, form.address, form.comments};
    bool written = false;
    if (form.mode == BookMode::Edit) {
        // Looked up by the name and address the form was opened with, not by those now typed in.
        written = ReplaceAddressBookEntries(folder, form.bbsId, form.editedUserName,
                                            form.editedAddress, record);
        if (!written)
            prompts.Message(
                "The address book entry could not be changed: it is no longer in the address "
                "book, or the address book could not be written.",
                kTitle, Icon::Exclamation);
    } else {
        // New and captured entries are both appended.
        written = AppendAddressBookEntry(folder, form.bbsId, record);
        if (!written)
            prompts.Message("The address book could not be written.", kTitle, Icon::Exclamation);
    }
    return written;
}

bool DeleteSelectedAddressBookEntry(AppContext& ctx) {
    const std::optional<Row> row = SelectedBookRow(ctx);
    if (!row) return false;
    // The book whose rows are listed: the Address Book node's BBS.
    std::string id = ctx.browser.CurrentBbsId();
    // An Address Book node may belong to another BBS than the current one, so its own key decides
    // which book loses the entry.
    if (const TreeNode* node = ctx.browser.tree.Selected();
        node && node->kind == NodeKind::AddressBook)
        id = NodeKey::Parse(node->key).bbsId;
    if (!RemoveAddressBookEntry(ctx.folder, id, row->text, row->Cell(1)))
        ctx.prompts.Message(
            "The address book entry could not be deleted: it is no longer in the address book, "
            "or the address book could not be written.",
            kTitle, Icon::Exclamation);
    // True says that a row was selected and a removal tried, even if it failed and the user was
    // told; false means there was nothing to delete.
    return true;
}

std::optional<std::pair<std::string, std::string>> UserListForm::Choice() const {
    // The sign is tested before the cast, which would turn -1 into a huge index. An empty list
    // gives no choice whatever `selected` holds.
    if (selected < 0 || static_cast<std::size_t>(selected) >= entries.size()) return std::nullopt;
    const auto& e = entries[static_cast<std::size_t>(selected)];
    // OpenUserList trims the name but leaves the address padded, so the blanks come off here.
    return std::make_pair(e.userName, TrimTrailingBlanks(e.address));
}

UserListForm OpenUserList(const Browser& browser, const ProgramFolder& folder) {
    UserListForm form;
    for (const auto& r : ReadAddressBook(folder, browser.CurrentBbsId()))
        form.entries.push_back(
            {TrimTrailingBlanks(r.userName), r.address, TrimTrailingBlanks(r.comments)});
    // The first entry is preselected only if there is one.
    if (!form.entries.empty()) form.selected = 0;
    return form;
}

}  // namespace vm
