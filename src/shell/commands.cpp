// Which operation each menu item, toolbar button and popup item runs.
#include <QFile>
#include <QMetaObject>
#include <QTreeView>
#include <filesystem>
#include <map>
#include <optional>

#include "formats/code_page.h"
#include "model/command_surface.h"
#include "navigation/listings.h"
#include "navigation/search.h"
#include "navigation/threads.h"
#include "reading/code_page_choice.h"
#include "reading/edit_commands.h"
#include "reading/message_status.h"
#include "reading/outbox_editing.h"
#include "reading/print_save.h"
#include "replies/area_config.h"
#include "replies/outbox_delete.h"
#include "replies/reply_packet.h"
#include "session/add_bbs.h"
#include "session/find.h"
#include "session/read_on.h"
#include "session/refresh.h"
#include "session/session.h"
#include "session/tagline_take.h"
#include "shell/about_dialog.h"
#include "shell/book_dialog.h"
#include "shell/browser_view.h"
#include "shell/compose_dialog.h"
#include "shell/help_window.h"
#include "shell/main_window.h"
#include "shell/options_dialog.h"
#include "shell/qt_line_printer.h"
#include "shell/qt_ports.h"
#include "shell/search_dialog.h"
#include "shell/signature_dialog.h"
#include "shell/tagline_dialogs.h"
#include "shell/toolbar.h"
#include "store/files.h"
#include "store/store.h"

namespace vm::shell {

// Fills commands_ with one callable per bind call, at the slot vm::Index gives; binding a command
// twice would leave the later one. The lambdas run after this method has returned. Capturing ctx
// by reference works even so, because ctx is itself a reference and the capture refers to *ctx_,
// not to a local; the context must therefore outlive any use of the table. An ordinary local
// captured by reference would dangle.
void MainWindow::BindCommands() {
    vm::AppContext& ctx = *ctx_;
    auto bind = [this](vm::Command command, std::function<void()> run) {
        commands_[vm::Index(command)] = std::move(run);
    };

    bind(vm::Command::PrintSetup, [this] { RunPrintSetup(this); });
    // Leaves the command first: the closing sequence must not run inside another command.
    bind(vm::Command::Exit,
         [this] { QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection); });

    // The line count decides: 12 reports "Printed 12 lines.", while zero or a negative count ends
    // without a report.
    bind(vm::Command::Print, [this, &ctx] {
        if (const int lines = RunPrint(ctx, this); lines > 0)
            Report("Printed " + std::to_string(lines) + " lines.");
    });
    // The result of the save is handed on to Present; a command bound without that, such as Undo
    // below, drops whatever its call returns.
    bind(vm::Command::SaveToFile, [this, &ctx] { Present(vm::SaveListItem(ctx)); });
    bind(vm::Command::Undo, [&ctx] { vm::EditUndo(ctx); });
    bind(vm::Command::Cut, [&ctx] { vm::EditCut(ctx); });
    bind(vm::Command::Copy, [&ctx] { vm::EditCopy(ctx); });
    bind(vm::Command::Paste, [&ctx] { vm::EditPaste(ctx); });
    bind(vm::Command::Clear, [&ctx] { vm::EditClear(ctx); });
    bind(vm::Command::SelectAll, [&ctx] { vm::EditSelectAll(ctx); });

    bind(vm::Command::NewBbs, [this, &ctx] { Present(vm::AddBbs(ctx)); });
    bind(vm::Command::RemoveBbs, [&ctx] { vm::RemoveBbs(ctx); });
    bind(vm::Command::SaveReplies, [this, &ctx] { Present(vm::BuildReplyPacket(ctx)); });
    bind(vm::Command::ToggleAreaSubscription, [&ctx] { vm::ToggleAreaSubscription(ctx.browser); });
    bind(vm::Command::ResetAreaSubscription, [&ctx] { vm::ResetAreaSubscription(ctx); });
    // "&File Request" offers its three items and does nothing with them.
    for (auto command : {vm::Command::NewFileRequest, vm::Command::EditFileRequest,
                         vm::Command::DeleteFileRequest})
        bind(command, [] {});

    // The four compose commands differ only in the mode they pass. RunComposeCommand's answer,
    // whether a message was written, is not needed here, since it moves the focus itself.
    bind(vm::Command::NewMessage,
         [this, &ctx] { RunComposeCommand(ctx, this, vm::ComposeMode::NewMessage); });
    bind(vm::Command::Reply,
         [this, &ctx] { RunComposeCommand(ctx, this, vm::ComposeMode::NewReply); });
    bind(vm::Command::Forward,
         [this, &ctx] { RunComposeCommand(ctx, this, vm::ComposeMode::ForwardMessage); });
    bind(vm::Command::EditHeader,
         [this, &ctx] { RunComposeCommand(ctx, this, vm::ComposeMode::EditReplyHeader); });
    bind(vm::Command::DeleteMessage, [&ctx] { vm::DeleteWaitingMessage(ctx); });
    bind(vm::Command::EditBody, [&ctx] { vm::ToggleBodyEditing(ctx); });
    bind(vm::Command::SaveChanges, [this, &ctx] { Present(vm::SaveEditedReply(ctx)); });
    bind(vm::Command::MarkRead,
         [&ctx] { vm::MarkSelectedMessage(ctx.browser, vm::MarkCode::Read); });
    bind(vm::Command::MarkUnread,
         [&ctx] { vm::MarkSelectedMessage(ctx.browser, vm::MarkCode::Unread); });
    bind(vm::Command::MarkReplied,
         [&ctx] { vm::MarkSelectedMessage(ctx.browser, vm::MarkCode::Replied); });
    bind(vm::Command::MarkForwarded,
         [&ctx] { vm::MarkSelectedMessage(ctx.browser, vm::MarkCode::Forwarded); });

    bind(vm::Command::AddToAddressBook, [this, &ctx] { RunCaptureAddressBookEntry(ctx, this); });
    bind(vm::Command::AddAddressBookEntry, [this, &ctx] { RunNewAddressBookEntry(ctx, this); });
    bind(vm::Command::EditAddressBookEntry, [this, &ctx] { RunEditAddressBookEntry(ctx, this); });
    bind(vm::Command::DeleteAddressBookEntry,
         [this, &ctx] { RunDeleteAddressBookEntry(ctx, this); });
    bind(vm::Command::AddTagline, [this, &ctx] { RunAddTagline(ctx, this); });
    bind(vm::Command::RandomTagline, [&ctx] { RunRandomTagline(ctx); });
    bind(vm::Command::TakeTagline, [this, &ctx] { Present(vm::TakeTaglineFromMessage(ctx)); });
    // The test keeps the two marking commands apart. An empty area, passed on, would make the same
    // call as MarkPacketRead does with std::nullopt, so a command meant for one area has to stop
    // here when there is none.
    bind(vm::Command::MarkAreaRead, [&ctx] {
        if (const auto area = vm::AreaToMarkRead(ctx.browser)) vm::MarkAreasRead(ctx, area);
    });
    bind(vm::Command::MarkPacketRead, [&ctx] { vm::MarkAreasRead(ctx, std::nullopt); });
    bind(vm::Command::TaglineEditor, [this, &ctx] { RunTaglineEditor(ctx, this); });
    bind(vm::Command::SignatureEditor, [this, &ctx] { RunSignatureEditor(ctx, this); });

    // The callback brings the window into line with the options: pane fonts, then toolbar groups,
    // then the views. Passing it in lets the dialog's code trigger this without knowing the
    // window's members.
    bind(vm::Command::Options, [this, &ctx] {
        RunOptionsDialog(ctx, this, [this] {
            ApplyPaneFonts();
            toolbar_->ShowGroups(window_);
            SyncViews();
        });
    });

    bind(vm::Command::HelpTopics, [this] { ShowHelp(this); });
    bind(vm::Command::About, [this] { ShowAbout(); });

    // A history step ends with the focus in the tree, where the step was taken.
    bind(vm::Command::GoBack, [this, &ctx] {
        // The step comes first and the focus second, so a focus change made during the step does
        // not have the last word.
        vm::GoBack(ctx);
        browserView_->Packets()->setFocus(Qt::OtherFocusReason);
    });
    bind(vm::Command::GoForward, [this, &ctx] {
        vm::GoForward(ctx);
        browserView_->Packets()->setFocus(Qt::OtherFocusReason);
    });
    // The last argument picks the view, true here and false for TextView. Both ask for a fixed
    // state, so choosing one twice requests the same view again.
    bind(vm::Command::ExtendedView, [&ctx] { vm::SelectViewMode(ctx.browser, ctx.window, true); });
    bind(vm::Command::TextView, [&ctx] { vm::SelectViewMode(ctx.browser, ctx.window, false); });
    bind(vm::Command::ShowBbsColours, [&ctx] { vm::ToggleBbsColours(ctx); });

    bind(vm::Command::OpenListItem, [&ctx] { vm::OpenListItem(ctx); });

    bind(vm::Command::Find, [this, &ctx] {
        // Without a text from AskFindText no search is started.
        if (const auto text = AskFindText(ctx, this)) vm::FindInMessage(ctx, *text);
    });
    bind(vm::Command::FindNext, [this, &ctx] {
        // With no text kept from an earlier find there is nothing to repeat, so the command asks
        // for one as Find does. The return matters: FindInMessage has just searched, and falling
        // through would go straight on to a second search.
        if (ctx.browser.find.text.empty()) {
            if (const auto text = AskFindText(ctx, this)) vm::FindInMessage(ctx, *text);
            return;
        }
        vm::FindNextInMessage(ctx.browser, ctx.messagePane, ctx.codePage);
    });
    bind(vm::Command::SearchMessages, [this, &ctx] { RunSearchDialog(ctx, this); });
    bind(vm::Command::NextUnread, [&ctx] { vm::ShowNextUnread(ctx); });
    bind(vm::Command::GoToOriginal, [&ctx] { vm::GoToOriginal(ctx); });
    bind(vm::Command::ListReplies, [&ctx] { vm::ListReplies(ctx); });
    bind(vm::Command::SortByThread, [&ctx] { vm::SortByThread(ctx); });
}

void MainWindow::ShowAbout() {
    // Lives on the stack: exec() blocks until the box is closed, and the dialog is then destroyed
    // here, which also takes it off its parent's list of children.
    AboutDialog about(this);
    about.exec();
}

}  // namespace vm::shell
