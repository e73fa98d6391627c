// The commands that change what a listing shows and then list it again: writing a message,
// deleting a waiting one, changing the address book, dropping a change of the subscribed
// areas. The feature writes; the session reopens the node.
#pragma once

#include "model/app_context.h"
#include "personal/address_book.h"
#include "replies/compose.h"
#include "replies/write_reply.h"

namespace vm {

// After "&OK" wrote a message (WriteComposedMessage) and the dialog is gone: a new message is
// listed in the BBS's OutBox and open for editing, a replaced header shown again where it
// stands. Nothing written, nothing changes (the dialog stays, the user was told why).
void ShowWrittenMessage(AppContext& ctx, const ComposeWritten& written);

// The BBS's OutBox selected and listed, its last row shown and open for editing.
void OpenNewMessageForEditing(AppContext& ctx);

// "&Delete" on a waiting message; the outbox is listed again once the user answered Yes.
void DeleteWaitingMessage(AppContext& ctx);

// OK of the entry editor: the entry written and, for New and Edit, the current node opened
// again so the listing shows the change. False (after telling the user) when the file could
// not be written.
bool AcceptAddressBookEntry(AppContext& ctx, const BookForm& form);
// "&Delete Entry": removes the selected row's record at once and lists the book again.
void DeleteAddressBookEntry(AppContext& ctx);

// Drops the pending choice (Out/*.pdq) and lists the areas as the BBS reported them.
void ResetAreaSubscription(AppContext& ctx);

}  // namespace vm
