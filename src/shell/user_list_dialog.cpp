/*
 * Shows the address book as a three-column list and returns the entry the user picks. The form
 * supplies the entries and the initial selection; Accept writes the chosen row back and stores the
 * resulting choice before the dialog closes. Rows and form_.entries share their numbering, so the
 * list must stay in insertion order. ChooseAddressBookEntry wraps this in one blocking call.
 */
#include "shell/user_list_dialog.h"

#include <QHBoxLayout>
#include <QMainWindow>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "formats/code_page.h"
#include "shell/layout.h"

namespace vm::shell {

namespace {

// The chooser opens over the compose dialog but is placed and sized after the main window.
QWidget* MainWindowOf(QWidget* widget) {
    // Starts with the widget itself and climbs through its parents, so a main window passed in
    // directly is found at once.
    for (QWidget* w = widget; w; w = w->parentWidget())
        if (qobject_cast<QMainWindow*>(w)) return w;
    // Without a main window above it the widget itself serves, which is null for a null argument.
    return widget;
}

}  // namespace

UserListDialog::UserListDialog(vm::AppContext& ctx, QWidget* parent)
    : QDialog(parent),
      form_(vm::OpenUserList(ctx.browser, ctx.folder)),
      mainWindow_(MainWindowOf(parent)) {
    setObjectName(QStringLiteral("frmListaUtenti"));
    setWindowTitle(QStringLiteral("Choose a user from your AddressBook:"));
    setModal(true);

    lista_ = new QTreeWidget(this);
    lista_->setObjectName(QStringLiteral("Lista"));
    lista_->setAccessibleName(QStringLiteral("Address book entries"));
    lista_->setRootIsDecorated(false);
    lista_->setHeaderLabels(
        {QStringLiteral("UserName"), QStringLiteral("Address"), QStringLiteral("Comment")});
    auto decode = [&ctx](const std::string& bytes) {
        QString text = QString::fromStdString(vm::DecodeText(bytes, ctx.codePage));
        // Puts a text of several lines on one row: "a\r\nb" shows as "a b".
        text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        return text;
    };
    for (const auto& e : form_.entries)
        lista_->addTopLevelItem(new QTreeWidgetItem(
            QStringList{decode(e.userName), decode(e.address), decode(e.comment)}));
    // Needs the rows in place, since the form's selection is an index into them; a negative one
    // selects nothing here.
    if (form_.selected >= 0) lista_->setCurrentItem(lista_->topLevelItem(form_.selected));

    // The columns take the proportions of the browser's contents list.
    const QWidget* browserList =
        mainWindow_ ? mainWindow_->findChild<QWidget*>(QStringLiteral("Lista")) : nullptr;
    // With the fallback of 600 the columns become 150, 100 and 240 pixels, and the dialog 600 * 5
    // / 6 + 40 = 540 wide. At 500 the formula gives 456, so the minimum of 480 applies.
    const int width = browserList ? browserList->width() : 600;
    lista_->setColumnWidth(0, width / 4);
    lista_->setColumnWidth(1, width / 6);
    lista_->setColumnWidth(2, static_cast<int>(width / 2.5));

    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    connect(ok, &QPushButton::clicked, this, &UserListDialog::Accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(lista_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        // Accept reads the current item, not the clicked one; the test keeps a double click that
        // left its row unselected from closing the dialog.
        if (item && item->isSelected()) Accept();
    });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lista_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    resize(std::max(480, width * 5 / 6 + 40), 320);
}

void UserListDialog::showEvent(QShowEvent* event) {
    CenterOnMainWindow(this, mainWindow_);
    QDialog::showEvent(event);
}

void UserListDialog::Accept() {
    QTreeWidgetItem* current = lista_->currentItem();
    form_.selected = current ? lista_->indexOfTopLevelItem(current) : -1;
    // Stored before accept, so the choice is ready when exec returns.
    choice_ = form_.Choice();
    accept();
}

std::optional<std::pair<std::string, std::string>> ChooseAddressBookEntry(vm::AppContext& ctx,
                                                                          QWidget* parent) {
    UserListDialog dialog(ctx, parent);
    // Cancelling gives nullopt; otherwise the choice is handed out before the local dialog is
    // destroyed.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Choice();
}

}  // namespace vm::shell
