// Which operation each menu item, toolbar button and popup item runs.
#include <QFile>
#include <QMetaObject>
#include <QTreeView>
#include <filesystem>
#include <map>
#include <optional>

#include "formats/code_page.h"
#include "model/command_surface.h"
#include "session/add_bbs.h"
#include "replies/area_config.h"
#include "session/find.h"
#include "session/read_on.h"
#include "session/refresh.h"
#include "session/session.h"
#include "reading/code_page_choice.h"
#include "reading/edit_commands.h"
#include "reading/message_status.h"
#include "reading/print_save.h"
#include "navigation/search.h"
#include "navigation/threads.h"
#include "replies/outbox_delete.h"
#include "reading/outbox_editing.h"
#include "replies/reply_packet.h"
#include "shell/about_dialog.h"
#include "shell/book_dialog.h"
#include "shell/browser_view.h"
#include "shell/compose_dialog.h"
#include "shell/help_window.h"
#include "shell/main_window.h"
#include "shell/options_dialog.h"
#include "shell/search_dialog.h"
#include "shell/qt_line_printer.h"
#include "shell/qt_ports.h"
#include "shell/signature_dialog.h"
#include "shell/tagline_dialogs.h"
#include "shell/toolbar.h"
#include "store/files.h"
#include "store/store.h"

namespace vm::shell {

namespace {

// What a command left on disk, to tell whether it wrote the file.
using FileStamp = std::optional<std::pair<std::uintmax_t, std::filesystem::file_time_type>>;

FileStamp Stamp(const std::filesystem::path& file) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec) return std::nullopt;
    const auto time = std::filesystem::last_write_time(file, ec);
    if (ec) return std::nullopt;
    return std::make_pair(size, time);
}

std::map<std::string, FileStamp> Descriptors(const vm::ProgramFolder& folder) {
    std::map<std::string, FileStamp> out;
    for (const auto& name : vm::ListFiles(folder.Data(), "*.dir"))
        out[vm::BbsIdOfFileName(name)] = Stamp(folder.Data() / name);
    return out;
}

}  // namespace

void MainWindow::BindCommands() {
    vm::AppContext& ctx = *ctx_;
    auto& c = commands_;

    c["FILE1"] = [this] { RunPrintSetup(this); };
    // Leaves the command first: the closing sequence must not run inside another command.
    c["FILE2"] = [this] { QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection); };

    c["MSG10"] = [this, &ctx] {
        if (const int lines = RunPrint(ctx, this); lines > 0)
            Report("Printed " + std::to_string(lines) + " lines.");
    };
    c["MSG11"] = [this, &ctx] {
        const QString before = ownPrompts_ ? ownPrompts_->LastSaved() : QString();
        const auto stampBefore = Stamp(QFile::encodeName(before).toStdString());
        vm::SaveListItem(ctx);
        const QString chosen = ownPrompts_ ? ownPrompts_->LastSaved() : QString();
        const std::string path = QFile::encodeName(chosen).toStdString();
        const auto stamp = Stamp(path);
        if (!chosen.isEmpty() && stamp && (chosen != before || stamp != stampBefore))
            Report("Saved to " + path);
    };
    c["EDIT1"] = [&ctx] { vm::EditUndo(ctx); };
    c["EDIT2"] = [&ctx] { vm::EditCut(ctx); };
    c["EDIT3"] = [&ctx] { vm::EditCopy(ctx); };
    c["EDIT4"] = [&ctx] { vm::EditPaste(ctx); };
    c["EDIT5"] = [&ctx] { vm::EditClear(ctx); };
    c["EDIT6"] = [&ctx] { vm::EditSelectAll(ctx); };

    c["BBS1"] = [this, &ctx] {
        const auto before = Descriptors(folder_);
        vm::AddBbs(ctx);
        for (const auto& [id, stamp] : Descriptors(folder_)) {
            auto it = before.find(id);
            if (it == before.end())
                Report("BBS " + id + " added.");
            else if (it->second != stamp)
                Report("BBS " + id + " registered again.");
        }
    };
    c["BBS3"] = [&ctx] { vm::RemoveBbs(ctx); };
    c["BBS4"] = [this, &ctx] {
        vm::ReplyPacketDone done;
        if (!vm::BuildReplyPacket(ctx, &done)) return;
        if (done.what == vm::ReplyPacketDone::What::Written)
            Report("Reply packet written: " + done.path.string());
        else if (done.what == vm::ReplyPacketDone::What::Removed)
            Report("Reply packet removed, no message is waiting: " + done.path.string());
    };
    c["BBS5"] = [&ctx] { vm::ToggleAreaSubscription(ctx); };
    c["BBS6"] = [&ctx] { vm::ResetAreaSubscription(ctx); };
    for (const char* page : vm::KnownCodePages())
        c[vm::CodePageItem(page)] = [&ctx, page] { vm::ChooseBbsCodePage(ctx, page); };
    // "&File Request" offers its three items and does nothing with them.
    for (const char* name : {"BBS8", "BBS9", "BBS10"}) c[name] = [] {};

    c["MSG1"] = [this, &ctx] { RunComposeCommand(ctx, this, vm::ComposeMode::NewMessage); };
    c["MSG2"] = [this, &ctx] { RunComposeCommand(ctx, this, vm::ComposeMode::NewReply); };
    c["MSG8"] = [this, &ctx] { RunComposeCommand(ctx, this, vm::ComposeMode::ForwardMessage); };
    c["MSG13"] = [this, &ctx] { RunComposeCommand(ctx, this, vm::ComposeMode::EditReplyHeader); };
    c["MSG3"] = [&ctx] { vm::DeleteWaitingMessage(ctx); };
    c["MSG9"] = [&ctx] { vm::ToggleBodyEditing(ctx); };
    c["MSG12"] = [this, &ctx] {
        if (vm::SaveEditedReply(ctx)) Report("Reply " + browser_.curMsg + " saved.");
    };
    c["MSG5"] = [&ctx] { vm::MarkSelectedMessage(ctx, vm::MarkCode::Read); };
    c["msg6"] = [&ctx] { vm::MarkSelectedMessage(ctx, vm::MarkCode::Unread); };
    c["msg7"] = [&ctx] { vm::MarkSelectedMessage(ctx, vm::MarkCode::Replied); };
    c["MSG19"] = [&ctx] { vm::MarkSelectedMessage(ctx, vm::MarkCode::Forwarded); };

    c["BOOK1"] = [this, &ctx] { RunCaptureAddressBookEntry(ctx, this); };
    c["BOOK2"] = [this, &ctx] { RunNewAddressBookEntry(ctx, this); };
    c["BOOK3"] = [this, &ctx] { RunEditAddressBookEntry(ctx, this); };
    c["BOOK4"] = [this, &ctx] { RunDeleteAddressBookEntry(ctx, this); };
    c["MSG14"] = [this, &ctx] { RunAddTagline(ctx, this); };
    c["TOOL3"] = [this, &ctx] { RunTaglineEditor(ctx, this); };
    c["TOOL5"] = [this, &ctx] { RunSignatureEditor(ctx, this); };

    c["TOOL4"] = [this, &ctx] {
        RunOptionsDialog(ctx, this, [this] {
            ApplyPaneFonts();
            toolbar_->ShowGroups(window_);
            SyncViews();
        });
    };

    c["HELP1"] = [this] { ShowHelp(this); };
    c["HELP2"] = [this] { ShowAbout(); };

    // A history step ends with the focus in the tree, where the step was taken.
    c["TB2"] = [this, &ctx] {
        vm::GoBack(ctx);
        browserView_->Packets()->setFocus(Qt::OtherFocusReason);
    };
    c["TB3"] = [this, &ctx] {
        vm::GoForward(ctx);
        browserView_->Packets()->setFocus(Qt::OtherFocusReason);
    };
    c["TB24"] = [&ctx] { vm::SelectViewMode(ctx, true); };
    c["TB25"] = [&ctx] { vm::SelectViewMode(ctx, false); };

    c["OpenListItem"] = [&ctx] { vm::OpenListItem(ctx); };

    c["EDIT8"] = [this, &ctx] {
        if (const auto text = AskFindText(ctx, this)) vm::FindInMessage(ctx, *text);
    };
    c["EDIT9"] = [this, &ctx] {
        if (ctx.browser.findText.empty()) {
            if (const auto text = AskFindText(ctx, this)) vm::FindInMessage(ctx, *text);
            return;
        }
        vm::FindNextInMessage(ctx);
    };
    c["EDIT10"] = [this, &ctx] { RunSearchDialog(ctx, this); };
    c["MSG21"] = [&ctx] { vm::ShowNextUnread(ctx); };
    c["MSG22"] = [&ctx] { vm::GoToOriginal(ctx); };
    c["MSG23"] = [&ctx] { vm::ListReplies(ctx); };
    c["MSG24"] = [&ctx] { vm::SortByThread(ctx); };
}

void MainWindow::ShowAbout() {
    AboutDialog about(this);
    about.exec();
}

}  // namespace vm::shell
