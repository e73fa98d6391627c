/*
 * Edits an archive of named signatures through a form object that holds the state, with the
 * widgets as its mirror. A user's edit or click goes to form_ first, and Show then copies the form
 * back into the widgets. Writing to the widgets fires the same change signals as typing does, so
 * showing_ stays set for the length of Show and the change handlers return at once. The form has
 * to be loaded before the first Show, and closing asks the form, which can keep the dialog open.
 */
#include "shell/signature_dialog.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "formats/code_page.h"
#include "shell/layout.h"
#include "shell/text_codec.h"

namespace vm::shell {

namespace {

// The text box works with line feeds; the signature keeps CR LF between its lines.
QString ToBox(const std::string& bytes, const char* codePage) {
    QString text = Decode(bytes, codePage);
    // Drops every carriage return, paired or not: "a\r\nb" becomes "a\nb".
    text.remove(QChar('\r'));
    return text;
}

// Expects bare line feeds, as toPlainText gives them: "a\nb" becomes "a\r\nb". A carriage return
// already in the text would end up doubled.
std::string FromBox(const QString& text, const char* codePage) {
    QString crlf = text;
    crlf.replace(QChar('\n'), QStringLiteral("\r\n"));
    return Encode(crlf, codePage);
}

}  // namespace

SignatureDialog::SignatureDialog(vm::AppContext& ctx, QWidget* mainWindow)
    : QDialog(mainWindow), ctx_(ctx), mainWindow_(mainWindow) {
    setObjectName(QStringLiteral("frmFirma"));
    setWindowTitle(QStringLiteral("Signature Editor"));
    setModal(true);
    form_.Load(ctx_.folder);

    auto* frame = new QGroupBox(QStringLiteral("Signature Archive:"), this);
    frame->setObjectName(QStringLiteral("Frame1"));
    list_ = new QListWidget(frame);
    list_->setObjectName(QStringLiteral("lstFirme"));
    list_->setAccessibleName(QStringLiteral("Signature Archive"));
    auto* newButton = Button("&New", "cmdNew", frame);
    save_ = Button("&Save", "cmdSave", frame);
    delete_ = Button("&Delete", "cmdDelete", frame);
    auto* defoult = Button("Set &as Default", "cmdDefoult", frame);
    defoult->setEnabled(false);

    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("txtNome"));
    length_ = new QLabel(QStringLiteral("0"), this);
    length_->setObjectName(QStringLiteral("lblLunghezza"));
    text_ = new QPlainTextEdit(this);
    text_->setObjectName(QStringLiteral("txtTesto"));
    text_->setAccessibleName(QStringLiteral("Signature text"));
    // Tab leaves the text for the buttons, as in every other box of the dialog.
    text_->setTabChangesFocus(true);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont courier(QStringLiteral("Courier New"));
    courier.setStyleHint(QFont::Monospace);
    courier.setPointSizeF(9.75);
    text_->setFont(courier);
    auto* ok = Button("&OK", "Command5", this);

    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
        // Row -1 means that the list has no current item, so there is no entry to hand to the
        // form.
        if (showing_ || row < 0) return;
        form_.Click(ctx_, row);
        Show();
    });
    connect(name_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (showing_) return;
        form_.NameChanged(EncodeOwn(text));
        Show();
    });
    connect(text_, &QPlainTextEdit::textChanged, this, [this] {
        if (showing_) return;
        form_.TextChanged(FromBox(text_->toPlainText(), "UTF-8"));
        Show();
    });
    connect(newButton, &QPushButton::clicked, this, [this] {
        form_.New();
        Show();
        name_->setFocus();
    });
    connect(save_, &QPushButton::clicked, this, [this] {
        form_.Save(ctx_);
        Show();
    });
    connect(delete_, &QPushButton::clicked, this, [this] {
        form_.Delete(ctx_);
        Show();
    });
    // OK is wired to reject, so exec never reports Accepted through this button; the editor's
    // outcome lies in the form, not in the dialog result.
    connect(ok, &QPushButton::clicked, this, &SignatureDialog::reject);

    auto* inner = new QVBoxLayout(frame);
    inner->addWidget(list_);
    auto* frameButtons = new QHBoxLayout;
    for (QPushButton* b : {newButton, save_, delete_, defoult}) frameButtons->addWidget(b);
    inner->addLayout(frameButtons);

    auto* grid = new QGridLayout;
    grid->addWidget(LabelFor(QStringLiteral("Signature Name:"), name_, this), 0, 0);
    grid->addWidget(name_, 0, 1);
    auto* lengthRow = new QHBoxLayout;
    lengthRow->addWidget(LabelFor(QStringLiteral("Length:"), length_, this));
    lengthRow->addWidget(length_);
    lengthRow->addWidget(new QLabel(QStringLiteral("chars"), this));
    lengthRow->addStretch();
    grid->addLayout(lengthRow, 1, 0, 1, 2);
    grid->addWidget(text_, 2, 0, 1, 2);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(frame, 1);
    auto* right = new QVBoxLayout;
    right->addLayout(grid);
    auto* okRow = new QHBoxLayout;
    okRow->addStretch();
    okRow->addWidget(ok);
    right->addLayout(okRow);
    layout->addLayout(right, 2);
    resize(720, 380);
    // Comes last because Show writes to widgets that are created throughout the constructor.
    Show();
}

void SignatureDialog::Show() {
    showing_ = true;
    bool same = list_->count() == static_cast<int>(form_.names.size());
    // The loop runs only while the counts agree, which keeps i inside form_.names: with 3 rows and
    // 2 names, same is already false and names[2] is never read.
    for (int i = 0; same && i < list_->count(); ++i)
        same = list_->item(i)->text() ==
               DecodeOwn(form_.names[static_cast<std::size_t>(i)]);
    if (!same) {
        list_->clear();
        for (const auto& n : form_.names) list_->addItem(DecodeOwn(n));
    }
    list_->setCurrentRow(form_.selected);
    const QString name = DecodeOwn(form_.name);
    if (name_->text() != name) name_->setText(name);
    // Compared in the form's own CR LF shape, so text just typed counts as equal and is not set
    // again; setPlainText would throw away the cursor position and the undo history.
    if (FromBox(text_->toPlainText(), "UTF-8") != form_.text)
        text_->setPlainText(ToBox(form_.text, "UTF-8"));
    length_->setText(QString::number(form_.Length()));
    save_->setEnabled(form_.saveEnabled);
    delete_->setEnabled(form_.deleteEnabled);
    showing_ = false;
}

void SignatureDialog::showEvent(QShowEvent* event) {
    CenterOnMainWindow(this, mainWindow_);
    QDialog::showEvent(event);
}

// A false result from the form's Ok leaves the dialog open, and Show then brings the widgets in
// line with whatever Ok changed.
void SignatureDialog::reject() {
    if (form_.Ok(ctx_))
        QDialog::reject();
    else
        Show();
}

void RunSignatureEditor(vm::AppContext& ctx, QWidget* parent) {
    SignatureDialog(ctx, parent).exec();
}

}  // namespace vm::shell
