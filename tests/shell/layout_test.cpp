/*
 * Checks the layout arithmetic on a plain BrowserGeometry, then the same sizes and the window
 * placement on real widgets. LaidOut supplies a geometry computed from two splitter positions, and
 * the drag tests move one splitter and check which panes follow. Geometry values are in twips
 * while Qt measures in pixels, so the widget tests convert or allow one pixel of rounding. Windows
 * are shown and their events processed before they are measured.
 */
#include "shell/layout.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTreeView>
#include <QWidget>
#include <cstdlib>

#include "shell/about_dialog.h"
#include "shell/browser_view.h"
#include "shell/rich_text_pane.h"
#include "shell/status_form.h"

namespace vm::shell {
namespace {

// Twips per pixel: 2000 twips make 133 pixels.
constexpr double kPx = 15;

// Both splitter positions must be set before LayoutBrowser runs, because the other bounds are
// derived from them. The names cross over: DragVerticalSplitter moves spartiOr.left and
// DragHorizontalSplitter moves spartiVer.top.
BrowserGeometry LaidOut(double w = 12000, double h = 9000, double hor = 3000, double ver = 3600) {
    BrowserGeometry g;
    g.spartiOr.left = hor;
    g.spartiVer.top = ver;
    LayoutBrowser(g, w, h, kPx);
    return g;
}

TEST(LayoutBrowser, PlacesPanesFromTheSplitters) {
    const BrowserGeometry g = LaidOut();
    EXPECT_DOUBLE_EQ(g.label0.width, 3000 - 120 - 30);
    // The panes reach one pixel beyond their caption on each side: the caption is 2850 wide, the
    // tree starts at 105 and is 2880 wide.
    EXPECT_DOUBLE_EQ(g.packets.left, 120 - kPx);
    EXPECT_DOUBLE_EQ(g.packets.width, g.label0.width + 2 * kPx);
    EXPECT_DOUBLE_EQ(g.label1.left, 3100);
    EXPECT_DOUBLE_EQ(g.lista.width, 12000 - 3000 - 270 + 2 * kPx);
    // 400, right under the caption; the height below is then 3600 - 100 - 400 = 3100.
    EXPECT_DOUBLE_EQ(g.packets.top, 120 + 255 + 25);
    EXPECT_DOUBLE_EQ(g.packets.height, 3600 - 100 - g.packets.top);
    EXPECT_DOUBLE_EQ(g.lista.height, g.packets.height);
    // The lower row is split one fifth to four fifths of the width, whatever the splitter.
    EXPECT_DOUBLE_EQ(g.info.width, 12000 / 5.0 - 300);
    EXPECT_DOUBLE_EQ(g.messaggio.left, g.info.left + g.info.width + 100);
    EXPECT_DOUBLE_EQ(g.messaggio.width, 12000 * 4 / 5.0 - 100 + kPx);
    // The lower row hangs from the horizontal splitter: 3600 + 100 gives 3700 for the caption, and
    // the pane starts at 3977 with a height of 4523.
    EXPECT_DOUBLE_EQ(g.info.top, 3700 + 252 + 25);
    EXPECT_DOUBLE_EQ(g.info.height, 9000 - g.info.top - 500);
    // Lines in the message pane may run to twice its width before they wrap, here 2 * 9515 =
    // 19030.
    EXPECT_DOUBLE_EQ(g.messaggioWrap, 2 * g.messaggio.width);
    EXPECT_DOUBLE_EQ(g.infoWrap, g.info.width - 10);
    EXPECT_DOUBLE_EQ(g.secondo.width, 12000 - 2505 - 975 - 600 - 3 * 570);
    EXPECT_DOUBLE_EQ(g.ins.left, g.num.left + 570 + 30);
}

TEST(LayoutBrowser, ResizingKeepsBothSplitters) {
    BrowserGeometry g = LaidOut();
    // Laying out the same geometry again takes the splitters as they stand, so only the sizes
    // derived from the width and height change: info goes from 2100 to 3300.
    LayoutBrowser(g, 18000, 11000, kPx);
    EXPECT_DOUBLE_EQ(g.spartiOr.left, 3000);
    EXPECT_DOUBLE_EQ(g.spartiVer.top, 3600);
    EXPECT_DOUBLE_EQ(g.info.width, 18000 / 5.0 - 300);
}

TEST(SplitterDrag, HorizontalStopsBelowTheTreeTop) {
    for (DragTarget over : {DragTarget::Packets, DragTarget::Lista, DragTarget::Background}) {
        BrowserGeometry g = LaidOut();
        // The tree starts at 400, so 500 is raised to the minimum of 1000. That leaves the tree
        // 500 high and puts info at 1377, with a height of 7123.
        DragHorizontalSplitter(g, 500, over);
        EXPECT_DOUBLE_EQ(g.spartiVer.top, g.packets.top + 600);
        EXPECT_DOUBLE_EQ(g.packets.height, g.spartiVer.top - 100 - g.packets.top);
        EXPECT_DOUBLE_EQ(g.info.top, g.spartiVer.top + 100 + 252 + 25);
        EXPECT_DOUBLE_EQ(g.info.height, 9000 - g.info.top - 500);
    }
    BrowserGeometry g = LaidOut();
    // A drop over a caption is ignored: neither the requested 500 nor the minimum of 1000 is
    // taken.
    DragHorizontalSplitter(g, 500, DragTarget::Caption);
    EXPECT_DOUBLE_EQ(g.spartiVer.top, 3600);
}

TEST(SplitterDrag, VerticalFarLeftSkipsTheNegativeWidthOnly) {
    BrowserGeometry g = LaidOut();
    const double treeWidth = g.packets.width;
    // The caption's new width would be -90, so it and the tree keep 2850 and 2880, while the
    // splitter and the right-hand side still move: the list becomes 11700 wide.
    DragVerticalSplitter(g, 60, DragTarget::Background, kPx);
    EXPECT_DOUBLE_EQ(g.spartiOr.left, 60);
    EXPECT_DOUBLE_EQ(g.label0.width, 3000 - 120 - 30);  // 60 - 120 - 30 < 0: kept
    EXPECT_DOUBLE_EQ(g.packets.width, treeWidth);
    EXPECT_DOUBLE_EQ(g.label1.left, 160);
    EXPECT_DOUBLE_EQ(g.lista.width, 12000 - 60 - 270 + 2 * kPx);
}

// The list takes the tree's height, also the one the tree kept when its new one was refused.
TEST(SplitterDrag, TheListTakesTheTreesHeightEvenWhenItIsKept) {
    BrowserGeometry g = LaidOut();
    // A height no layout gave, so that the equality below can only come from the drag copying the
    // tree's 3100.
    g.lista.height = 400;
    const double treeHeight = g.packets.height;
    // Over Info the minimum of 1000 is not applied: the splitter goes to 200, and the tree's new
    // height of -300 is refused.
    DragHorizontalSplitter(g, 200, DragTarget::Info);  // 200 - 100 - tree top < 0
    EXPECT_DOUBLE_EQ(g.spartiVer.top, 200);
    EXPECT_DOUBLE_EQ(g.packets.height, treeHeight);
    EXPECT_DOUBLE_EQ(g.lista.height, treeHeight);
}

TEST(SplitterDrag, OverACaptionTheTreeTakesTheCaptionsBounds) {
    BrowserGeometry g = LaidOut();
    // After a plain layout the tree is two pixels wider than its caption; after this drop the two
    // are equal, and so are the list and its caption.
    DragVerticalSplitter(g, 4000, DragTarget::Caption, kPx);
    EXPECT_DOUBLE_EQ(g.packets.left, g.label0.left);
    EXPECT_DOUBLE_EQ(g.packets.width, g.label0.width);
    EXPECT_DOUBLE_EQ(g.lista.width, g.label1.width);
}

// Editing a waiting message: its text wraps inside the box and the panes leave the tab order;
// back to read-only, the text wraps at twice the width again and the tab stops return.
TEST(BrowserView, EditModeWrapsInsideTheMessageBoxAndTakesTheTabStops) {
    BrowserView view("windows-1252");
    view.resize(800, 600);
    view.show();
    QApplication::processEvents();
    RichTextPane* pane = view.Messaggio();
    const double px = view.Px();
    // Qt gives the wrap width in whole pixels, hence the conversion and the tolerance of one
    // pixel. The lambda reads the pane again at each call.
    auto wrapTwips = [&] { return pane->lineWrapColumnOrWidth() * px; };
    const double width = view.Geometry().messaggio.width;
    // With a width of zero the comparisons below would hold without proving anything.
    ASSERT_GT(width, 0);
    EXPECT_NEAR(wrapTwips(), 2 * width, px);
    EXPECT_TRUE(view.Lista()->focusPolicy() & Qt::TabFocus);

    pane->SetReadOnly(false);
    EXPECT_NEAR(wrapTwips(), 0.95 * width, px);
    for (QWidget* w :
         std::initializer_list<QWidget*>{view.Packets(), view.Lista(), view.Info(), pane})
        EXPECT_FALSE(w->focusPolicy() & Qt::TabFocus) << w->objectName().toStdString();
    view.resize(1000, 600);  // a resize while editing keeps the text inside the box
    QApplication::processEvents();
    EXPECT_NEAR(wrapTwips(), 0.95 * view.Geometry().messaggio.width, px);

    pane->SetReadOnly(true);
    // The width is read again because the resize to 1000 pixels has made `width` out of date.
    EXPECT_NEAR(wrapTwips(), 2 * view.Geometry().messaggio.width, px);
    for (QWidget* w :
         std::initializer_list<QWidget*>{view.Packets(), view.Lista(), view.Info(), pane})
        EXPECT_TRUE(w->focusPolicy() & Qt::TabFocus) << w->objectName().toStdString();
}

// A main window in the normal state away from the screen's corner, as at 2000, 1500 twips.
struct MainAway {
    QWidget main;
    MainAway() {
        main.setGeometry(133, 100, 700, 500);
        main.show();
        // The frame is measured only after the window has been shown and its events handled.
        QApplication::processEvents();
    }
    QPoint Centre() const { return main.frameGeometry().center(); }
};

// Compares the centres of the frames, title bar included. An odd and an even size cannot share an
// exact centre, so one pixel of difference is allowed.
void ExpectCentredOn(const QWidget& w, QPoint centre) {
    const QPoint c = w.frameGeometry().center();
    EXPECT_LE(std::abs(c.x() - centre.x()), 1) << c.x() << " " << centre.x();
    EXPECT_LE(std::abs(c.y() - centre.y()), 1) << c.y() << " " << centre.y();
}

TEST(CenterOnMainWindow, CentresOnTheMainWindowWhereItStands) {
    MainAway away;
    // Declared after its parent, so it is destroyed first; otherwise the parent would try to
    // delete an object on the stack.
    QDialog dialog(&away.main);
    dialog.resize(200, 120);
    CenterOnMainWindow(&dialog, &away.main);
    ExpectCentredOn(dialog, away.Centre());

    // The dialogs apply it when they load.
    AboutDialog about(&away.main);
    about.show();
    QApplication::processEvents();
    EXPECT_EQ(about.windowTitle(), "About Velmorinth");
    EXPECT_NE(about.findChild<QLabel*>("lblVersion"), nullptr);
    EXPECT_EQ(about.findChild<QLabel*>("lblVersion")->text(), "Release: 0.91");
    ExpectCentredOn(about, away.Centre());
}

TEST(StatusForm, OpensInTheMiddleAndStaysThereOnTop) {
    MainAway away;
    StatusForm status(&away.main);
    EXPECT_EQ(status.findChild<QLabel*>("Mainlbl")->text(), "Processing...");
    EXPECT_TRUE(status.windowFlags() & Qt::Tool);
    status.show();
    QApplication::processEvents();
    ExpectCentredOn(status, away.Centre());

    // Changing a window's flags through Qt hides it, and showing it again may move it, so
    // visibility and position are checked along with the flag.
    const QRect before = status.geometry();
    KeepOnTop(&status);
    QApplication::processEvents();
    EXPECT_TRUE(status.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(status.isVisible());
    EXPECT_EQ(status.geometry(), before);
}

}  // namespace
}  // namespace vm::shell
