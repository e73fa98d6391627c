// The filter box `txtFilter` above the contents list, at the right end of its caption: typing
// narrows the listing on screen to the rows holding the text in any column; Escape clears it.
// Beside it the view `cboView` (All, Unread, Replied/Forwarded) narrows message listings by
// their marks, combined with the text, and stays chosen for every listing of the run.
// Rows are hidden in the view, never taken from the listing, so marks and commands still see
// every row.
#pragma once

#include <QLineEdit>
#include <string>

#include "model/app_context.h"
#include "navigation/search.h"

class QComboBox;
class QLabel;
class QTreeView;

namespace vm::shell {

class FilterBox : public QLineEdit {
    Q_OBJECT
  public:
    FilterBox(vm::AppContext& ctx, QLabel* caption, QTreeView* lista);

    // After every command: a new listing drops the filter's text (the view stays), a changed
    // one is narrowed again.
    void Follow();
    // Text or view narrow the listing: `Primo` counts "N of M object(s)".
    bool Narrowing() const { return !text().isEmpty() || view_ != vm::RowView::All; }
    QComboBox* ViewBox() const { return viewBox_; }

  signals:
    // The count in `Primo` changed.
    void narrowed();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Apply();
    void Place();

    vm::AppContext& ctx_;
    QLabel* caption_;
    QTreeView* lista_;
    QComboBox* viewBox_;
    vm::RowView view_ = vm::RowView::All;
    std::string node_;  // the tree node whose listing is narrowed
    std::uint64_t revision_ = 0;
};

}  // namespace vm::shell
