#include "shell/thread_view.h"

#include <QPainter>

namespace vm::shell {

void ThreadView::drawBranches(QPainter* painter, const QRect& rect,
                              const QModelIndex& index) const {
    QTreeView::drawBranches(painter, rect, index);
    if (!rootIsDecorated() || !index.parent().isValid()) return;
    const int indent = indentation();
    painter->save();
    painter->setPen(QPen(palette().color(QPalette::Mid), 1, Qt::DotLine));
    const bool hasChildren = model()->hasChildren(index);
    // The item's own column: the last `indent` pixels of the branch area.
    const int midX = rect.right() - indent + indent / 2;
    const int midY = rect.center().y();
    const int gap = hasChildren ? indent / 3 : 0;  // the arrow of a message with replies
    const bool moreSiblings = index.sibling(index.row() + 1, index.column()).isValid();
    painter->drawLine(midX, rect.top(), midX, midY - gap);
    if (moreSiblings) painter->drawLine(midX, midY + gap, midX, rect.bottom());
    if (!hasChildren) painter->drawLine(midX, midY, rect.right(), midY);
    // Each ancestor below the thread's first message with a reply still to come below.
    int x = midX - indent;
    for (QModelIndex up = index.parent(); up.isValid() && up.parent().isValid(); up = up.parent()) {
        if (up.sibling(up.row() + 1, up.column()).isValid())
            painter->drawLine(x, rect.top(), x, rect.bottom());
        x -= indent;
    }
    painter->restore();
}

}  // namespace vm::shell
