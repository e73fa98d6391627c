/*
 * Edits a vm::ComposeForm through a modal dialog: the form holds the state and the rules, the
 * widgets are a view of it. ShowForm copies the form to the widgets and ReadBoxes copies them
 * back; a handler reads the boxes, lets the form act, then shows the result. RunComposeCommand
 * opens the form and runs the dialog, and Ok writes the message and lists it in the browser before
 * the dialog ends as accepted. The flag showing_ keeps the area and address handlers quiet while
 * ShowForm changes the widgets.
 */
#include "shell/compose_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>

#include "formats/code_page.h"
#include "replies/write_reply.h"
#include "session/refresh.h"
#include "shell/layout.h"
#include "shell/text_codec.h"
#include "shell/user_list_dialog.h"

namespace vm::shell {

namespace {

// Design geometry in twips inside the dialog.
struct Twips {
    int left, top, width, height;
};
// At 15 twips to a pixel the dialog is 412 x 307 pixels. The controls on the right end at 6090
// twips, for example 975 + 5115, which leaves a margin of 90.
constexpr int kDialogWidth = 6180;
constexpr int kDialogHeight = 4605;
constexpr int kControlHeight = 315;

}  // namespace

ComposeDialog::ComposeDialog(vm::AppContext& ctx, vm::ComposeForm form, QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowCloseButtonHint),
      ctx_(ctx),
      form_(std::move(form)),
      mainWindow_(mainWindow),
      chooser_(&ChooseAddressBookEntry) {
    setObjectName(QStringLiteral("frmMessaggio"));
    setModal(true);
    BuildWidgets();
    ShowForm();
}

void ComposeDialog::BuildWidgets() {
    const double px = TwipsPerPixel(mainWindow_ ? mainWindow_ : this);
    auto place = [px](QWidget* w, Twips t) {
        w->setGeometry(qRound(t.left / px), qRound(t.top / px), qRound(t.width / px),
                       qRound(t.height / px));
    };
    QFont dialogFont(QStringLiteral("MS Sans Serif"));
    dialogFont.setPointSizeF(8.25);
    QFont controlFont = dialogFont;
    // Set outright, or the controls would inherit the dialog's bold weight.
    controlFont.setBold(false);
    dialogFont.setBold(true);
    setFont(dialogFont);

    auto label = [&](const char* text, Twips t) {
        auto* l = new QLabel(QString::fromUtf8(text), this);
        l->setFont(controlFont);
        place(l, t);
        return l;
    };
    // A label between two boxes: where the font is wider than the design's, it grows to the
    // left, so that its end stays beside its box and the text is never cut.
    auto labelBeside = [&](const char* text, Twips t) {
        QLabel* l = label(text, t);
        const int wanted = l->sizeHint().width();
        if (wanted > l->width()) {
            // At 15 twips to a pixel "Address:" starts at 255 and is 49 wide. If the font needs
            // 60, it moves to 255 + 49 - 60 = 244, so its right edge stays at 304, just short of
            // the box at 305.
            l->setGeometry(l->x() + l->width() - wanted, l->y(), wanted, l->height());
            l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
        return l;
    };
    auto box = [&](const char* name, Twips t) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromUtf8(name));
        e->setFont(controlFont);
        place(e, t);
        return e;
    };

    // Each label is its box's buddy, which gives the box the name a screen reader speaks.
    QLabel* fromLabel = label("From:", {150, 150, 800, kControlHeight});
    txtFrom_ = box("txtFrom", {975, 150, 5115, kControlHeight});
    fromLabel->setBuddy(txtFrom_);
    QLabel* toLabel = label("To:", {150, 525, 360, kControlHeight});
    command1_ = new QPushButton(QStringLiteral("..."), this);
    command1_->setObjectName(QStringLiteral("Command1"));
    command1_->setFont(controlFont);
    // Push buttons in a dialog are auto-default unless told otherwise, and one with the focus then
    // takes Enter for itself. Switched off here and on Cancel, Enter stays with OK.
    command1_->setAutoDefault(false);
    place(command1_, {525, 525, 390, kControlHeight});
    command1_->setAccessibleName(QStringLiteral("Choose from the address book"));
    txtTo_ = box("txtTo", {975, 525, 2715, kControlHeight});
    toLabel->setBuddy(txtTo_);
    QLabel* addressLabel = labelBeside("Address:", {3825, 525, 735, kControlHeight});
    txtAdd_ = box("txtAdd", {4575, 525, 1515, kControlHeight});
    addressLabel->setBuddy(txtAdd_);
    QLabel* subjectLabel = label("Subject:", {150, 900, 800, kControlHeight});
    txtSubj_ = box("txtSubj", {975, 900, 5115, kControlHeight});
    subjectLabel->setBuddy(txtSubj_);
    QLabel* privateLabel = label("Private:", {150, 1275, 800, kControlHeight});
    chkPVT_ = new QCheckBox(this);
    chkPVT_->setObjectName(QStringLiteral("chkPVT"));
    place(chkPVT_, {975, 1275, 315, kControlHeight});
    privateLabel->setBuddy(chkPVT_);
    QLabel* signatureLabel = labelBeside("Signature:", {2700, 1275, 810, kControlHeight});
    cmbFirma_ = new QComboBox(this);
    cmbFirma_->setObjectName(QStringLiteral("cmbFirma"));
    cmbFirma_->setFont(controlFont);
    cmbFirma_->setEditable(false);
    place(cmbFirma_, {3525, 1275, 2565, kControlHeight});
    signatureLabel->setBuddy(cmbFirma_);
    QLabel* areaLabel = label("Area:", {150, 1650, 800, kControlHeight});
    lstAree_ = new QListWidget(this);
    lstAree_->setObjectName(QStringLiteral("lstAree"));
    lstAree_->setFont(controlFont);
    // The echo tag and flags lie far to the right of every entry, out of sight.
    lstAree_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lstAree_->setTextElideMode(Qt::ElideNone);
    lstAree_->setUniformItemSizes(true);
    place(lstAree_, {975, 1650, 5115, 2400});
    areaLabel->setBuddy(lstAree_);
    // A list is not named by its buddy as a box is.
    lstAree_->setAccessibleName(QStringLiteral("Area"));
    cmdOK_ = new QPushButton(QStringLiteral("&OK"), this);
    cmdOK_->setObjectName(QStringLiteral("cmdOK"));
    cmdOK_->setFont(controlFont);
    cmdOK_->setDefault(true);
    place(cmdOK_, {3525, 4125, 1215, 390});
    cmdCancel_ = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdCancel_->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel_->setFont(controlFont);
    cmdCancel_->setAutoDefault(false);
    place(cmdCancel_, {4875, 4125, 1215, 390});

    setFixedSize(qRound(kDialogWidth / px), qRound(kDialogHeight / px));
    txtAdd_->installEventFilter(this);

    connect(lstAree_, &QListWidget::currentRowChanged, this, &ComposeDialog::AreaClicked);
    connect(cmbFirma_, &QComboBox::currentIndexChanged, this,
            [this](int index) { form_.signatureSelected = index; });
    connect(chkPVT_, &QCheckBox::toggled, this, [this](bool on) { form_.isPrivate = on; });
    connect(command1_, &QPushButton::clicked, this, &ComposeDialog::ChooseUser);
    connect(cmdOK_, &QPushButton::clicked, this, &ComposeDialog::Ok);
    connect(cmdCancel_, &QPushButton::clicked, this, &QDialog::reject);
}

// Typed text reaches form_ only here, as the line edits have no change handler. The four handlers
// that use the form therefore call this first; otherwise the next ShowForm would put the old text
// back over the user's typing.
void ComposeDialog::ReadBoxes() {
    auto read = [this](QLineEdit* e, vm::ComposeBox& b) {
        b.text = vm::EncodeText(e->text().toStdString(), ctx_.codePage, &form_.unwritable);
    };
    read(txtFrom_, form_.from);
    read(txtTo_, form_.to);
    read(txtAdd_, form_.address);
    read(txtSubj_, form_.subject);
    form_.isPrivate = chkPVT_->isChecked();
    form_.signatureSelected = cmbFirma_->currentIndex();
}

void ComposeDialog::ShowForm() {
    // Changing widgets raises events of its own. Disabling txtAdd_ while it has the focus, for
    // instance, sends it a FocusOut, which without this flag would run AddressLeft and enter
    // ShowForm again halfway through.
    showing_ = true;
    const char* page = ctx_.codePage;
    auto show = [page](QLineEdit* e, const vm::ComposeBox& b, std::size_t limit) {
        const QString text = QString::fromStdString(vm::DecodeText(b.text, page));
        // The limit holds the user's typing; a longer text the program puts in stays whole.
        e->setMaxLength(std::max<int>(static_cast<int>(limit), static_cast<int>(text.size())));
        // Setting an unchanged text would still move the cursor to the end and clear the box's
        // undo history.
        if (e->text() != text) e->setText(text);
        e->setEnabled(b.enabled);
    };
    show(txtFrom_, form_.from, vm::kComposeFromLimit);
    show(txtTo_, form_.to, vm::kComposeToLimit);
    show(txtAdd_, form_.address, vm::kComposeAddressLimit);
    show(txtSubj_, form_.subject, vm::kComposeSubjectLimit);
    {
        const QSignalBlocker block(chkPVT_);
        chkPVT_->setChecked(form_.isPrivate);
        chkPVT_->setEnabled(form_.privateEnabled);
    }
    {
        // The combo box's handler writes form_.signatureSelected and does not look at showing_, so
        // the signals must be blocked. Otherwise, with 2 selected, adding the first name to the
        // empty list would store 0, and setCurrentIndex below would choose the wrong signature.
        const QSignalBlocker block(cmbFirma_);
        if (cmbFirma_->count() != static_cast<int>(form_.signatures.size())) {
            cmbFirma_->clear();
            for (const auto& name : form_.signatures)
                cmbFirma_->addItem(DecodeOwn(name));  // a signature serves every BBS
        }
        cmbFirma_->setCurrentIndex(form_.signatureSelected);
        cmbFirma_->setEnabled(form_.signatureEnabled);
    }
    {
        const QSignalBlocker block(lstAree_);
        // Compares lengths only: a change of selection leaves the entries as they are, and a
        // refill happens when the number of areas differs.
        if (lstAree_->count() != static_cast<int>(form_.areas.size())) {
            lstAree_->clear();
            QStringList entries;
            entries.reserve(static_cast<qsizetype>(form_.areas.size()));
            for (const auto& entry : form_.areas)
                entries << QString::fromStdString(vm::DecodeText(vm::AreaEntryLabel(entry), page));
            lstAree_->addItems(entries);
        }
        lstAree_->setCurrentRow(form_.areaSelected);
    }
    cmdOK_->setEnabled(form_.okEnabled);
    // A greyed button says why; Qt shows the tip of a disabled button too.
    cmdOK_->setToolTip(QString::fromStdString(vm::DecodeText(form_.okReason, page)));
    setWindowTitle(QString::fromStdString(form_.caption));
    showing_ = false;
}

void ComposeDialog::showEvent(QShowEvent* event) {
    CenterOnMainWindow(this, mainWindow_);
    QDialog::showEvent(event);
}

bool ComposeDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == txtAdd_ && event->type() == QEvent::FocusOut && !showing_) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Only a move of the focus inside the dialog is leaving the box; a window switch or a
        // popup is not.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) AddressLeft();
    }
    // The event is passed on, so the box still handles its own loss of focus.
    return QDialog::eventFilter(watched, event);
}

// Runs for any change of the current row, by arrow key as well as by mouse. The boxes are read
// before SelectArea so that the form works on what is typed now.
void ComposeDialog::AreaClicked(int row) {
    if (showing_) return;
    ReadBoxes();
    form_.SelectArea(row);
    ShowForm();
}

void ComposeDialog::AddressLeft() {
    ReadBoxes();
    form_.AddressLostFocus(ctx_.prompts);
    ShowForm();
}

void ComposeDialog::ChooseUser() {
    if (!chooser_) return;
    ReadBoxes();
    // A cancelled choice returns nothing and leaves the boxes as they stand.
    if (auto choice = chooser_(ctx_, this)) {
        form_.TakeAddressBookChoice(choice->first, choice->second);
        ShowForm();
    }
}

void ComposeDialog::Ok() {
    ReadBoxes();
    const vm::ComposeWritten written = vm::WriteComposedMessage(ctx_, form_);
    if (written.what == vm::ComposeWritten::What::Nothing) {
        // When nothing was written, a visible dialog stays open and shows the form's present
        // state; one already hidden ends as rejected.
        if (isVisible())
            ShowForm();
        else
            reject();
        return;
    }
    // The written message takes over the browser: the dialog goes before the outbox is listed.
    hide();
    vm::ShowWrittenMessage(ctx_, written);
    // hide() has already told exec()'s event loop to stop, but it returns only after this handler.
    // Accepting here still sets the result in time for RunComposeCommand to see Accepted.
    accept();
}

// Returns true only if a message was written. When OpenCompose yields no form, no dialog appears
// and the answer is false.
bool RunComposeCommand(vm::AppContext& ctx, QWidget* parent, vm::ComposeMode mode) {
    auto form = vm::OpenCompose(ctx, mode);
    if (!form) return false;
    ComposeDialog dialog(ctx, std::move(*form), parent);
    const bool written = dialog.exec() == QDialog::Accepted;
    if (written && mode != vm::ComposeMode::EditReplyHeader && parent) {
        // The message pane is looked up by its object name, so renaming it there would silently
        // end this move of the focus. Editing a header leaves the focus alone.
        if (auto* pane = parent->window()->findChild<QWidget*>(QStringLiteral("messaggio")))
            pane->setFocus();
    }
    return written;
}

}  // namespace vm::shell
