// The status panel `STATUS` along the bottom of Main: `Primo`, `Secondo`, `Progress` and the
// key-state labels `CAPS`, `NUM`, `INS`, placed by the browser's layout rule.
#pragma once

#include <QFrame>

#include "shell/key_state.h"
#include "shell/layout.h"

class QLabel;
class QProgressBar;

namespace vm::shell {

class StatusPanel : public QFrame {
    Q_OBJECT
  public:
    explicit StatusPanel(QWidget* parent = nullptr);

    void SetTexts(const QString& primo, const QString& secondo, int progress);
    void ShowKeyStates(const KeyStates& states);
    // Places the fields as the layout rule computed them (twips, px twips per pixel).
    void Place(const BrowserGeometry& g, double px);

  private:
    QLabel* primo_;
    QLabel* secondo_;
    QProgressBar* progress_;
    QLabel* caps_;
    QLabel* num_;
    QLabel* ins_;
};

}  // namespace vm::shell
