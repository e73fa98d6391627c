// Which operation each menu item, toolbar button and popup item runs. Items whose operation
// does not exist in this build run nothing.
#include <QPageSetupDialog>
#include <QPrinter>
#include <QMetaObject>

#include "model/command_surface.h"
#include "navigation/add_bbs.h"
#include "navigation/area_config.h"
#include "navigation/tree.h"
#include "reading/message_status.h"
#include "replies/outbox_editing.h"
#include "replies/reply_packet.h"
#include "shell/about_dialog.h"
#include "shell/main_window.h"

namespace vm::shell {

void MainWindow::BindCommands() {
    vm::AppContext& ctx = *ctx_;
    auto& c = commands_;

    c["FILE1"] = [this] { ShowPrintSetup(); };
    // Leaves the command first: the closing sequence must not run inside another command.
    c["FILE2"] = [this] { QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection); };

    c["EDIT1"] = [&ctx] { ctx.messaggio.Undo(); };
    c["EDIT2"] = [&ctx] { ctx.messaggio.Cut(); };
    c["EDIT3"] = [&ctx] {
        if (ctx.messaggio.HasSelection())
            ctx.messaggio.Copy();
        else
            ctx.messaggio.CopyAll();
    };
    c["EDIT4"] = [&ctx] { ctx.messaggio.Paste(); };
    c["EDIT5"] = [&ctx] { ctx.messaggio.ClearSelection(); };
    c["EDIT6"] = [&ctx] { ctx.messaggio.SelectAll(); };

    c["BBS1"] = [&ctx] { vm::AddBbs(ctx); };
    c["BBS3"] = [&ctx] { vm::RemoveBbs(ctx); };
    c["BBS4"] = [&ctx] { vm::BuildReplyPacket(ctx); };
    c["BBS5"] = [&ctx] { vm::ToggleAreaSubscription(ctx); };
    c["BBS6"] = [&ctx] { vm::ResetAreaSubscription(ctx); };
    // "&File Request" offers its three items and does nothing with them.
    for (const char* name : {"BBS8", "BBS9", "BBS10"}) c[name] = [] {};

    c["MSG9"] = [&ctx] { vm::ToggleBodyEditing(ctx); };
    c["MSG12"] = [&ctx] { vm::SaveEditedReply(ctx); };
    c["MSG5"] = [&ctx] { vm::MarkSelectedMessage(ctx, vm::MarkCode::Read); };
    c["msg6"] = [&ctx] { vm::MarkSelectedMessage(ctx, vm::MarkCode::Unread); };
    c["msg7"] = [&ctx] { vm::MarkSelectedMessage(ctx, vm::MarkCode::Replied); };
    c["MSG19"] = [&ctx] { vm::MarkSelectedMessage(ctx, vm::MarkCode::Forwarded); };

    c["HELP1"] = [this] { ShowHelp(); };
    c["HELP2"] = [this] { ShowAbout(); };

    c["TB2"] = [&ctx] { vm::GoBack(ctx); };
    c["TB3"] = [&ctx] { vm::GoForward(ctx); };
    c["TB24"] = [&ctx] { vm::SelectViewMode(ctx, true); };
    c["TB25"] = [&ctx] { vm::SelectViewMode(ctx, false); };

    c["OpenListItem"] = [&ctx] { vm::OpenListItem(ctx); };
}

void MainWindow::ShowHelp() {
    // The help viewer of the original platform does not exist here.
    prompts_->Message(
        "No help viewer is available on this system: the help file Velmorinth.hlp cannot be "
        "shown.",
        "Velmorinth", vm::Icon::Information);
}

void MainWindow::ShowAbout() {
    AboutDialog about(this);
    about.exec();
}

void MainWindow::ShowPrintSetup() {
    if (!printer_) printer_ = std::make_unique<QPrinter>();
    QPageSetupDialog dialog(printer_.get(), this);
    dialog.exec();
}

}  // namespace vm::shell
