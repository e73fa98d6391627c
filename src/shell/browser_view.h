// The browser window `Browser`: the four captioned panes and the two splitter bars, placed by
// the layout rule from the splitter positions and the window size.
#pragma once

#include <QFrame>
#include <QWidget>

#include "shell/layout.h"

class QLabel;
class QTreeView;

namespace vm::shell {

class RichTextPane;
class BrowserView;

// `SpartiOR` (vertical) and `SpartiVER` (horizontal): dragged with the mouse, the panes follow.
class SplitterBar : public QFrame {
    Q_OBJECT
  public:
    SplitterBar(const QString& name, bool vertical, BrowserView* browser);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    bool vertical_;
    bool dragging_ = false;
    BrowserView* browser_;
};

class BrowserView : public QWidget {
    Q_OBJECT
  public:
    BrowserView(const char* codePage, QWidget* parent = nullptr);

    QTreeView* Packets() const { return packets_; }
    QTreeView* Lista() const { return lista_; }
    RichTextPane* Info() const { return info_; }
    RichTextPane* Messaggio() const { return messaggio_; }
    QLabel* ContentsCaption() const { return labels_[1]; }
    // The caption drawn highlighted (the focused pane's), nullptr when the focus is elsewhere.
    QLabel* HighlightedCaption() const { return highlighted_; }

    // The splitter positions in twips: left of `SpartiOR`, top of `SpartiVER`.
    double HorRazio() const { return geometry_.spartiOr.left; }
    double VerRazio() const { return geometry_.spartiVer.top; }
    void SetSplitters(double horRazio, double verRazio);

    const BrowserGeometry& Geometry() const { return geometry_; }
    double Px() const;
    // Runs the whole layout rule for the present size.
    void Relayout();

    // The drag reactions, given the mouse position in the browser's own pixels.
    void DragSplitter(bool vertical, QPoint browserPos);
    void DropSplitter(bool vertical, QPoint browserPos);

  signals:
    // The layout changed; the status panel follows it.
    void laidOut();

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    DragTarget TargetAt(QPoint browserPos) const;
    void Apply();
    // Edit mode of `messaggio` (it is writable): its text wraps inside the box and the panes
    // leave the tab order; read-only, both go back.
    void ApplyEditMode();
    void PlaceMessageWrap();
    // The caption of the pane holding the keyboard focus is drawn highlighted, so the pane
    // the keys go to can be told at a glance.
    void ShowFocusedPane(QWidget* focused);

    BrowserGeometry geometry_;
    QLabel* labels_[4];
    QLabel* highlighted_ = nullptr;
    QTreeView* packets_;
    QTreeView* lista_;
    RichTextPane* info_;
    RichTextPane* messaggio_;
    SplitterBar* spartiOr_;
    SplitterBar* spartiVer_;
    Qt::FocusPolicy paneFocus_[4];
    bool settled_ = false;  // shown at its first size: later resizes scale the splitters
};

}  // namespace vm::shell
