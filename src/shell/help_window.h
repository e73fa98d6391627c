// Velmorinth's own help: the user guide bundled with the program (help/*.html, compiled in under
// qrc:/help/), shown in a window beside the program. It stands in for the Windows help viewer,
// which does not exist here.
#pragma once

#include <QDialog>

class QTextBrowser;

namespace vm::shell {

inline constexpr const char* kHelpIndex = "qrc:/help/index.html";

// Makes the pages reachable under :/help (the window does it itself).
void EnsureHelpPages();

class HelpWindow : public QDialog {
    Q_OBJECT
  public:
    explicit HelpWindow(QWidget* parent = nullptr);
    QTextBrowser* Text() const { return text_; }

  private:
    QTextBrowser* text_;
};

// "&Topics", F1 and toolbar button 31: opens the guide at its contents page, or brings an open
// guide to the front there. The program does not wait for it.
void ShowHelp(QWidget* parent);

}  // namespace vm::shell
