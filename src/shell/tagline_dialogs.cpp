/*
 * Runs two dialogs over the tagline archive, one to edit it and one to pick an entry for the
 * message, plus a random pick without a dialog. In the editor, changes go to form_ and Show
 * mirrors them back, with showing_ blocking the signals that the mirroring itself causes. The
 * chooser leaves its form alone until OK, then reads the list once. Both ways of adding a tagline
 * end in the same two steps: AddTaglineToMessage fills a string of unwritable text, and
 * WarnUnwritable receives it.
 */
#include "shell/tagline_dialogs.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <random>

#include "formats/code_page.h"
#include "reading/outbox_editing.h"
#include "shell/layout.h"
#include "shell/text_codec.h"

namespace vm::shell {

namespace {

void FillList(QListWidget* list, const std::vector<std::string>& items) {
    list->clear();
    for (const auto& item : items) list->addItem(DecodeOwn(item));
}

}  // namespace

// Among the form calls here and in Accept, only Load and Ok receive ctx_; New, Delete, Click and
// TextChanged work on the form alone. Cancel therefore goes straight to reject without telling the
// form.
TaglineEditorDialog::TaglineEditorDialog(vm::AppContext& ctx, QWidget* mainWindow)
    : QDialog(mainWindow), ctx_(ctx), mainWindow_(mainWindow) {
    setObjectName(QStringLiteral("frmTagline"));
    setWindowTitle(QStringLiteral("Tagline Editor"));
    setModal(true);
    form_.Load(ctx_);

    auto* frame = new QGroupBox(QStringLiteral("Tagline Archive:"), this);
    frame->setObjectName(QStringLiteral("Frame1"));
    list_ = new QListWidget(frame);
    list_->setObjectName(QStringLiteral("lstTagline"));
    list_->setAccessibleName(QStringLiteral("Tagline Archive"));
    text_ = new QLineEdit(frame);
    text_->setObjectName(QStringLiteral("txtTagline"));
    text_->setMaxLength(static_cast<int>(vm::kTaglineLimit));
    auto* newButton = Button("&New", "Command1", frame);
    delete_ = Button("&Delete", "Command2", frame);
    auto* ok = Button("&OK", "cmdOK", this);
    ok->setDefault(true);
    auto* cancel = Button("&Cancel", "cmdCancel", this);

    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
        // Row -1 reports a list without a current item and must not reach Click as an index.
        if (showing_ || row < 0) return;
        form_.Click(row);
        Show();
    });
    connect(text_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (showing_) return;
        form_.TextChanged(EncodeOwn(text));
        Show();
    });
    connect(newButton, &QPushButton::clicked, this, [this] {
        form_.New();
        Show();
        text_->setFocus();
    });
    connect(delete_, &QPushButton::clicked, this, [this] {
        form_.Delete();
        Show();
    });
    connect(ok, &QPushButton::clicked, this, &TaglineEditorDialog::Accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* inner = new QGridLayout(frame);
    inner->addWidget(list_, 0, 0, 1, 2);
    inner->addWidget(LabelFor(QStringLiteral("Current Tagline:"), text_, frame), 1, 0, 1, 2);
    inner->addWidget(text_, 2, 0, 1, 2);
    auto* frameButtons = new QHBoxLayout;
    frameButtons->addStretch();
    frameButtons->addWidget(newButton);
    frameButtons->addWidget(delete_);
    inner->addLayout(frameButtons, 3, 0, 1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    resize(560, 360);
    Show();
}

// Brings list, text box and Delete button in line with the form, touching the list only where it
// differs. The order matters: rows first, then the current row, then the length limit, then the
// text.
void TaglineEditorDialog::Show() {
    showing_ = true;
    const auto& items = form_.list.Items();
    bool same = list_->count() == static_cast<int>(items.size());
    for (int i = 0; same && i < list_->count(); ++i)
        same = list_->item(i)->text() == DecodeOwn(items[static_cast<std::size_t>(i)]);
    // With equal counts the difference is taken to be in the selected row, so only that row is
    // rewritten: editing row 2 of 5 leaves the other four items in place. After an addition or
    // removal the counts differ and the whole list is filled again.
    if (!same) {
        // An edited item only changes its text; anything else rebuilds the list.
        if (list_->count() == static_cast<int>(items.size()) && form_.selected >= 0)
            list_->item(form_.selected)->setText(DecodeOwn(items[form_.selected]));
        else
            FillList(list_, items);
    }
    list_->setCurrentRow(form_.selected);
    const QString current = DecodeOwn(form_.current);
    // The box limits typing only: a longer tagline of the archive is shown whole.
    text_->setMaxLength(
        std::max(static_cast<int>(vm::kTaglineLimit), static_cast<int>(current.size())));
    // Has to follow setMaxLength, because setText cuts a string that exceeds the limit in force.
    // If the limit were 60 and the tagline had 75 characters, the box would first be widened to
    // 75.
    if (text_->text() != current) text_->setText(current);
    delete_->setEnabled(form_.deleteEnabled);
    showing_ = false;
}

void TaglineEditorDialog::showEvent(QShowEvent* event) {
    CenterOnMainWindow(this, mainWindow_);
    QDialog::showEvent(event);
}

// When Ok returns false the dialog stays open with the edits still in the form.
void TaglineEditorDialog::Accept() {
    CenterOnMainWindow(this, mainWindow_);
    if (form_.Ok(ctx_)) accept();
}

TaglineChooserDialog::TaglineChooserDialog(vm::AppContext& ctx, QWidget* mainWindow)
    : QDialog(mainWindow), ctx_(ctx), mainWindow_(mainWindow) {
    setObjectName(QStringLiteral("frmSelTagline"));
    setWindowTitle(QStringLiteral("Select a Tagline:"));
    setModal(true);
    form_.Load(ctx_);

    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("lstTagline"));
    list_->setAccessibleName(QStringLiteral("Taglines"));
    FillList(list_, form_.list.Items());
    // A negative selection leaves the list as filled, without choosing a row here.
    if (form_.selected >= 0) list_->setCurrentRow(form_.selected);
    auto* ok = Button("&OK", "cmdOK", this);
    ok->setDefault(true);
    auto* cancel = Button("&Cancel", "cmdCancel", this);
    connect(ok, &QPushButton::clicked, this, &TaglineChooserDialog::Accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    resize(520, 300);
}

void TaglineChooserDialog::showEvent(QShowEvent* event) {
    CenterOnMainWindow(this, mainWindow_);
    QDialog::showEvent(event);
}

void TaglineChooserDialog::Accept() {
    QListWidgetItem* item = list_->currentItem();
    // The current item may be unselected, for instance after a Ctrl+click, so both are checked.
    // With nothing selected the form gets -1, is still passed on, and the dialog closes all the
    // same.
    form_.selected = item && item->isSelected() ? list_->row(item) : -1;
    std::string unwritable;
    vm::AddTaglineToMessage(ctx_.browser, ctx_.messagePane, form_, unwritable);
    vm::WarnUnwritable(ctx_.prompts, ctx_.codePage, unwritable);
    accept();
}

void RunTaglineEditor(vm::AppContext& ctx, QWidget* parent) {
    TaglineEditorDialog(ctx, parent).exec();
}

void RunAddTagline(vm::AppContext& ctx, QWidget* parent) {
    TaglineChooserDialog(ctx, parent).exec();
}

void RunRandomTagline(vm::AppContext& ctx) {
    vm::TaglineChooserForm form;
    form.Load(ctx);
    // Static, so the generator is seeded once and later calls continue its sequence.
    static std::mt19937 random{std::random_device{}()};
    if (!vm::ChooseRandomTagline(form, [](std::size_t n) {
            // Both bounds are inclusive: n = 5 gives 0 to 4. The callback needs n of at least 1,
            // since 0 - 1 wraps around in an unsigned type.
            return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
        })) {
        ctx.prompts.Message("The tagline archive holds no tagline.", vm::kProgramTitle,
                            vm::Icon::Information);
        return;
    }
    // Reached only with a chosen tagline in the form; the failed pick has already shown its
    // message and returned.
    std::string unwritable;
    vm::AddTaglineToMessage(ctx.browser, ctx.messagePane, form, unwritable);
    vm::WarnUnwritable(ctx.prompts, ctx.codePage, unwritable);
}

}  // namespace vm::shell
