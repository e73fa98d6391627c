// `frmBook`, the address book entry editor, and the address book commands of the menus,
// toolbar and popups.
#pragma once

#include <QDialog>

#include "model/app_context.h"
#include "personal/address_book.h"

class QLineEdit;
class QPlainTextEdit;

namespace vm::shell {

class BookDialog : public QDialog {
    Q_OBJECT
  public:
    BookDialog(vm::AppContext& ctx, vm::BookForm form, QWidget* mainWindow);

    const vm::BookForm& Form() const { return form_; }
    // Whether OK wrote the entry.
    bool Saved() const { return saved_; }

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void ReadBoxes();
    void Accept();

    vm::AppContext& ctx_;
    vm::BookForm form_;
    QWidget* mainWindow_;
    QLineEdit* userName_ = nullptr;
    QLineEdit* address_ = nullptr;
    QPlainTextEdit* comments_ = nullptr;
    bool saved_ = false;
};

// "&Add Entry" (`BOOK2`, popup `ADD1`, `NEW1` on an Address Book node).
void RunNewAddressBookEntry(vm::AppContext& ctx, QWidget* parent);
// "&Edit Entry" (`BOOK3`, popup `ADD2`).
void RunEditAddressBookEntry(vm::AppContext& ctx, QWidget* parent);
// "Add to Address &Book" (`BOOK1`, popups `MSG10` and `REP9`).
void RunCaptureAddressBookEntry(vm::AppContext& ctx, QWidget* parent);
// "&Delete Entry" (`BOOK4`, popup `ADD3`): no dialog, no question.
void RunDeleteAddressBookEntry(vm::AppContext& ctx, QWidget* parent);

}  // namespace vm::shell
