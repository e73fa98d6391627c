#include "shell/browser_view.h"

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QTimer>
#include <QTreeView>
#include <cmath>

#include "shell/rich_text_pane.h"
#include "shell/thread_view.h"

namespace vm::shell {

namespace {

int ToPx(double twips, double px) {
    return static_cast<int>(std::lround(twips / px));
}

void Place(QWidget* w, const TwipRect& r, double px) {
    w->setGeometry(ToPx(r.left, px), ToPx(r.top, px), std::max(0, ToPx(r.width, px)),
                   std::max(0, ToPx(r.height, px)));
}

QLabel* Caption(const QString& name, const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    return label;
}

}  // namespace

SplitterBar::SplitterBar(const QString& name, bool vertical, BrowserView* browser)
    : QFrame(browser), vertical_(vertical), browser_(browser) {
    setObjectName(name);
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setCursor(vertical ? Qt::SplitHCursor : Qt::SplitVCursor);
}

void SplitterBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QFrame::mousePressEvent(event);
    dragging_ = true;
    raise();
}

void SplitterBar::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) return QFrame::mouseMoveEvent(event);
    browser_->DragSplitter(vertical_, mapTo(browser_, event->position().toPoint()));
}

void SplitterBar::mouseReleaseEvent(QMouseEvent* event) {
    if (!dragging_ || event->button() != Qt::LeftButton) return QFrame::mouseReleaseEvent(event);
    dragging_ = false;
    browser_->DropSplitter(vertical_, mapTo(browser_, event->position().toPoint()));
}

BrowserView::BrowserView(const char* codePage, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Browser"));
    labels_[0] = Caption(QStringLiteral("Label1_0"), QStringLiteral("All Folders"), this);
    labels_[1] = Caption(QStringLiteral("Label1_1"), QStringLiteral("Contents"), this);
    labels_[2] = Caption(QStringLiteral("Label1_2"), QStringLiteral("Extra Information"), this);
    labels_[3] = Caption(QStringLiteral("Label1_3"), QStringLiteral("Message Text"), this);

    packets_ = new QTreeView(this);
    packets_->setObjectName(QStringLiteral("Packets"));
    packets_->setHeaderHidden(true);
    packets_->setAccessibleName(QStringLiteral("All Folders"));
    packets_->setSelectionMode(QAbstractItemView::SingleSelection);
    packets_->setEditTriggers(QAbstractItemView::NoEditTriggers);

    lista_ = new ThreadView(this);
    lista_->setObjectName(QStringLiteral("Lista"));
    lista_->setAccessibleName(QStringLiteral("Contents"));
    lista_->setRootIsDecorated(false);
    lista_->setItemsExpandable(false);
    lista_->setUniformRowHeights(true);
    lista_->setAllColumnsShowFocus(true);
    // Shift and Ctrl choose several rows, which marking, printing, saving and deleting take.
    lista_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lista_->setSelectionBehavior(QAbstractItemView::SelectRows);
    lista_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lista_->setSortingEnabled(false);  // the core sorts, once per header click
    lista_->header()->setSectionsClickable(true);
    lista_->header()->setSortIndicatorShown(false);
    // The last column takes what the others leave of the width.
    lista_->header()->setStretchLastSection(true);
    lista_->setContextMenuPolicy(Qt::CustomContextMenu);

    info_ = new RichTextPane(QStringLiteral("Info"), codePage, this);
    messaggio_ = new RichTextPane(QStringLiteral("messaggio"), codePage, this);
    messaggio_->setContextMenuPolicy(Qt::CustomContextMenu);
    info_->setAccessibleName(QStringLiteral("Extra Information"));
    messaggio_->setAccessibleName(QStringLiteral("Message Text"));

    spartiOr_ = new SplitterBar(QStringLiteral("SpartiOR"), true, this);
    spartiVer_ = new SplitterBar(QStringLiteral("SpartiVER"), false, this);
    spartiOr_->setAccessibleName(QStringLiteral("Splitter between folders and contents"));
    spartiVer_->setAccessibleName(QStringLiteral("Splitter above the message"));
    const QWidget* panes[4] = {packets_, lista_, info_, messaggio_};
    for (int i = 0; i < 4; ++i) paneFocus_[i] = panes[i]->focusPolicy();
    // The edit mode switches the pane's read-only state; its margin and the tab order follow.
    messaggio_->installEventFilter(this);
    lista_->viewport()->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { ShowFocusedPane(now); });
    Apply();
    ApplyEditMode();
}

void BrowserView::ShowFocusedPane(QWidget* focused) {
    QWidget* panes[4] = {packets_, lista_, info_, messaggio_};
    QLabel* caption = nullptr;
    for (int i = 0; i < 4 && focused; ++i)
        // The filter box lies on the contents caption: it belongs to that pane.
        if (panes[i]->isAncestorOf(focused) || focused == panes[i] ||
            labels_[i]->isAncestorOf(focused))
            caption = labels_[i];
    if (caption == highlighted_) return;
    for (QLabel* l : labels_) {
        const bool on = l == caption;
        l->setAutoFillBackground(on);
        l->setBackgroundRole(on ? QPalette::Highlight : QPalette::Window);
        l->setForegroundRole(on ? QPalette::HighlightedText : QPalette::WindowText);
    }
    highlighted_ = caption;
}

double BrowserView::Px() const {
    return TwipsPerPixel(this);
}

void BrowserView::SetSplitters(double horRazio, double verRazio) {
    geometry_.spartiOr.left = horRazio;
    geometry_.spartiVer.top = verRazio;
    Relayout();
}

void BrowserView::Relayout() {
    const double px = Px();
    LayoutBrowser(geometry_, width() * px, height() * px, px);
    Apply();
}

void BrowserView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Once on screen the splitters keep their share of the window through a resize or a
    // maximise; before that the size is still being settled and the stored positions stand.
    const QSize old = event->oldSize();
    if (isVisible() && settled_ && old.width() > 0 && old.height() > 0) {
        geometry_.spartiOr.left *= double(width()) / old.width();
        geometry_.spartiVer.top *= double(height()) / old.height();
    }
    if (isVisible()) settled_ = true;
    Relayout();
}

void BrowserView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A window shown at its stored size may get no resize of its own before the user's first
    // (a maximise from the title bar): once the window manager has had a moment to place it,
    // the size counts as settled all the same.
    if (!settled_) QTimer::singleShot(500, this, [this] { settled_ = isVisible(); });
}

bool BrowserView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == messaggio_ && event->type() == QEvent::ReadOnlyChange) ApplyEditMode();
    if (watched == lista_->viewport() && event->type() == QEvent::Resize) {
        // The columns keep their share of the list's width, as the splitters keep theirs of
        // the window: a narrower window shows every column rather than a scroll bar.
        const auto* resize = static_cast<QResizeEvent*>(event);
        const int before = resize->oldSize().width(), now = resize->size().width();
        QHeaderView* header = lista_->header();
        if (before > 0 && now > 0 && before != now)
            for (int i = 0; i + 1 < header->count(); ++i)
                header->resizeSection(
                    i, std::max(1, static_cast<int>(std::lround(header->sectionSize(i) *
                                                                double(now) / before))));
    }
    return QWidget::eventFilter(watched, event);
}

void BrowserView::ApplyEditMode() {
    const bool editing = !messaggio_->isReadOnly();
    QWidget* panes[4] = {packets_, lista_, info_, messaggio_};
    for (int i = 0; i < 4; ++i) panes[i]->setFocusPolicy(editing ? Qt::ClickFocus : paneFocus_[i]);
    PlaceMessageWrap();
    messaggio_->viewport()->update();
}

void BrowserView::PlaceMessageWrap() {
    const double px = Px();
    // While a message is edited its text wraps inside the box (95% of its width), also after a
    // resize; shown read-only, it wraps at twice the width the layout gives.
    const double wrap =
        messaggio_->isReadOnly() ? geometry_.messaggioWrap : geometry_.messaggio.width * 0.95;
    messaggio_->SetWrapWidth(ToPx(wrap, px));
}

DragTarget BrowserView::TargetAt(QPoint p) const {
    if (packets_->geometry().contains(p)) return DragTarget::Packets;
    if (lista_->geometry().contains(p)) return DragTarget::Lista;
    if (info_->geometry().contains(p)) return DragTarget::Info;
    if (messaggio_->geometry().contains(p)) return DragTarget::Messaggio;
    for (QLabel* l : labels_)
        if (l->geometry().contains(p)) return DragTarget::Caption;
    return DragTarget::Background;
}

void BrowserView::DragSplitter(bool vertical, QPoint p) {
    const double px = Px();
    if (vertical)
        DragVerticalSplitter(geometry_, p.x() * px, TargetAt(p), px);
    else
        DragHorizontalSplitter(geometry_, p.y() * px, TargetAt(p));
    Apply();
}

void BrowserView::DropSplitter(bool vertical, QPoint p) {
    if (!vertical) return;
    const DragTarget target = TargetAt(p);
    if (target != DragTarget::Packets && target != DragTarget::Lista) return;
    geometry_.spartiOr.left = p.x() * Px();
    geometry_.spartiOr.top = 0;
    Relayout();
}

void BrowserView::Apply() {
    const double px = Px();
    const BrowserGeometry& g = geometry_;
    const TwipRect* captions[4] = {&g.label0, &g.label1, &g.label2, &g.label3};
    for (int i = 0; i < 4; ++i) Place(labels_[i], *captions[i], px);
    Place(packets_, g.packets, px);
    Place(lista_, g.lista, px);
    Place(info_, g.info, px);
    Place(messaggio_, g.messaggio, px);
    Place(spartiOr_, g.spartiOr, px);
    Place(spartiVer_, g.spartiVer, px);
    // The information pane's margin sits just inside its own width: it wraps at what shows.
    info_->setLineWrapMode(QTextEdit::WidgetWidth);
    PlaceMessageWrap();
    emit laidOut();
}

}  // namespace vm::shell
