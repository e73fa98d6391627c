// The browser window's geometry in twips: where the captions, the four panes, the two splitter
// bars and the status fields go for a given window size and splitter position, and how a
// dragged splitter moves them. Kept apart from the widgets so the rules can be checked on their
// own; the widgets only convert the result to pixels.
#pragma once

class QLabel;
class QString;
class QWidget;

namespace vm::shell {

struct TwipRect {
    double left = 0, top = 0, width = 0, height = 0;
};

// Every control the layout rule places, at its design values until the first layout.
struct BrowserGeometry {
    TwipRect label0{120, 120, 2295, 255};    // "All Folders"
    TwipRect label1{3465, 105, 4215, 255};   // the contents caption
    TwipRect label2{120, 4440, 1332, 252};   // "Extra Information"
    TwipRect label3{1680, 4440, 5052, 252};  // "Message Text"
    TwipRect spartiOr{3255, 0, 75, 4215};
    TwipRect spartiVer{-90, 4215, 7560, 75};
    TwipRect packets, lista, info, messaggio;
    double infoWrap = 0, messaggioWrap = 0;  // right margins of the two text panes
    double innerWidth = 0, innerHeight = 0;  // the browser size of the last full layout
    // Status fields along the bottom of Main; only left and width follow the rule.
    TwipRect primo{30, 0, 2505, 0};
    TwipRect secondo;
    TwipRect progress{0, 0, 975, 0};
    TwipRect caps{0, 0, 570, 0};
    TwipRect num{0, 0, 570, 0};
    TwipRect ins{0, 0, 570, 0};
};

// The whole layout rule for a browser of inner width w and height h (twips); px is the width
// of one screen pixel in twips. A step that would give a negative width or height leaves that
// size as it was and the following steps still run.
void LayoutBrowser(BrowserGeometry& g, double w, double h, double px);

// What lies under the mouse while a splitter is dragged.
enum class DragTarget { Background, Packets, Lista, Info, Messaggio, Caption };

// The vertical splitter follows the mouse to browser x; the tree and list follow it.
void DragVerticalSplitter(BrowserGeometry& g, double x, DragTarget over, double px);
// The horizontal splitter follows the mouse to browser y, kept 600 twips below the tree's top
// over the upper panes and the background; over a caption it does not move.
void DragHorizontalSplitter(BrowserGeometry& g, double y, DragTarget over);

// Twips per screen pixel of the widget's screen (15 at 96 dots per inch).
double TwipsPerPixel(const QWidget* widget);

// Places a dialog in the middle of the main window.
void CenterOnMainWindow(QWidget* dialog, const QWidget* mainWindow);

// The caption beside a box, made its buddy: the box is then spoken by that caption's name, and
// a mnemonic in the caption moves the focus into the box.
QLabel* LabelFor(const QString& text, QWidget* box, QWidget* parent);

}  // namespace vm::shell
