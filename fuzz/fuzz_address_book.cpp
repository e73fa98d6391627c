// The address book `Data/<id>.abk` on any bytes: read, listed, shown in the chooser, and an
// entry removed, which must keep every other record byte for byte.
#include "formats/codecs.h"
#include "formats/fido_address.h"
#include "fuzz_support.h"
#include "personal/address_book.h"
#include "session/session.h"
#include "store/files.h"

using namespace vm;
using namespace vm::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    auto& app = FreshApp();
    const std::string id = kBbs;
    const fs::path file = app.root / "Data" / (id + ".abk");
    Put(file, bytes);

    const auto records = ReadAddressBookRecords(bytes);
    VM_FUZZ_CHECK(records.size() == (size + kAddressBookRecordSize - 1) / kAddressBookRecordSize);
    // Reading and writing again changes nothing but the blanks that complete a torn record.
    std::string written;
    for (const auto& r : records) written += WriteAddressBookRecord(r);
    std::string padded = bytes;
    padded.resize(records.size() * kAddressBookRecordSize, ' ');
    VM_FUZZ_CHECK(written == padded);

    Browser& b = app.browser;
    ResetTree(app.ctx.browser.tree);
    b.tree.Add("MyComputer", id, id, NodeKind::Bbs);
    b.tree.Add(id, id + ":history", "Address Book", NodeKind::AddressBook);
    b.tree.selectedKey = id + ":history";
    b.openPacketMarker = id + ".mik";
    ListAddressBook(app.ctx, id);
    for (const Row& row : b.list.Rows()) AddressBookRowComment(row);
    const UserListForm users = OpenUserList(app.ctx.browser, app.ctx.folder);
    VM_FUZZ_CHECK(users.entries.size() == records.size());
    users.Choice();
    for (const auto& r : records) IsValidFidoAddress(r.address);

    if (records.empty()) return 0;
    const std::string name = TrimTrailingBlanks(records[0].userName);
    const std::string address = TrimTrailingBlanks(records[0].address);
    if (RemoveAddressBookEntry(app.folder, id, name, address)) {
        VM_FUZZ_CHECK(ReadWholeFile(file) ==
                      std::optional<std::string>(padded.substr(kAddressBookRecordSize)));
    } else {
        VM_FUZZ_CHECK(ReadWholeFile(file) == std::optional<std::string>(bytes));
    }
    return 0;
}
