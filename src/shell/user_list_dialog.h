// `frmListaUtenti`: choosing a correspondent of the current BBS's address book for the compose
// dialog's "To:" and "Address:" boxes.
#pragma once

#include <QDialog>
#include <optional>
#include <string>
#include <utility>

#include "model/app_context.h"
#include "personal/address_book.h"

class QTreeWidget;

namespace vm::shell {

class UserListDialog : public QDialog {
    Q_OBJECT
  public:
    // `parent` is the window it opens over: the compose dialog, or the main window.
    UserListDialog(vm::AppContext& ctx, QWidget* parent);

    // The choice of OK (or a double click); nothing after Cancel or with an empty book.
    std::optional<std::pair<std::string, std::string>> Choice() const { return choice_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void Accept();

    vm::UserListForm form_;
    QWidget* mainWindow_;
    QTreeWidget* lista_ = nullptr;
    std::optional<std::pair<std::string, std::string>> choice_;
};

// The "..." button of `frmMessaggio`: the chosen user name and address (code-page bytes), or
// nothing when the user cancelled or the book is empty (the boxes then stay as they are).
std::optional<std::pair<std::string, std::string>> ChooseAddressBookEntry(vm::AppContext& ctx,
                                                                          QWidget* parent);

}  // namespace vm::shell
