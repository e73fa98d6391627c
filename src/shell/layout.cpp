/*
 * Places the controls of a browser window in twips by arithmetic on one BrowserGeometry, where
 * each step reads positions that earlier steps have just written. A full layout stores the inner
 * size, sets the upper columns, then the heights, then the lower row and the status fields. The
 * two drag functions move one bar and rerun the same helpers with the stored size, so a full
 * layout has to come before a drag. The remaining functions handle the pixel scale, dialog
 * placement and captions for boxes.
 */
#include "shell/layout.h"

#include <QLabel>
#include <QScreen>
#include <QWidget>

namespace vm::shell {

namespace {

// A size the window cannot take is refused and the control keeps its last one; the rest of the
// layout still applies.
void SetWidth(TwipRect& r, double width) {
    if (width >= 0) r.width = width;
}
void SetHeight(TwipRect& r, double height) {
    if (height >= 0) r.height = height;
}

// Steps 2 to 7: everything that hangs on the vertical splitter. `overlap` is the pixel by which
// the tree and the list reach past their captions on each side.
void PlaceUpperColumns(BrowserGeometry& g, double w, double overlap) {
    // The vertical bar ends 10 twips below the top of the horizontal one, so no gap shows where
    // they meet: a top of 4215 gives a height of 4225.
    SetHeight(g.spartiOr, g.spartiVer.top + 10);
    SetWidth(g.spartiVer, w + 500);
    SetWidth(g.label0, g.spartiOr.left - g.label0.left - 30);
    g.label1.left = g.spartiOr.left + 100;
    // The caption starts 100 twips right of the bar, so its right edge always falls at w - 170.
    SetWidth(g.label1, w - g.spartiOr.left - 270);
    g.packets.left = g.label0.left - overlap;
    SetWidth(g.packets, g.label0.width + 2 * overlap);
    g.lista.left = g.label1.left - overlap;
    SetWidth(g.lista, g.label1.width + 2 * overlap);
}

// Steps 12 and 13.
void PlaceUpperHeights(BrowserGeometry& g) {
    // Needs packets.top to be current, which is why the full layout sets both tops first. The tree
    // ends 100 twips above the horizontal bar.
    SetHeight(g.packets, g.spartiVer.top - 100 - g.packets.top);
    SetHeight(g.lista, g.packets.height);
}

// Steps 14 to 16.
void PlaceLowerRow(BrowserGeometry& g, double h) {
    g.label2.top = g.spartiVer.top + 100;
    g.label3.top = g.label2.top;
    g.info.top = g.label2.top + g.label2.height + 25;
    SetHeight(g.info, h - g.info.top - 500);
    g.messaggio.top = g.info.top;
    SetHeight(g.messaggio, g.info.height);
}

}  // namespace

void LayoutBrowser(BrowserGeometry& g, double w, double h, double px) {
    g.innerWidth = w;
    g.innerHeight = h;
    PlaceUpperColumns(g, w, px);
    SetWidth(g.label2, w / 5 - 300);
    g.label3.left = g.label2.left + g.label2.width + 100;
    SetWidth(g.label3, w * 4 / 5 - 100 + px);
    g.info.left = g.label0.left;
    SetWidth(g.info, w / 5 - 300);
    g.infoWrap = g.info.width - 10;
    g.messaggio.left = g.info.left + g.info.width + 100;
    SetWidth(g.messaggio, w * 4 / 5 - 100 + px);
    g.messaggioWrap = 2 * g.messaggio.width;
    g.packets.top = g.label0.top + g.label0.height + 25;
    g.lista.top = g.packets.top;
    PlaceUpperHeights(g);
    PlaceLowerRow(g, h);

    g.secondo.left = g.primo.left + g.primo.width + 30;
    // The width of caps counts for all three key fields. With w = 7560 and the design widths this
    // gives 7560 - 2505 - 975 - 600 - 1710 = 1770.
    SetWidth(g.secondo, w - g.primo.width - g.progress.width - 600 - 3 * g.caps.width);
    g.progress.left = g.secondo.left + g.secondo.width + 30;
    g.caps.left = g.progress.left + g.progress.width + 30;
    g.num.left = g.caps.left + g.caps.width + 30;
    g.ins.left = g.num.left + g.num.width + 30;
}

void DragVerticalSplitter(BrowserGeometry& g, double x, DragTarget over, double px) {
    g.spartiOr.left = x;
    g.spartiOr.top = 0;
    PlaceUpperColumns(g, g.innerWidth, over == DragTarget::Caption ? 0 : px);
}

void DragHorizontalSplitter(BrowserGeometry& g, double y, DragTarget over) {
    switch (over) {
        case DragTarget::Caption:
            return;
        case DragTarget::Background:
        case DragTarget::Packets:
        case DragTarget::Lista:
            // With the tree's top at 400, a drag to 700 is raised to 1000. Over the two lower
            // panes y is taken as it comes.
            if (y < g.packets.top + 600) y = g.packets.top + 600;
            break;
        case DragTarget::Info:
        case DragTarget::Messaggio:
            break;
    }
    g.spartiVer.top = y;
    g.spartiVer.left = 0;
    SetHeight(g.spartiOr, g.spartiVer.top + 10);
    PlaceUpperHeights(g);
    PlaceLowerRow(g, g.innerHeight);
}

double TwipsPerPixel(const QWidget* widget) {
    const QScreen* screen = widget ? widget->screen() : nullptr;
    const double dpi = screen ? screen->logicalDotsPerInchX() : 96.0;
    // An inch has 1440 twips, so 144 dots per inch gives 10.
    return dpi > 0 ? 1440.0 / dpi : 15.0;
}

void CenterOnMainWindow(QWidget* dialog, const QWidget* mainWindow) {
    if (!dialog || !mainWindow) return;
    // Centred on the main window wherever it stands on the screen, not only at the corner.
    const QRect frame = mainWindow->frameGeometry();
    // The larger of present size and size hint is used, since a dialog not yet shown may not have
    // its final size.
    const QSize size = dialog->frameGeometry().size().expandedTo(dialog->sizeHint());
    dialog->move(frame.left() + (frame.width() - size.width()) / 2,
                 frame.top() + (frame.height() - size.height()) / 2);
}

QLabel* LabelFor(const QString& text, QWidget* box, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setBuddy(box);
    return label;
}

}  // namespace vm::shell
