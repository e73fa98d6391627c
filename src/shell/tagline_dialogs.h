// `frmTagline`, the tagline archive editor, and `frmSelTagline`, which adds a tagline to the
// reply being edited.
#pragma once

#include <QDialog>

#include "model/app_context.h"
#include "personal/taglines.h"

class QLineEdit;
class QListWidget;
class QPushButton;

namespace vm::shell {

class TaglineEditorDialog : public QDialog {
    Q_OBJECT
  public:
    TaglineEditorDialog(vm::AppContext& ctx, QWidget* mainWindow);
    const vm::TaglineEditorForm& Form() const { return form_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void Show();  // mirrors the form into the widgets
    void Accept();

    vm::AppContext& ctx_;
    vm::TaglineEditorForm form_;
    QWidget* mainWindow_;
    QListWidget* list_ = nullptr;
    QLineEdit* text_ = nullptr;
    QPushButton* delete_ = nullptr;
    bool showing_ = false;
};

class TaglineChooserDialog : public QDialog {
    Q_OBJECT
  public:
    TaglineChooserDialog(vm::AppContext& ctx, QWidget* mainWindow);
    const vm::TaglineChooserForm& Form() const { return form_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void Accept();

    vm::AppContext& ctx_;
    vm::TaglineChooserForm form_;
    QWidget* mainWindow_;
    QListWidget* list_ = nullptr;
};

// "&Tagline Editor" (`TOOL3`).
void RunTaglineEditor(vm::AppContext& ctx, QWidget* parent);
// "Add &Tagline" (`MSG14`, toolbar button 21, popup `REP5`).
void RunAddTagline(vm::AppContext& ctx, QWidget* parent);
// "Random Tagline": a tagline of the archive, chosen at random, at the end of the message.
void RunRandomTagline(vm::AppContext& ctx);

}  // namespace vm::shell
