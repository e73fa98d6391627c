// `frmAbout`: the program's icon and name, its release, and "OK".
#pragma once

#include <QDialog>

namespace vm::shell {

class AboutDialog : public QDialog {
    Q_OBJECT
  public:
    explicit AboutDialog(QWidget* mainWindow);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QWidget* mainWindow_;
};

}  // namespace vm::shell
