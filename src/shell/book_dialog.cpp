/*
 * Edits one address book entry in a modal dialog and gives the address book commands their entry
 * points. The entry lives in a BookForm as bytes in the context's code page, while the boxes show
 * Unicode text, so text is decoded on the way in and encoded on the way out. ReadBoxes copies the
 * boxes into the form, and it has to run before the form is checked or saved. The Run functions
 * open a form first and show the dialog only if they get one.
 */
#include "shell/book_dialog.h"

#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextCursor>
#include <algorithm>

#include "formats/code_page.h"
#include "session/refresh.h"
#include "shell/layout.h"

namespace vm::shell {

namespace {

// Comments are stored with CR LF between lines; the box works with line feeds.
QString ToBox(const std::string& bytes, const char* codePage) {
    // Every CR is dropped, not just those before a line feed, so "a\r\nb" reaches the box as
    // "a\nb" and FromBox can restore the pair without doubling it.
    QString text = QString::fromStdString(vm::DecodeText(bytes, codePage));
    text.remove(QChar('\r'));
    return text;
}

std::string FromBox(const QString& text, const char* codePage) {
    // Works on a copy and expects bare line feeds; a CR already in the text would come out as CR
    // CR LF.
    QString crlf = text;
    crlf.replace(QChar('\n'), QStringLiteral("\r\n"));
    return vm::EncodeText(crlf.toStdString(), codePage);
}

}  // namespace

BookDialog::BookDialog(vm::AppContext& ctx, vm::BookForm form, QWidget* mainWindow)
    : QDialog(mainWindow), ctx_(ctx), form_(std::move(form)), mainWindow_(mainWindow) {
    setObjectName(QStringLiteral("frmBook"));
    setWindowTitle(QString::fromStdString(form_.Caption()));
    setModal(true);

    userName_ = new QLineEdit(ToBox(form_.userName, ctx_.codePage), this);
    userName_->setObjectName(QStringLiteral("txtUserName"));
    userName_->setMaxLength(static_cast<int>(vm::kBookUserNameWidth));
    address_ = new QLineEdit(ToBox(form_.address, ctx_.codePage), this);
    address_->setObjectName(QStringLiteral("txtAddress"));
    address_->setMaxLength(static_cast<int>(vm::kBookAddressWidth));
    // Sends the box's events through eventFilter, which is how the dialog learns that the focus
    // has left it.
    address_->installEventFilter(this);
    comments_ = new QPlainTextEdit(ToBox(form_.comments, ctx_.codePage), this);
    comments_->setObjectName(QStringLiteral("txtComments"));
    comments_->setTabChangesFocus(true);
    // The field holds 200 bytes with its CR LF pairs: typing past that is refused, as a box
    // with a length limit does.
    connect(comments_, &QPlainTextEdit::textChanged, this,
            [this, last = comments_->toPlainText()]() mutable {
                const QString now = comments_->toPlainText();
                // Measures the encoded form, not the characters on screen: in a single-byte code
                // page "ab\ncd" is 5 characters but counts as 6 bytes.
                if (FromBox(now, ctx_.codePage).size() <= vm::kBookCommentsWidth) {
                    last = now;
                    return;
                }
                // Moves the cursor back by the length of the refused text. If 5 characters pasted
                // at 48 leave the cursor at 53, it returns to 48.
                const int cursor = comments_->textCursor().position() - (now.size() - last.size());
                // setPlainText emits textChanged, which would run this handler again from inside
                // itself.
                QSignalBlocker block(comments_);
                comments_->setPlainText(last);
                QTextCursor c = comments_->textCursor();
                // setPlainText puts the cursor at the start, so it is set again here, clamped
                // because setPosition needs a position inside the restored text.
                c.setPosition(std::clamp(cursor, 0, static_cast<int>(last.size())));
                comments_->setTextCursor(c);
            });

    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setObjectName(QStringLiteral("cmdOk"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    connect(ok, &QPushButton::clicked, this, &BookDialog::Accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* grid = new QGridLayout(this);
    grid->addWidget(LabelFor(QStringLiteral("Username:"), userName_, this), 0, 0);
    grid->addWidget(userName_, 0, 1);
    grid->addWidget(LabelFor(QStringLiteral("Fido Address:"), address_, this), 1, 0);
    grid->addWidget(address_, 1, 1);
    grid->addWidget(LabelFor(QStringLiteral("Comments:"), comments_, this), 2, 0, Qt::AlignTop);
    grid->addWidget(comments_, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 3, 0, 1, 2);
    resize(420, 260);
}

void BookDialog::showEvent(QShowEvent* event) {
    CenterOnMainWindow(this, mainWindow_);
    QDialog::showEvent(event);
}

bool BookDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == address_ && event->type() == QEvent::FocusOut) {
        // Only a move of the focus inside the dialog is leaving the box; another window taking
        // the focus (the message box itself among them) is not.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            // The form still holds older values at this point, so the boxes are read first; the
            // check may change form_.address, and the result is then written back to the box.
            ReadBoxes();
            form_.AddressLostFocus(ctx_.prompts);
            address_->setText(ToBox(form_.address, ctx_.codePage));
        }
    }
    // The event is passed on even after the check, so the line edit still handles its own loss of
    // focus.
    return QDialog::eventFilter(watched, event);
}

void BookDialog::ReadBoxes() {
    form_.userName = FromBox(userName_->text(), ctx_.codePage);
    form_.address = FromBox(address_->text(), ctx_.codePage);
    form_.comments = FromBox(comments_->toPlainText(), ctx_.codePage);
}

void BookDialog::Accept() {
    ReadBoxes();
    // The result is only recorded for Saved(); the dialog closes with an accepted result either
    // way.
    saved_ = vm::AcceptAddressBookEntry(ctx_, form_);
    accept();
}

void RunNewAddressBookEntry(vm::AppContext& ctx, QWidget* parent) {
    // The dialog edits its own copy of the form, and Accept does the saving before exec returns,
    // so nothing has to be read back here.
    if (auto form = vm::OpenNewAddressBookEntry(ctx)) BookDialog(ctx, *form, parent).exec();
}

void RunEditAddressBookEntry(vm::AppContext& ctx, QWidget* parent) {
    if (auto form = vm::OpenEditAddressBookEntry(ctx)) BookDialog(ctx, *form, parent).exec();
}

void RunCaptureAddressBookEntry(vm::AppContext& ctx, QWidget* parent) {
    if (auto form = vm::OpenCaptureAddressBookEntry(ctx)) BookDialog(ctx, *form, parent).exec();
}

// The parent is unnamed because no window is opened; it keeps the signature in line with the other
// three commands.
void RunDeleteAddressBookEntry(vm::AppContext& ctx, QWidget*) {
    vm::DeleteAddressBookEntry(ctx);
}

}  // namespace vm::shell
