// Watches a widget for its first paint, for the benchmarks of the first paint of a window.
#pragma once

#include <QEvent>
#include <QObject>

class PaintSeen : public QObject {
  public:
    bool painted = false;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted = true;
        return false;
    }
};
