// `frmOptions`: the options dialog's widgets, bound to the core's form model (settings/options.h).
// The widgets only show the form and forward clicks; every rule runs in the core.
#pragma once

#include <QDialog>
#include <array>
#include <functional>
#include <memory>

#include "model/app_context.h"
#include "model/options.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace vm::shell {

// The platform's font chooser: QFontDialog, listing every font the system has.
class QtFontChooser : public vm::FontChooser {
  public:
    explicit QtFontChooser(QWidget* parent) : parent_(parent) {}
    std::optional<vm::PaneFont> Choose(const vm::PaneFont& preset) override;

  private:
    QWidget* parent_;
};

class OptionsDialog : public QDialog, private vm::OptionsHost {
    Q_OBJECT
  public:
    // `applied` runs whenever the window state changed under the dialog (fonts, toolbar
    // groups, the view pair, a row shown again), so the main window can bring its widgets up
    // to it. `fonts` replaces the platform's font chooser (tests); nullptr uses QFontDialog.
    OptionsDialog(vm::AppContext& ctx, QWidget* mainWindow, std::function<void()> applied,
                  vm::FontChooser* fonts = nullptr);
    ~OptionsDialog() override;

    const vm::OptionsForm& Form() const { return form_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void BuildGeneral(QWidget* page);
    void BuildNewMail(QWidget* page);
    void BuildFonts(QWidget* page);
    void BuildToolbar(QWidget* page);
    // Widgets from the form, and the editable controls back into it.
    void ShowForm();
    void TakeEdits();
    void Apply();
    void Ok();

    QString Decode(const std::string& bytes) const;
    std::string Encode(const QString& text) const;

    // vm::OptionsHost
    void SetBusy(bool busy) override;
    void ApplyPaneFonts() override;
    std::optional<vm::NodeKind> SelectedNodeKind() const override;
    bool RowSelected() const override;
    void HideDialog() override;
    void ShowDialog() override;
    void ShowSelectedRow() override;
    void RedrawLists() override;
    void ApplyToolbarGroups() override;
    void SelectViewMode(bool extended) override;

    vm::AppContext& ctx_;
    QWidget* mainWindow_;
    std::function<void()> applied_;
    std::unique_ptr<vm::FontChooser> ownFonts_;
    vm::FontChooser* fonts_;
    vm::OptionsForm form_;
    bool showing_ = false;  // the widgets are being set from the form

    QTabWidget* tabs_ = nullptr;
    std::array<QRadioButton*, 2> optView_{};
    std::array<QRadioButton*, vm::kSortOptionCount> optSort_{};
    QCheckBox* chkSave_ = nullptr;
    QLineEdit* txtDest_ = nullptr;
    QComboBox* cmbFirma_ = nullptr;
    QPlainTextEdit* txtNewMessage_ = nullptr;
    std::array<QLabel*, vm::kFontRowCount> lblFont_{};
    std::array<QCheckBox*, vm::kToolbarOptionCount> optBottoni_{};
    QPushButton* cmdApply_ = nullptr;
};

// Tools, "&Options...": shows the dialog modally over the main window.
void RunOptionsDialog(vm::AppContext& ctx, QWidget* parent, const std::function<void()>& applied);

}  // namespace vm::shell
