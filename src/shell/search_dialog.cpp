/*
 * Asks the user what to look for, either in a form that also runs the search or in a one-line
 * prompt that only hands the text back. Text crosses between the widgets and the core through
 * Encode and Decode in ctx.codePage. In the form, Find holds control until SearchPackets returns,
 * with running_ deciding what the second button does meanwhile and cancel_ carrying the wish to
 * stop.
 */
#include "shell/search_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "navigation/search.h"
#include "session/find.h"
#include "shell/text_codec.h"

namespace vm::shell {

SearchDialog::SearchDialog(vm::AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("frmSearch"));
    setWindowTitle(QStringLiteral("Search Messages"));
    text_ = new QLineEdit(this);
    text_->setObjectName(QStringLiteral("txtSearch"));
    headers_ = new QRadioButton(QStringLiteral("In the &headers (from, to, subject)"), this);
    headers_->setObjectName(QStringLiteral("optSearch_0"));
    fullText_ = new QRadioButton(QStringLiteral("In the full &text"), this);
    fullText_->setObjectName(QStringLiteral("optSearch_1"));
    // Radio buttons with one parent exclude each other, so one is chosen from the start and Find
    // need only read fullText_.
    headers_->setChecked(true);
    allPackets_ = new QCheckBox(QStringLiteral("In every &packet of the BBS"), this);
    allPackets_->setObjectName(QStringLiteral("chkAllPackets"));
    find_ = Button("&Find", "cmdFind", this);
    find_->setDefault(true);
    close_ = Button("Close", "cmdClose", this);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Find &what:"), text_);
    auto* buttons = new QDialogButtonBox(this);
    // Neither role closes the form by itself, as the box's own signals are not connected; the
    // clicked handlers below do the work.
    buttons->addButton(find_, QDialogButtonBox::ActionRole);
    buttons->addButton(close_, QDialogButtonBox::RejectRole);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(headers_);
    layout->addWidget(fullText_);
    layout->addWidget(allPackets_);
    layout->addWidget(buttons);

    connect(find_, &QPushButton::clicked, this, &SearchDialog::Find);
    connect(close_, &QPushButton::clicked, this, [this] {
        // While a search runs the button stops it; the form closes once it has stopped.
        if (running_)
            cancel_ = true;
        else
            reject();
    });
}

void SearchDialog::Find() {
    if (running_ || text_->text().isEmpty()) return;
    vm::SearchRequest request;
    request.text = Encode(text_->text(), ctx_.codePage);
    request.fullText = fullText_->isChecked();
    request.allPackets = allPackets_->isChecked();
    running_ = true;
    cancel_ = false;
    // close_ stays enabled, being the way to stop. Nothing is enabled again, because the form
    // closes after the search.
    for (QWidget* w :
         std::initializer_list<QWidget*>{text_, headers_, fullText_, allPackets_, find_})
        w->setEnabled(false);
    close_->setText(QStringLiteral("&Stop"));
    vm::SearchPackets(ctx_, request, cancel_);
    running_ = false;
    // Reached after a stopped search too, so the result does not tell the two apart.
    accept();
}

void RunSearchDialog(vm::AppContext& ctx, QWidget* parent) {
    SearchDialog dialog(ctx, parent);
    dialog.exec();
}

// Starts from the browser's current find text; cancelling or leaving the field empty gives
// nullopt, and ctx.browser.find is not changed here.
std::optional<std::string> AskFindText(vm::AppContext& ctx, QWidget* parent) {
    QInputDialog ask(parent);
    ask.setObjectName(QStringLiteral("frmFind"));
    ask.setWindowTitle(QStringLiteral("Find"));
    ask.setLabelText(QStringLiteral("Find what:"));
    ask.setTextValue(Decode(ctx.browser.find.text, ctx.codePage));
    if (ask.exec() != QDialog::Accepted || ask.textValue().isEmpty()) return std::nullopt;
    return Encode(ask.textValue(), ctx.codePage);
}

}  // namespace vm::shell
