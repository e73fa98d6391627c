// `frmFirma`, the signature editor.
#pragma once

#include <QDialog>

#include "model/app_context.h"
#include "personal/signatures.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace vm::shell {

class SignatureDialog : public QDialog {
    Q_OBJECT
  public:
    SignatureDialog(vm::AppContext& ctx, QWidget* mainWindow);
    const vm::SignatureEditorForm& Form() const { return form_; }

  public slots:
    void reject() override;  // "&OK" and Escape both close through the form's question

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void Show();  // mirrors the form into the widgets

    vm::AppContext& ctx_;
    vm::SignatureEditorForm form_;
    QWidget* mainWindow_;
    QListWidget* list_ = nullptr;
    QLineEdit* name_ = nullptr;
    QPlainTextEdit* text_ = nullptr;
    QLabel* length_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* delete_ = nullptr;
    bool showing_ = false;
};

// "&Signature Editor" (`TOOL5`).
void RunSignatureEditor(vm::AppContext& ctx, QWidget* parent);

}  // namespace vm::shell
