// Every command of the window by what it does, and the objectName of the menu item (or the
// toolbar button of its own) that carries it. Menus, toolbar, popups, the shell's dispatch and
// the command states all speak of a command by this name, so a command that does not exist
// does not compile.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vm {

enum class Command : std::uint8_t {
    // File
    SaveToFile,
    Print,
    PrintSetup,
    Exit,
    // Edit
    Undo,
    Cut,
    Copy,
    Paste,
    Clear,
    SelectAll,
    Find,
    FindNext,
    SearchMessages,
    // Bbs
    NewBbs,
    RemoveBbs,
    SaveReplies,
    ToggleAreaSubscription,
    ResetAreaSubscription,
    NewFileRequest,
    EditFileRequest,
    DeleteFileRequest,
    // Message
    NewMessage,
    Reply,
    Forward,
    EditHeader,
    EditBody,
    SaveChanges,
    AddTagline,
    DeleteMessage,
    MarkRead,
    MarkUnread,
    MarkReplied,
    MarkForwarded,
    NextUnread,
    GoToOriginal,
    ListReplies,
    SortByThread,
    RandomTagline,
    TakeTagline,
    MarkAreaRead,
    MarkPacketRead,
    ShowBbsColours,
    // Address Book
    AddToAddressBook,
    AddAddressBookEntry,
    EditAddressBookEntry,
    DeleteAddressBookEntry,
    // Tools
    TaglineEditor,
    SignatureEditor,
    Options,
    // Help
    HelpTopics,
    About,
    // Toolbar buttons of their own
    GoBack,
    GoForward,
    ExtendedView,
    TextView,
    // Opening the selected row, which the popups offer and no menu item runs
    OpenListItem,
};

inline constexpr std::size_t kCommandCount = static_cast<std::size_t>(Command::OpenListItem) + 1;

inline constexpr std::size_t Index(Command command) {
    return static_cast<std::size_t>(command);
}

// The objectName of the menu item that runs the command, or "TB<n>" for a toolbar button of
// its own; "" for OpenListItem, which has no widget of its own.
const char* ObjectNameOf(Command command);
// The command whose menu item or button carries this objectName.
std::optional<Command> CommandNamed(std::string_view objectName);

// Every command, in the order of the enum.
const std::array<Command, kCommandCount>& AllCommands();

}  // namespace vm
