/*
 * Turns the typed text and the chosen view into the set of list rows on screen. Apply asks
 * vm::FilterRows which rows fit, hands them to the ListModel behind the tree view, restores the
 * current row and writes the count into the shared Browser before it emits narrowed. Typing and
 * the combo box reach Apply through their signals, a change of listing through Follow. node_ and
 * revision_ let Follow tell a new listing from a changed one.
 */
#include "shell/filter_box.h"

#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>
#include <QTreeView>
#include <algorithm>

#include "shell/list_model.h"
#include "shell/text_codec.h"

namespace vm::shell {

FilterBox::FilterBox(vm::AppContext& ctx, QLabel* caption, QTreeView* lista)
    : QLineEdit(caption),
      ctx_(ctx),
      caption_(caption),
      lista_(lista),
      viewBox_(new QComboBox(caption)) {
    setObjectName(QStringLiteral("txtFilter"));
    setPlaceholderText(QStringLiteral("Filter"));
    setToolTip(QStringLiteral("Show only the rows holding this text (Escape clears it)"));
    setAccessibleName(QStringLiteral("Filter the contents list"));
    setClearButtonEnabled(true);
    for (QToolButton* clearButton : findChildren<QToolButton*>())
        clearButton->setAccessibleName(QStringLiteral("Clear the filter"));
    // Both boxes are placed by hand, not by a layout, so the caption's resize events are what
    // keeps them at its right end.
    caption_->installEventFilter(this);
    connect(this, &QLineEdit::textChanged, this, [this] { Apply(); });
    viewBox_->setObjectName(QStringLiteral("cboView"));
    for (const char* name : vm::kRowViewNames) viewBox_->addItem(QString::fromUtf8(name));
    viewBox_->setToolTip(
        QStringLiteral("Show all messages, the unread ones only, or only "
                       "those replied to or forwarded"));
    viewBox_->setAccessibleName(QStringLiteral("Messages shown"));
    viewBox_->setFocusPolicy(Qt::StrongFocus);
    // Connected after the items are in: the first addItem moves the index from -1 to 0, which
    // would run Apply during construction.
    connect(viewBox_, &QComboBox::currentIndexChanged, this, [this](int index) {
        // A combo box without a choice reports -1; the clamp makes that 0, so the cast stays
        // within 0 to 2.
        view_ = static_cast<vm::RowView>(std::clamp(index, 0, 2));
        Apply();
    });
    Place();
}

void FilterBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && !text().isEmpty()) {
        clear();
        return;
    }
    if (event->key() == Qt::Key_Down) {
        lista_->setFocus(Qt::TabFocusReason);
        return;
    }
    QLineEdit::keyPressEvent(event);
}

bool FilterBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == caption_ && event->type() == QEvent::Resize) Place();
    return QLineEdit::eventFilter(watched, event);
}

// For a caption 900 by 20 pixels the filter is min(300, 220) = 220 wide and 18 high, at x = 679. A
// view box whose size hint is 120 wide then starts at 556 and ends 3 pixels before the filter.
void FilterBox::Place() {
    const int width = std::min(caption_->width() / 3, 220);
    const int height = std::max(caption_->height() - 2, 0);
    setGeometry(caption_->width() - width - 1, 1, width, height);
    const int viewWidth = std::min(caption_->width() / 5, viewBox_->sizeHint().width());
    viewBox_->setGeometry(caption_->width() - width - viewWidth - 4, 1, viewWidth, height);
}

void FilterBox::Follow() {
    const vm::Browser& b = ctx_.browser;
    if (b.tree.selectedKey != node_) {
        node_ = b.tree.selectedKey;
        revision_ = b.list.revision;
        // clear() reaches Apply through textChanged. When the view alone narrows the listing no
        // signal comes, so Apply is called directly.
        if (!text().isEmpty())
            clear();
        else if (view_ != vm::RowView::All)
            Apply();
        return;
    }
    if (b.list.revision != revision_ && Narrowing()) Apply();
}

void FilterBox::Apply() {
    vm::Browser& b = ctx_.browser;
    const std::string wanted = Encode(text(), ctx_.codePage);
    // ListModel searches these row numbers by bisection, so they must come in ascending order.
    const auto shown = vm::FilterRows(b.list, wanted, ctx_.codePage, view_, b.list.selected);
    auto* model = qobject_cast<ListModel*>(lista_->model());
    if (model) {
        // The model takes the rows shown, and the selected row stays current through the
        // model's reset.
        const bool reset = Narrowing() || model->Narrowed();
        // ShowOnly gets a copy, because the size of shown is still needed for the count below.
        if (Narrowing())
            model->ShowOnly(shown);
        else
            model->ShowEvery();
        // A tree of threads shows its rows opened, as a listing does.
        if (reset && model->Threaded()) lista_->expandAll();
        // A model reset makes the view lose its current index, so it is looked up again by list
        // row. A selected row that is not shown gives an invalid index, and nothing is made
        // current.
        if (const QModelIndex at = model->IndexOfRow(b.list.selected); reset && at.isValid()) {
            lista_->selectionModel()->setCurrentIndex(
                at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            lista_->scrollTo(at);
        }
    }
    revision_ = b.list.revision;
    // The plain count is made afresh: one kept from the start would bring back marks since
    // changed, or another listing's count.
    b.countText =
        !Narrowing() ? b.PlainCountText() : vm::FilteredCount(shown.size(), b.list.Size(), true);
    emit narrowed();
}

}  // namespace vm::shell
