// The view of the contents list `Lista`: a QTreeView that draws the lines of a thread tree
// (a dotted line from each reply to the message it answers, and down past the replies that
// follow), which the desktop's style leaves out.
#pragma once

#include <QTreeView>

namespace vm::shell {

class ThreadView : public QTreeView {
    Q_OBJECT
  public:
    using QTreeView::QTreeView;

  protected:
    void drawBranches(QPainter* painter, const QRect& rect,
                      const QModelIndex& index) const override;
};

}  // namespace vm::shell
