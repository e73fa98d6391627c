// Watches a widget for its first paint, for the benchmarks of the first paint of a window.
#pragma once

#include <QEvent>
#include <QObject>
#include <functional>

class PaintSeen : public QObject {
  public:
    bool painted = false;
    // Called at the first paint, as it happens.
    std::function<void()> onFirstPaint;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !painted) {
            painted = true;
            if (onFirstPaint) onFirstPaint();
        }
        return false;
    }
};
