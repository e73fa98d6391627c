// The small progress form `Status`: "Processing...", a line for the step and a progress bar. It
// opens in the middle of the main window and keeps itself above the other windows whenever it
// loses the focus. No command opens it; the packet opening closes it when it is up.
#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;

namespace vm::shell {

class StatusForm : public QDialog {
    Q_OBJECT
  public:
    explicit StatusForm(QWidget* mainWindow);

    QLabel* CustomLabel() const { return customlbl_; }
    QProgressBar* Bar() const { return barra_; }

  protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

  private:
    QWidget* mainWindow_;
    QLabel* customlbl_;
    QProgressBar* barra_;
    bool placed_ = false;
};

// Makes a window topmost without moving or resizing it.
void KeepOnTop(QWidget* window);

}  // namespace vm::shell
