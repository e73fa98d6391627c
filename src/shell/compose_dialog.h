// `frmMessaggio`: the modal compose dialog over the core's ComposeForm, and the entry the menus
// use to open it in one of its four modes.
#pragma once

#include <QDialog>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "model/app_context.h"
#include "replies/compose.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace vm::shell {

// The "..." button's chooser: the chosen user name and address (code-page bytes), or nothing.
using AddressBookChooser = std::function<std::optional<std::pair<std::string, std::string>>(
    vm::AppContext& ctx, QWidget* parent)>;

class ComposeDialog : public QDialog {
    Q_OBJECT
  public:
    ComposeDialog(vm::AppContext& ctx, vm::ComposeForm form, QWidget* mainWindow);

    const vm::ComposeForm& Form() const { return form_; }
    // Replaces the chooser "..." opens (the address book's by default).
    void SetAddressBookChooser(AddressBookChooser chooser) { chooser_ = std::move(chooser); }

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void BuildWidgets();
    void ReadBoxes();
    void ShowForm();
    void AreaClicked(int row);
    void AddressLeft();
    void ChooseUser();
    void Ok();

    vm::AppContext& ctx_;
    vm::ComposeForm form_;
    QWidget* mainWindow_;
    AddressBookChooser chooser_;
    bool showing_ = false;

    QLineEdit* txtFrom_ = nullptr;
    QLineEdit* txtTo_ = nullptr;
    QPushButton* command1_ = nullptr;
    QLineEdit* txtAdd_ = nullptr;
    QLineEdit* txtSubj_ = nullptr;
    QCheckBox* chkPVT_ = nullptr;
    QComboBox* cmbFirma_ = nullptr;
    QListWidget* lstAree_ = nullptr;
    QPushButton* cmdOK_ = nullptr;
    QPushButton* cmdCancel_ = nullptr;
};

// "&New", "&Reply", "&Forward", "Edit &Header": opens the dialog in that mode (busy pointer
// while it loads) and runs it. Returns true when "&OK" wrote something.
bool RunComposeCommand(vm::AppContext& ctx, QWidget* parent, vm::ComposeMode mode);

}  // namespace vm::shell
