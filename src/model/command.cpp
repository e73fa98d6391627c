/*
 * Ties each command to the objectName of its widget through one table that is checked at compile
 * time. Going from command to name is a plain array index, which works because the rows stand in
 * enum order; going from name to command is a linear search. The list of all commands is copied
 * out of the same table, so a new command needs its enumerator and its row at the same position.
 */
#include "model/command.h"

namespace vm {

namespace {

struct NamedCommand {
    Command command;
    const char* objectName;
};

// The one table of objectNames; the order is the enum's, which the static_assert below holds.
constexpr NamedCommand kNames[] = {
    {Command::SaveToFile, "MSG11"},
    {Command::Print, "MSG10"},
    {Command::PrintSetup, "FILE1"},
    {Command::Exit, "FILE2"},
    {Command::Undo, "EDIT1"},
    {Command::Cut, "EDIT2"},
    {Command::Copy, "EDIT3"},
    {Command::Paste, "EDIT4"},
    {Command::Clear, "EDIT5"},
    {Command::SelectAll, "EDIT6"},
    {Command::Find, "EDIT8"},
    {Command::FindNext, "EDIT9"},
    {Command::SearchMessages, "EDIT10"},
    {Command::NewBbs, "BBS1"},
    {Command::RemoveBbs, "BBS3"},
    {Command::SaveReplies, "BBS4"},
    {Command::ToggleAreaSubscription, "BBS5"},
    {Command::ResetAreaSubscription, "BBS6"},
    {Command::NewFileRequest, "BBS8"},
    {Command::EditFileRequest, "BBS9"},
    {Command::DeleteFileRequest, "BBS10"},
    {Command::NewMessage, "MSG1"},
    {Command::Reply, "MSG2"},
    {Command::Forward, "MSG8"},
    {Command::EditHeader, "MSG13"},
    {Command::EditBody, "MSG9"},
    {Command::SaveChanges, "MSG12"},
    {Command::AddTagline, "MSG14"},
    {Command::DeleteMessage, "MSG3"},
    {Command::MarkRead, "MSG5"},
    {Command::MarkUnread, "msg6"},
    {Command::MarkReplied, "msg7"},
    {Command::MarkForwarded, "MSG19"},
    {Command::NextUnread, "MSG21"},
    {Command::GoToOriginal, "MSG22"},
    {Command::ListReplies, "MSG23"},
    {Command::SortByThread, "MSG24"},
    {Command::RandomTagline, "MSG25"},
    {Command::TakeTagline, "MSG26"},
    {Command::MarkAreaRead, "MSG27"},
    {Command::MarkPacketRead, "MSG28"},
    {Command::ShowBbsColours, "MSG29"},
    {Command::AddToAddressBook, "BOOK1"},
    {Command::AddAddressBookEntry, "BOOK2"},
    {Command::EditAddressBookEntry, "BOOK3"},
    {Command::DeleteAddressBookEntry, "BOOK4"},
    {Command::TaglineEditor, "TOOL3"},
    {Command::SignatureEditor, "TOOL5"},
    {Command::Options, "TOOL4"},
    {Command::HelpTopics, "HELP1"},
    {Command::About, "HELP2"},
    {Command::GoBack, "TB2"},
    {Command::GoForward, "TB3"},
    {Command::ExtendedView, "TB24"},
    {Command::TextView, "TB25"},
    {Command::OpenListItem, ""},
};

// The size test is needed because the loop looks at kCommandCount rows only, and a surplus row at
// the end would otherwise go unnoticed. kCommandCount is OpenListItem's value plus one, so that
// enumerator has to stay last.
constexpr bool InEnumOrder() {
    if (std::size(kNames) != kCommandCount) return false;
    for (std::size_t i = 0; i < kCommandCount; ++i)
        if (Index(kNames[i].command) != i) return false;
    return true;
}
static_assert(InEnumOrder(), "every command once, in the order of the enum");

constexpr std::array<Command, kCommandCount> MakeAll() {
    std::array<Command, kCommandCount> all{};
    for (std::size_t i = 0; i < kCommandCount; ++i) all[i] = kNames[i].command;
    return all;
}

}  // namespace

// Undo, for example, has the value 4 and so reads the fifth row, "EDIT1". The argument must be one
// of the enumerators, as the index is used unchecked.
const char* ObjectNameOf(Command command) {
    return kNames[Index(command)].objectName;
}

std::optional<Command> CommandNamed(std::string_view objectName) {
    // OpenListItem's row has an empty name, so without this an empty name would come back as that
    // command.
    if (objectName.empty()) return std::nullopt;
    // The match is exact in case: "msg6" finds MarkUnread, "MSG6" finds nothing.
    for (const auto& named : kNames)
        if (objectName == named.objectName) return named.command;
    return std::nullopt;
}

const std::array<Command, kCommandCount>& AllCommands() {
    static constexpr std::array<Command, kCommandCount> all = MakeAll();
    return all;
}

}  // namespace vm
