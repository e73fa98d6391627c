// The search form `frmSearch` (a text, headers or full text, this packet or every packet of the
// BBS) and the small `frmFind` box of "&Find...". The search runs while the form stays up, so
// its Stop button can end it.
#pragma once

#include <QDialog>
#include <optional>
#include <string>

#include "model/app_context.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vm::shell {

class SearchDialog : public QDialog {
    Q_OBJECT
  public:
    SearchDialog(vm::AppContext& ctx, QWidget* parent);

  private:
    void Find();

    vm::AppContext& ctx_;
    QLineEdit* text_;
    QRadioButton* headers_;
    QRadioButton* fullText_;
    QCheckBox* allPackets_;
    QPushButton* find_;
    QPushButton* close_;
    bool running_ = false;
    bool cancel_ = false;
};

// Runs "Search &Messages...".
void RunSearchDialog(vm::AppContext& ctx, QWidget* parent);
// Asks for the text of "&Find..." (the last one offered); nothing when cancelled.
std::optional<std::string> AskFindText(vm::AppContext& ctx, QWidget* parent);

}  // namespace vm::shell
