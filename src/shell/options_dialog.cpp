/*
 * Shows the program's options in a modal dialog with tabs and puts the user's choices into force.
 * The state lives in form_: the constructor loads it, the widgets' signals write into it, and
 * ShowForm copies it back into the widgets. While ShowForm runs, showing_ is set, so that its own
 * changes are not taken for the user's. Apply and Ok hand the form to the core together with the
 * dialog itself, whose small methods near the end reach the windows and the model.
 * RunOptionsDialog shows the dialog and waits until it has finished.
 */
#include "shell/options_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "formats/code_page.h"
#include "model/command_surface.h"
#include "reading/viewer.h"
#include "shell/fonts.h"
#include "shell/layout.h"
#include "shell/text_codec.h"
#include "store/files.h"

namespace vm::shell {

namespace {

// Builds the object name of one member of a row of like widgets: "optSort" with 2 gives
// "optSort_2".
QString Indexed(const char* name, std::size_t i) {
    return QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(i);
}

// The box shows "\n" where the form holds CR LF.
QString ToBoxLines(QString text) {
    // The pairs go first. If single CRs were replaced before them, "a\r\nb" would become "a\n\nb",
    // with an empty line too many.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// Expects text with bare "\n", as the box returns it; a CR LF already present would turn into CR
// CR LF.
QString ToFormLines(QString text) {
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

std::vector<std::string> SignatureFiles(const vm::ProgramFolder& folder) {
    return vm::ListFiles(folder.Data(), "*.sig");
}

}  // namespace

std::optional<vm::PaneFont> QtFontChooser::Choose(const vm::PaneFont& preset) {
    const QFont initial = UsableFont(QString::fromStdString(preset.name), preset.size);
    bool ok = false;
    // `ok` is false when the user cancels, and the caller then gets nullopt instead of the preset.
    const QFont chosen = QFontDialog::getFont(&ok, initial, parent_, QStringLiteral("Font"));
    if (!ok) return std::nullopt;
    // A font given in pixels has no point size of its own; the preset's size stands in.
    const double size = chosen.pointSizeF() > 0 ? chosen.pointSizeF() : preset.size;
    return vm::PaneFont{chosen.family().toStdString(), size};
}

OptionsDialog::OptionsDialog(vm::AppContext& ctx, QWidget* mainWindow,
                             std::function<void()> applied, vm::FontChooser* fonts)
    : QDialog(mainWindow), ctx_(ctx), mainWindow_(mainWindow), applied_(std::move(applied)) {
    setObjectName(QStringLiteral("frmOptions"));
    setWindowTitle(QStringLiteral("Options"));
    setModal(true);
    // A chooser passed in stays the caller's and must outlive the dialog, since fonts_ is used
    // again at each click on "Change". Without one, the dialog makes and owns a chooser that has
    // the dialog as its parent.
    if (!fonts) {
        ownFonts_ = std::make_unique<QtFontChooser>(this);
        fonts = ownFonts_.get();
    }
    fonts_ = fonts;

    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("TabStrip1"));
    tabs_->setAccessibleName(QStringLiteral("Option pages"));
    for (std::size_t i = 0; i < vm::kOptionTabCount; ++i) {
        auto* page = new QWidget(tabs_);
        page->setObjectName(Indexed("Pannello", i));
        const int tab = tabs_->addTab(page, QString::fromUtf8(vm::kOptionTabs[i].caption));
        tabs_->setTabToolTip(tab, QString::fromUtf8(vm::kOptionTabs[i].tooltip));
    }
    // The pages are taken by position, so the order of vm::kOptionTabs must match these four
    // calls.
    BuildGeneral(tabs_->widget(0));
    BuildNewMail(tabs_->widget(1));
    BuildFonts(tabs_->widget(2));
    BuildToolbar(tabs_->widget(3));
    // Connected only after the pages were added, because adding the first page already changes the
    // current index. SelectOptionsTab is given a number counted from 1: the page at index 0 is
    // passed as 1.
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
        if (!showing_) vm::SelectOptionsTab(form_, std::size_t(index) + 1);
    });

    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setObjectName(QStringLiteral("cmdOk"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdApply_ = new QPushButton(QStringLiteral("&Apply"), this);
    cmdApply_->setObjectName(QStringLiteral("cmdApply"));
    connect(ok, &QPushButton::clicked, this, &OptionsDialog::Ok);
    // Cancel drops the form as it stands; what an earlier Apply put into force stays.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdApply_, &QPushButton::clicked, this, &OptionsDialog::Apply);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(cmdApply_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    layout->addLayout(buttons);

    // Comes after all pages are built, because ShowForm touches widgets of each of them.
    form_ = vm::LoadOptions(ctx_.settings, ctx_.window, SignatureFiles(ctx_.folder));
    ShowForm();
}

OptionsDialog::~OptionsDialog() = default;

void OptionsDialog::BuildGeneral(QWidget* page) {
    auto* view = new QGroupBox(QStringLiteral("Message view mode"), page);
    view->setObjectName(QStringLiteral("fraView"));
    auto* viewLayout = new QVBoxLayout(view);
    const char* viewCaptions[] = {"Extended", "Text"};
    for (std::size_t i = 0; i < optView_.size(); ++i) {
        optView_[i] = new QRadioButton(QString::fromUtf8(viewCaptions[i]), view);
        optView_[i]->setObjectName(Indexed("optView", i));
        viewLayout->addWidget(optView_[i]);
    }
    // One connection serves both buttons: they exclude each other within their group box, so
    // choosing "Text" switches "Extended" off and stores false.
    connect(optView_[0], &QRadioButton::toggled, this, [this](bool on) {
        if (!showing_) form_.viewExtended = on;
    });

    auto* sort = new QGroupBox(QStringLiteral("Default message sorting:"), page);
    sort->setObjectName(QStringLiteral("fraSort"));
    auto* sortLayout = new QVBoxLayout(sort);
    for (std::size_t i = 0; i < optSort_.size(); ++i) {
        optSort_[i] = new QRadioButton(QString::fromUtf8(vm::kSortOptions[i]), sort);
        optSort_[i]->setObjectName(Indexed("optSort", i));
        sortLayout->addWidget(optSort_[i]);
        // A change of choice sends two signals, one from the button going off and one from the
        // button going on. Only the second may store its index, hence the test of `on`.
        connect(optSort_[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (!showing_ && on) form_.sort = int(i);
        });
    }

    chkSave_ = new QCheckBox(QStringLiteral("Save configuration on exit"), page);
    chkSave_->setObjectName(QStringLiteral("chkSave"));
    connect(chkSave_, &QCheckBox::toggled, this, [this](bool on) {
        if (!showing_) form_.save = on;
    });

    auto* layout = new QGridLayout(page);
    layout->addWidget(view, 0, 0);
    layout->addWidget(sort, 0, 1, 2, 1);
    layout->addWidget(chkSave_, 2, 0, 1, 2);
    layout->setRowStretch(3, 1);
}

void OptionsDialog::BuildNewMail(QWidget* page) {
    auto* destLabel = new QLabel(QStringLiteral("Default destination for new messages:"), page);
    txtDest_ = new QLineEdit(page);
    txtDest_->setObjectName(QStringLiteral("txtDest"));
    txtDest_->setMaxLength(int(vm::kDefDestWidth));
    destLabel->setBuddy(txtDest_);
    connect(txtDest_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!showing_) form_.dest = Encode(text);
    });

    auto* signatureLabel = new QLabel(QStringLiteral("Default Signature:"), page);
    cmbFirma_ = new QComboBox(page);
    cmbFirma_->setObjectName(QStringLiteral("cmbFirma"));
    cmbFirma_->setEditable(false);
    signatureLabel->setBuddy(cmbFirma_);
    // Filling the box in ShowForm also sends this signal, with -1 on clearing and 0 on the first
    // item, and showing_ keeps both out of the form. A real choice may alter applyEnabled, which
    // is copied by hand because this handler does not call ShowForm.
    connect(cmbFirma_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (showing_) return;
        vm::ChooseDefaultSignature(form_, index);
        cmdApply_->setEnabled(form_.applyEnabled);
    });

    auto* header = new QGroupBox(QStringLiteral("Reply header:"), page);
    header->setObjectName(QStringLiteral("fraHeader"));
    txtNewMessage_ = new QPlainTextEdit(header);
    txtNewMessage_->setObjectName(QStringLiteral("txtNewMessage"));
    connect(txtNewMessage_, &QPlainTextEdit::textChanged, this, [this] {
        if (!showing_) form_.replyHeader = Encode(ToFormLines(txtNewMessage_->toPlainText()));
    });
    auto* fields = new QHBoxLayout;
    fields->addWidget(new QLabel(QStringLiteral("Add field:"), header));
    for (std::size_t i = 0; i < vm::kReplyFieldCount; ++i) {
        auto* button = new QPushButton(QString::fromUtf8(vm::kReplyFields[i].caption), header);
        button->setObjectName(Indexed("InsCampo", i));
        // An auto-default button takes over the Enter key while it has the focus; without this,
        // Enter would press the field button instead of OK.
        button->setAutoDefault(false);
        fields->addWidget(button);
        // The box and the form count positions differently: the box in characters with "\n", the
        // form in encoded bytes with CR LF. The text before the caret is therefore converted and
        // measured. With the caret after "a\nb", position 3 in the box becomes offset 4 in the
        // form. If text is selected, its start counts as the caret.
        connect(button, &QPushButton::clicked, this, [this, i] {
            const QTextCursor cursor = txtNewMessage_->textCursor();
            const QString before = txtNewMessage_->toPlainText().left(cursor.selectionStart());
            const std::size_t caret = Encode(ToFormLines(before)).size();
            const std::size_t after = vm::InsertReplyField(form_, i, caret);
            // The way back: the form's text up to the new offset is decoded and its line ends
            // shortened, and its length is the position in the box. For "a\r\nb" and offset 4 that
            // is 3.
            const QString shown = ToBoxLines(Decode(form_.replyHeader.substr(0, after)));
            // Must run before the cursor is set, because replacing the text of the box sends its
            // cursor back to the start.
            ShowForm();
            QTextCursor moved = txtNewMessage_->textCursor();
            moved.setPosition(int(shown.size()));
            txtNewMessage_->setTextCursor(moved);
            txtNewMessage_->setFocus();
        });
    }
    fields->addStretch(1);
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->addWidget(txtNewMessage_);
    headerLayout->addLayout(fields);

    auto* layout = new QGridLayout(page);
    layout->addWidget(destLabel, 0, 0);
    layout->addWidget(txtDest_, 0, 1);
    layout->addWidget(signatureLabel, 1, 0);
    layout->addWidget(cmbFirma_, 1, 1);
    layout->addWidget(header, 2, 0, 1, 2);
}

void OptionsDialog::BuildFonts(QWidget* page) {
    auto* layout = new QGridLayout(page);
    for (std::size_t i = 0; i < vm::kFontRowCount; ++i) {
        auto* label = new QLabel(QString::fromUtf8(vm::kFontRows[i]), page);
        label->setObjectName(Indexed("Label", i));
        lblFont_[i] = new QLabel(page);
        lblFont_[i]->setObjectName(Indexed("lblFont", i));
        auto* change = new QPushButton(QStringLiteral("Change"), page);
        change->setObjectName(Indexed("cmdFont", i));
        change->setAutoDefault(false);
        // Four buttons read "Change": each is spoken with the font it changes.
        change->setAccessibleName(
            QStringLiteral("Change the %1").arg(label->text().remove(QLatin1Char(':')).trimmed()));
        // The chooser is asked through the form, and the labels are then redrawn from it, whether
        // or not a font was chosen.
        connect(change, &QPushButton::clicked, this, [this, i] {
            vm::ChangeFont(form_, i, *fonts_);
            ShowForm();
        });
        layout->addWidget(label, int(i), 0);
        layout->addWidget(lblFont_[i], int(i), 1);
        layout->addWidget(change, int(i), 2);
    }
    layout->setColumnStretch(1, 1);
    // The empty row below the last font takes the spare height, so the rows stay together at the
    // top.
    layout->setRowStretch(int(vm::kFontRowCount), 1);
}

void OptionsDialog::BuildToolbar(QWidget* page) {
    auto* size = new QGroupBox(QStringLiteral("Size:"), page);
    size->setObjectName(QStringLiteral("fraSize"));
    auto* sizeLayout = new QVBoxLayout(size);
    const char* sizeCaptions[] = {"Small", "Big"};
    for (std::size_t i = 0; i < 2; ++i) {
        auto* option = new QRadioButton(QString::fromUtf8(sizeCaptions[i]), size);
        option->setObjectName(Indexed("optToolbar", i));
        // "Small" is shown as the fixed choice; neither button is connected to the form.
        option->setChecked(i == 0);
        option->setEnabled(false);
        sizeLayout->addWidget(option);
    }
    // Large buttons are not offered.
    size->setEnabled(false);

    auto* groups = new QGroupBox(QStringLiteral("Buttons:"), page);
    groups->setObjectName(QStringLiteral("fraButtons"));
    auto* groupsLayout = new QVBoxLayout(groups);
    for (std::size_t i = 0; i < vm::kToolbarOptionCount; ++i) {
        optBottoni_[i] = new QCheckBox(QString::fromUtf8(vm::kToolbarOptions[i].caption), groups);
        optBottoni_[i]->setObjectName(Indexed("optBottoni", i));
        groupsLayout->addWidget(optBottoni_[i]);
        // A click, not a change made while the form is shown.
        connect(optBottoni_[i], &QCheckBox::clicked, this, [this, i](bool checked) {
            // The form has the last word: after the click all boxes are set again from
            // toolbarButtons. This cannot loop, as setChecked does not send `clicked`.
            vm::ClickToolbarOption(form_, i, checked);
            ShowForm();
        });
    }

    auto* layout = new QHBoxLayout(page);
    layout->addWidget(size, 0, Qt::AlignTop);
    layout->addWidget(groups, 1);
}

// The settings serve every BBS: their texts are UTF-8 (an older file's CP437 read as such).
QString OptionsDialog::Decode(const std::string& bytes) const {
    return DecodeOwn(bytes);
}

std::string OptionsDialog::Encode(const QString& text) const {
    return EncodeOwn(text);
}

// Safe to call after any change of the form, and several handlers do so. Anything added here that
// sets a widget belongs between the two assignments of showing_, or its signal would write back
// into the form.
void OptionsDialog::ShowForm() {
    showing_ = true;
    tabs_->setCurrentIndex(int(form_.panel));
    optView_[form_.viewExtended ? 0 : 1]->setChecked(true);
    // A sort outside the buttons leaves them as they are, so on the first showing none is checked.
    if (form_.sort >= 0 && std::size_t(form_.sort) < optSort_.size())
        optSort_[std::size_t(form_.sort)]->setChecked(true);
    chkSave_->setChecked(form_.save);

    const QString dest = Decode(form_.dest);
    // Text is set only when it differs, since setting it would move the cursor and clear the undo
    // history even when, say, only a toolbar box was clicked. The reply header below is treated
    // alike.
    if (txtDest_->text() != dest) txtDest_->setText(dest);
    // Comparing the counts is enough while the list is loaded once, in the constructor. Code that
    // reloads it must also refill the box when the names change but their number does not.
    if (cmbFirma_->count() != int(form_.signatures.size())) {
        cmbFirma_->clear();
        for (const std::string& name : form_.signatures) cmbFirma_->addItem(Decode(name));
    }
    cmbFirma_->setCurrentIndex(form_.signature);
    const QString header = ToBoxLines(Decode(form_.replyHeader));
    if (txtNewMessage_->toPlainText() != header) txtNewMessage_->setPlainText(header);

    for (std::size_t i = 0; i < vm::kFontRowCount; ++i)
        lblFont_[i]->setText(QString::fromStdString(form_.fontCaptions[i]));
    for (std::size_t i = 0; i < vm::kToolbarOptionCount; ++i)
        optBottoni_[i]->setChecked(form_.toolbarButtons[i]);
    cmdApply_->setEnabled(form_.applyEnabled);
    showing_ = false;
}

// Puts the form into force and leaves the dialog open. Of the two steps only the default signature
// is given the settings; AcceptOptions, which takes them for the rest, runs in Ok.
void OptionsDialog::Apply() {
    vm::ApplyOptions(form_, ctx_.window, *this);
    vm::StoreDefaultSignature(form_, ctx_.settings);
    // The panes may not offer the size asked for: the captions stay as the user chose them,
    // the state in force shows when the dialog opens again.
    ShowForm();
}

void OptionsDialog::Ok() {
    // Runs while ctx_.settings still hold what they held before AcceptOptions, so the order of
    // these two calls matters.
    vm::ForgetClickedMessageSorts(form_, ctx_.settings, ctx_.browser);
    vm::AcceptOptions(form_, ctx_.settings, ctx_.window, *this);
    // Comes last: it sends `finished`, which ends the loop in RunOptionsDialog, and the dialog is
    // destroyed after that.
    accept();
}

// Runs at each showing, so the dialog is also centred again when ShowDialog brings it back after
// HideDialog.
void OptionsDialog::showEvent(QShowEvent* event) {
    CenterOnMainWindow(this, mainWindow_);
    QDialog::showEvent(event);
}

void OptionsDialog::SetBusy(bool busy) {
    ctx_.events.SetBusy(busy);
}

// The same callback serves the fonts, the toolbar, the selected row and the view mode, so it has
// to bring the window up to date in all of these. It may be empty, and calling an empty
// std::function would throw, hence the test.
void OptionsDialog::ApplyPaneFonts() {
    if (applied_) applied_();
}

// Gives nullopt when no node of the tree is selected, so callers need not handle a null node.
std::optional<vm::NodeKind> OptionsDialog::SelectedNodeKind() const {
    if (const vm::TreeNode* node = ctx_.browser.tree.Selected()) return node->kind;
    return std::nullopt;
}

bool OptionsDialog::RowSelected() const {
    return ctx_.browser.list.HasSelection();
}

// Hiding does not send `finished`, so the loop in RunOptionsDialog keeps waiting and ShowDialog
// can bring the same dialog back with its form intact.
void OptionsDialog::HideDialog() {
    hide();
}

void OptionsDialog::ShowDialog() {
    show();
}

// The model is changed first, then the callback carries the result into the window; the other way
// round the window would show the old state.
void OptionsDialog::ShowSelectedRow() {
    vm::ShowListItem(ctx_);
    if (applied_) applied_();
}

// update() only asks for a repaint once control is back in the event loop; no data is read anew.
void OptionsDialog::RedrawLists() {
    if (mainWindow_) mainWindow_->update();
}

void OptionsDialog::ApplyToolbarGroups() {
    if (applied_) applied_();
}

void OptionsDialog::SelectViewMode(bool extended) {
    // The vm:: is needed: inside the class the plain name finds this method and hides the free
    // function.
    vm::SelectViewMode(ctx_.browser, ctx_.window, extended);
    if (applied_) applied_();
}

void RunOptionsDialog(vm::AppContext& ctx, QWidget* parent, const std::function<void()>& applied) {
    OptionsDialog dialog(ctx, parent, applied);
    // A loop of our own rather than exec(): Apply hides the dialog while it shows the selected
    // row again, and hiding would end exec(). The dialog is modal by its own attribute, which
    // survives being hidden and shown again.
    QEventLoop loop;
    // OK arrives here through accept(), Cancel, Escape and the window's close button through
    // reject(). Both send `finished`, so each of these ways out ends the loop, and the caller is
    // not told which was taken.
    QObject::connect(&dialog, &QDialog::finished, &loop, &QEventLoop::quit);
    dialog.show();
    loop.exec();
}

}  // namespace vm::shell
