// The core's ports on Qt: message boxes and file choosers, and the event loop as long
// operations see it.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

#include "model/ports.h"

namespace vm::shell {

// "Desc|pattern|Desc|pattern" (patterns separated by ";") as a Qt name filter list.
QString ConvertFileFilter(const std::string& filter);

class QtPrompts : public vm::Prompts {
  public:
    // `beforeModal` runs before every box opens, so the windows behind it show the present state.
    QtPrompts(QWidget* parent, std::function<void()> beforeModal);

    // The folder the file choosers open in (the BBS's download folder, else the home folder).
    void SetStartFolder(std::function<QString()> startFolder) {
        startFolder_ = std::move(startFolder);
    }
    // While the program is being ended from outside nobody answers: every question, also one
    // open when the end began, gets Cancel (a Yes/No question thus tells "unanswered" from No),
    // messages and file choosers are skipped.
    void SetUnattended(bool unattended) { unattended_ = unattended; }
    bool Unattended() const { return unattended_; }
    // The file the save chooser gave last ("" before any).
    const QString& LastSaved() const { return lastSaved_; }

    vm::Answer AskYesNo(const std::string& text, const std::string& title, vm::Icon icon,
                        bool defaultNo) override;
    vm::Answer AskYesNoCancel(const std::string& text, const std::string& title,
                              vm::Icon icon) override;
    void Message(const std::string& text, const std::string& title, vm::Icon icon) override;
    std::optional<std::string> OpenFile(const std::string& title,
                                        const std::string& filter) override;
    std::optional<std::string> SaveFile(const std::string& title, const std::string& filter,
                                        const std::string& defaultExtension) override;

  private:
    QWidget* parent_;
    QString StartFolder() const;

    std::function<void()> beforeModal_;
    std::function<QString()> startFolder_;
    bool unattended_ = false;
    QString lastSaved_;
};

class QtEvents : public vm::Events {
  public:
    // `sync` brings the views up to the model before pending events (repaints) run.
    QtEvents(QWidget* browser, std::function<void()> sync);
    ~QtEvents() override;

    void ProcessPending() override;
    void SetBusy(bool busy) override;
    void EnableBrowser(bool enabled) override;

  private:
    QWidget* browser_;
    std::function<void()> sync_;
    bool busy_ = false;
    QPointer<QWidget> focusBefore_;  // the pane that had the focus when the window was disabled
};

}  // namespace vm::shell
