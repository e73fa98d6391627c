#include "shell/main_window.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMetaObject>
#include <QMimeData>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "formats/code_page.h"
#include "model/command_surface.h"
#include "model/popup_rules.h"
#include "navigation/listings.h"
#include "reading/code_page_choice.h"
#include "reading/outbox_editing.h"
#include "reading/unpacked_packet.h"
#include "reading/viewer.h"
#include "replies/reply_packet.h"
#include "session/open_packet_file.h"
#include "session/session.h"
#include "settings/settings.h"
#include "shell/browser_view.h"
#include "shell/filter_box.h"
#include "shell/fonts.h"
#include "shell/icons.h"
#include "shell/key_state.h"
#include "shell/layout.h"
#include "shell/list_model.h"
#include "shell/qt_ports.h"
#include "shell/rich_text_pane.h"
#include "shell/status_panel.h"
#include "shell/toolbar.h"
#include "shell/tree_model.h"
#include "store/zip_library.h"

namespace vm::shell {

namespace {

QString Decoded(const std::string& bytes, const char* codePage) {
    return QString::fromStdString(vm::DecodeText(bytes, codePage));
}

int Round(double v) {
    return static_cast<int>(std::lround(v));
}

}  // namespace

MainWindow::MainWindow(const std::filesystem::path& programFolder, vm::Prompts* prompts,
                       QWidget* parent)
    : QMainWindow(parent), folder_(programFolder) {
    setObjectName(QStringLiteral("Main"));
    setWindowTitle(QString::fromLatin1(vm::kProgramTitle));
    setWindowIcon(ProgramIcon());
    setAcceptDrops(true);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    browserView_ = new BrowserView(vm::kDefaultCodePage, central);
    status_ = new StatusPanel(central);
    status_->setFixedHeight(Round(360 / TwipsPerPixel(this)));
    layout->addWidget(browserView_, 1);
    layout->addWidget(status_);
    setCentralWidget(central);

    if (!prompts) {
        ownPrompts_ = std::make_unique<QtPrompts>(this, [this] { SyncViews(); });
        ownPrompts_->SetStartFolder([this] {
            const std::string id = browser_.CurrentBbsId();
            return id.empty() ? QString()
                              : QFile::decodeName(
                                    QByteArray::fromStdString(vm::ReadBbsFolder(folder_, id)));
        });
        prompts = ownPrompts_.get();
    }
    prompts_ = prompts;
    // Between the steps of a long operation the tree, the status panel and the commands
    // follow the model, but the contents list waits for the end of the command (Run): a
    // listing of 20,000 rows used to reset the list model at every tenth of its progress.
    events_ = std::make_unique<QtEvents>(browserView_, [this] {
        listModel_->Hold(true);
        SyncViews();
        listModel_->Hold(false);
    });
    ctx_.reset(new vm::AppContext{browser_, folder_, settings_, window_, *prompts_, *events_,
                                  *browserView_->Info(), *browserView_->Messaggio(), clock_});

    BuildMainMenus(menuBar(), actions_);
    toolbar_ = new Toolbar(actions_, TwipsPerPixel(this), this);
    addToolBar(Qt::TopToolBarArea, toolbar_);
    frmMenu_ = new QWidget(this);
    frmMenu_->setObjectName(QStringLiteral("frmMenu"));
    frmMenu_->setVisible(false);
    popups_ = BuildPopupMenus(frmMenu_);
    for (auto& [name, action] : actions_) {
        if (const auto command = CommandOf(action))
            connect(action, &QAction::triggered, this, [this, c = *command] { RunCommand(c); });
        else if (const char* page = CodePageOf(action))
            connect(action, &QAction::triggered, this,
                    [this, page] { Run([this, page] { vm::ChooseBbsCodePage(*ctx_, page); }); });
    }

    keys_ = new KeyStateWatcher(this);
    connect(keys_, &KeyStateWatcher::changed, status_, &StatusPanel::ShowKeyStates);
    status_->ShowKeyStates(keys_->States());
    connect(browserView_, &BrowserView::laidOut, this,
            [this] { status_->Place(browserView_->Geometry(), browserView_->Px()); });

    watcher_ = new QFileSystemWatcher(this);
    unpacking_ = new QTimer(this);
    unpacking_->setInterval(100);
    connect(unpacking_, &QTimer::timeout, this, &MainWindow::ShowUnpacking);
    relist_ = new QTimer(this);
    relist_->setSingleShot(true);
    relist_->setInterval(300);  // a download grows the folder in steps: list it once it rests
    connect(watcher_, &QFileSystemWatcher::directoryChanged, relist_, qOverload<>(&QTimer::start));
    connect(relist_, &QTimer::timeout, this, &MainWindow::RelistPackets);

    treeModel_ = new TreeModel(browser_.tree, &ctx_->codePage, this);
    listModel_ = new ListModel(browser_.list, &ctx_->codePage, this);
    BindCommands();
    WireViews();
    WireReading();
    vm::InitialCommandState(*ctx_);
    SyncViews();
}

MainWindow::~MainWindow() {
    // The views outlive this object's members (Qt deletes children afterwards): they must stop
    // reading the model first.
    closed_ = true;
    // With closed_ set, Run and RelistPackets return at once, so nothing still waiting can reach
    // the core during the teardown.
    browserView_->Packets()->setModel(nullptr);
    browserView_->Lista()->setModel(nullptr);
    // Left to Qt, the models would be deleted as children of this window, after the browser_ and
    // ctx_ members they refer to are gone.
    delete treeModel_;
    delete listModel_;
}

void MainWindow::WireViews() {
    QTreeView* packets = browserView_->Packets();
    packets->setModel(treeModel_);
    connect(packets->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                // The window makes the node the core has selected current; only another one is
                // the user's choice.
                const std::string key = treeModel_->KeyOf(current);
                if (key.empty() || key == browser_.tree.selectedKey) return;
                justOpenedKey_ = key;
                Queue([this, key] { OpenNodeExpandingPacket(key); });
            });
    // A click on the node already selected opens it again.
    connect(packets, &QTreeView::clicked, this, [this](const QModelIndex& index) {
        const std::string key = treeModel_->KeyOf(index);
        if (key.empty()) return;
        if (key == justOpenedKey_) {
            justOpenedKey_.clear();
            return;
        }
        Queue([this, key] { OpenNodeExpandingPacket(key); });
    });
    connect(packets, &QTreeView::expanded, this,
            [this](const QModelIndex& index) { treeModel_->SetExpanded(index, true); });
    connect(packets, &QTreeView::collapsed, this,
            [this](const QModelIndex& index) { treeModel_->SetExpanded(index, false); });
    packets->viewport()->installEventFilter(this);

    QTreeView* lista = browserView_->Lista();
    lista->setModel(listModel_);
    auto showRow = [this](int row) {
        Queue([this, row] {
            if (row < 0 || static_cast<std::size_t>(row) >= browser_.list.Size()) return;
            browser_.list.selected = row;
            vm::ShowListItem(*ctx_);
        });
    };
    connect(lista->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this, showRow, lista](const QModelIndex& current) {
                // The window makes the row the core has selected current; only another one is
                // the user's choice.
                const int row = listModel_->FlatRow(current);
                if (row < 0 || row == browser_.list.selected) return;
                // Only a row the user selects is shown. The view also makes the first row
                // current, unselected, when it gains the focus without a current row (after
                // every new listing); showing it then would mark a message Read unasked.
                if (!lista->selectionModel()->isSelected(current)) return;
                justShownRow_ = row;
                showRow(row);
            });
    // The rows chosen together go to the core as they change; the current one is shown above.
    connect(lista->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this, lista] {
        std::vector<int> chosen;
        for (const QModelIndex& index : lista->selectionModel()->selectedRows())
            if (const int row = listModel_->FlatRow(index);
                row >= 0 && static_cast<std::size_t>(row) < browser_.list.Size())
                chosen.push_back(row);
        std::sort(chosen.begin(), chosen.end());
        browser_.list.chosen = chosen.size() > 1 ? std::move(chosen) : std::vector<int>{};
    });
    connect(lista, &QTreeView::clicked, this, [this, showRow](const QModelIndex& index) {
        const int row = listModel_->FlatRow(index);
        if (row < 0) return;
        if (row == justShownRow_) {
            justShownRow_ = -1;
            return;
        }
        showRow(row);
    });
    connect(lista, &QTreeView::doubleClicked, this,
            [this] { Queue([this] { vm::OpenListItem(*ctx_); }); });
    connect(lista->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        Queue([this, column] {
            vm::SortListByColumn(ctx_->browser, ctx_->events, column);
            userSorted_ = true;
        });
    });
    connect(lista, &QWidget::customContextMenuRequested, this, &MainWindow::ShowListaPopup);
    lista->installEventFilter(this);
    lista->viewport()->installEventFilter(this);

    RichTextPane* messaggio = browserView_->Messaggio();
    connect(messaggio, &QWidget::customContextMenuRequested, this, &MainWindow::ShowMessaggioPopup);
    connect(messaggio, &RichTextPane::userEdited, this, [this] { browser_.replyModified = true; });
}

void MainWindow::WireReading() {
    filter_ = new FilterBox(*ctx_, browserView_->ContentsCaption(), browserView_->Lista());
    // Tab goes from the tree straight to the list it fills, round the panes, and last to the
    // filter, which Shift+Tab from the tree reaches at once.
    setTabOrder(browserView_->Messaggio(), filter_->ViewBox());
    setTabOrder(filter_->ViewBox(), filter_);
    connect(filter_, &FilterBox::narrowed, this, [this] {
        status_->SetTexts(Decoded(browser_.countText, ctx_->codePage),
                          Decoded(browser_.statusText, ctx_->codePage), browser_.progress);
    });
    headerPopup_ = BuildHeaderPopup(frmMenu_);
    for (QAction* a : headerPopup_->actions())
        connect(a, &QAction::triggered, this, [this, a] { RunPopupItem(a); });
    QHeaderView* header = browserView_->Lista()->header();
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QWidget::customContextMenuRequested, this, [this, header](const QPoint& at) {
        for (QAction* a : headerPopup_->actions())
            if (const auto command = CommandOf(a)) a->setEnabled(browser_.Enabled(*command));
        headerPopup_->exec(header->mapToGlobal(at));
    });
    browserView_->Messaggio()->installEventFilter(this);
}

bool MainWindow::ReadOn() {
    RichTextPane* messaggio = browserView_->Messaggio();
    if (!messaggio->isReadOnly() || running_) return false;
    QScrollBar* bar = messaggio->verticalScrollBar();
    if (browser_.itemShown && bar->value() < bar->maximum()) {
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        return true;
    }
    if (!browser_.Enabled(vm::Command::NextUnread)) return false;
    RunCommand(vm::Command::NextUnread);
    return true;
}

// A filter sees an event before the watched widget does. A mouse press therefore clears the marks
// of earlier selection changes first, and a mark set by the selection change of this same press
// survives until its click arrives. Events not used up here go on to the base class.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress &&
        (watched == browserView_->Messaggio() || watched == browserView_->Lista())) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier && ReadOn())
            return true;
    }
    if (event->type() == QEvent::MouseButtonPress) {
        // A new click: whatever an earlier selection change opened does not hide it.
        if (watched == browserView_->Packets()->viewport()) justOpenedKey_.clear();
        if (watched == browserView_->Lista()->viewport()) justShownRow_ = -1;
    }
    if (watched == browserView_->Lista() && event->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            Queue([this] { vm::OpenListItem(*ctx_); });
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::Start() {
    ApplyLoadedSettings();
    vm::InitialCommandState(*ctx_);
    // The listings size their columns from the list's width: the window must have its size
    // before the root is opened.
    ShowAsSaved();
    QApplication::processEvents();
    // The ZIP library is loaded once the window shows: without it no packet can be read.
    if (const vm::ZipLibrary& zip = vm::LoadZipLibrary(); !zip.loaded) {
        ctx_->prompts.Message("Velmorinth cannot read packets: the ZIP library cannot be loaded (" +
                                  zip.error + "). Install libzip and start the program again.",
                              vm::kProgramTitle, vm::Icon::Exclamation);
        QTimer::singleShot(0, qApp, &QApplication::quit);
        return;
    }
    FitOnScreen();
    // A window manager puts its frame round the window a moment after it shows.
    QTimer::singleShot(300, this, &MainWindow::FitOnScreen);
    Run([this] {
        vm::StartBrowser(*ctx_);
        vm::ReopenLastPlace(*ctx_, lastPlace_);
    });
    if (settingsReadOnly_)
        ctx_->prompts.Message("The settings file " + folder_.SettingsFile().string() +
                                  " is read-only: its settings are used, but what you change "
                                  "in this run cannot be saved into it.",
                              vm::kProgramTitle, vm::Icon::Information);
}

// Shrinks the window until it fits with its frame, then shifts it into the available area. With
// 1024 pixels available and a frame 16 wide in all, a window of 1100 becomes 1008. A window that
// already fits is left alone, so repeated calls do no harm.
void MainWindow::FitOnScreen() {
    if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) return;
    const QScreen* s = screen();
    if (!s) return;
    const QRect avail = s->availableGeometry();
    const QRect frame = frameGeometry();
    const int frameWidth = frame.width() - width();
    const int frameHeight = frame.height() - height();
    const int w = std::min(width(), avail.width() - frameWidth);
    const int h = std::min(height(), avail.height() - frameHeight);
    if (w != width() || h != height()) resize(std::max(1, w), std::max(1, h));
    const int fw = w + frameWidth;
    const int fh = h + frameHeight;
    // QRect::right() is left + width - 1, hence the + 1. The inner max keeps the upper bound from
    // dropping below the lower one when the frame is wider than the area, as std::clamp requires
    // ordered bounds.
    const int left =
        std::clamp(frame.x(), avail.left(), std::max(avail.left(), avail.right() + 1 - fw));
    const int top =
        std::clamp(frame.y(), avail.top(), std::max(avail.top(), avail.bottom() + 1 - fh));
    if (left != frame.x() || top != frame.y()) move(left, top);
}

void MainWindow::OpenNodeExpandingPacket(const std::string& key) {
    const vm::TreeNode* node = browser_.tree.Find(key);
    if (!node) return;
    // The node is looked up again after this call rather than through the old pointer, since
    // opening may change the tree and leave that pointer dangling.
    vm::OpenNode(*ctx_, key);
    // Its areas come into sight.
    if (const vm::TreeNode* opened = browser_.tree.Find(key);
        opened && opened->kind == vm::NodeKind::Packet)
        browser_.tree.Expand(key);
}

// For requests that must not get lost: Run drops an operation while another is running, whereas
// this tries again every 100 ms until no command runs and no modal dialog is open. The timer is
// bound to this window and dies with it. Once the window is closed, Run discards the operation.
void MainWindow::RunWhenFree(std::function<void()> op) {
    if (running_ || QApplication::activeModalWidget()) {
        QTimer::singleShot(100, this, [this, op = std::move(op)]() mutable { RunWhenFree(op); });
        return;
    }
    Run(op);
}

void MainWindow::OpenPacketPath(const std::string& path) {
    if (isMinimized()) showNormal();
    raise();
    activateWindow();
    if (path.empty()) return;
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    const std::string local = ec ? path : absolute.string();
    RunWhenFree([this, local] {
        if (vm::OpenPacketFile(*ctx_, local)) Report("Opened " + local);
    });
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    const QMimeData* data = event->mimeData();
    // Only the first URL counts, here and in dropEvent: a drop of several files opens the first,
    // and a first URL that is not a local file refuses the drop.
    if (data->hasUrls() && !data->urls().isEmpty() && data->urls().front().isLocalFile())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty() || !urls.front().isLocalFile()) return;
    event->acceptProposedAction();
    // The URL's own bytes: a name that is no UTF-8 would not survive toLocalFile().
    OpenPacketPath(QByteArray::fromPercentEncoding(urls.front().path(QUrl::FullyEncoded).toLatin1())
                       .toStdString());
}

// Each pass closes what is open and, while a command still runs, comes back after 50 ms. The wait
// has to go through the event loop, because a command that sits in a dialog can return only after
// that dialog has ended and control has gone back to it.
void MainWindow::Terminate() {
    terminating_ = true;
    if (ownPrompts_) ownPrompts_->SetUnattended(true);
    if (closed_) return;
    while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible())
            dialog->reject();
    // The command that opened them ends first; the closing sequence runs after it.
    if (running_) {
        QTimer::singleShot(50, this, &MainWindow::Terminate);
        return;
    }
    // This leads to closeEvent, which finds terminating_ set and keeps an edited reply without a
    // question.
    close();
    QCoreApplication::quit();
}

void MainWindow::Report(const std::string& line) {
    browser_.statusText = line;
}

void MainWindow::Present(const vm::Outcome& outcome) {
    if (!outcome.notice.empty()) Report(outcome.notice);
}

void MainWindow::RecountUnread() {
    // Marks change as messages are read and marked; a narrowed listing counts itself.
    if (browser_.countsUnread && filter_ && !filter_->Narrowing())
        browser_.countText = browser_.PlainCountText();
}

void MainWindow::WatchDownloadFolder() {
    const vm::TreeNode* node = browser_.tree.Selected();
    const std::string bbs = node && node->kind == vm::NodeKind::Bbs ? node->key : std::string();
    if (bbs == watchedBbs_) return;
    watchedBbs_ = bbs;
    if (!watcher_->directories().isEmpty()) watcher_->removePaths(watcher_->directories());
    if (bbs.empty()) return;
    const std::string folder = vm::ReadBbsFolder(folder_, bbs);
    if (folder.empty()) return;
    watcher_->addPath(QFile::decodeName(QByteArray::fromStdString(folder)));
    // What arrived between the listing and now, while nothing watched, is listed too; an
    // unchanged folder is not listed again.
    relist_->start();
}

void MainWindow::RelistPackets() {
    const std::string bbs = watchedBbs_;
    if (bbs.empty() || closed_) return;
    RunWhenFree([this, bbs] {
        const vm::ContentsList& list = browser_.list;
        const std::string selectedKey =
            list.HasSelection() ? list.KeyAt(static_cast<std::size_t>(list.selected)) : "";
        if (!vm::RelistDownloadFolder(*ctx_, bbs)) return;
        for (std::size_t i = 0; i < list.Size(); ++i)
            if (!selectedKey.empty() && list.KeyAt(i) == selectedKey)
                browser_.list.selected = int(i);
    });
}

void MainWindow::ShowAsSaved() {
    // The numbers are those CollectWindowState writes: 2 for maximized, 1 for minimized, anything
    // else for a normal window.
    switch (window_.winState) {
        case 2:
            showMaximized();
            break;
        case 1:
            showMinimized();
            break;
        default:
            show();
            break;
    }
}

void MainWindow::ApplyLoadedSettings() {
    const double px = TwipsPerPixel(this);
    const QScreen* s = screen();
    const QRect avail = s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
    vm::ScreenFacts facts;
    facts.screenWidth = avail.width() * px;
    facts.screenHeight = avail.height() * px;
    facts.maximisedWidth = facts.screenWidth;
    facts.maximisedHeight = facts.screenHeight;
    vm::LoadedSettings loaded = vm::LoadSettings(folder_.SettingsFile(), facts);
    settings_ = loaded.settings;
    window_ = loaded.window;
    settingsReadOnly_ = loaded.readOnly;
    LoadRemembered();

    move(Round(window_.winX / px), Round(window_.winY / px));
    resize(std::max(1, Round(window_.winWidth / px)), std::max(1, Round(window_.winHeight / px)));
    browserView_->SetSplitters(window_.treeWidth, window_.listHeight);
    toolbar_->ShowGroups(window_);
    ApplyPaneFonts();
}

void MainWindow::ApplyPaneFonts() {
    // The window state names the font each pane really uses, so the Options dialog and the
    // settings file show the desktop's font where the named one is missing.
    auto apply = [](QWidget* w, vm::PaneFont& f) {
        // Only the family name is written back; the size in the window state stays as loaded.
        const QFont font = UsableFont(QString::fromStdString(f.name), f.size);
        w->setFont(font);
        f.name = font.family().toStdString();
    };
    apply(browserView_->Packets(), window_.fontNav);
    apply(browserView_->Lista(), window_.fontCon);
    apply(browserView_->Info(), window_.fontInf);
    apply(browserView_->Messaggio(), window_.fontMsg);
}

// Records position and size only while the window is visible and in its normal state. A maximized
// window thus keeps its last normal geometry for the settings, and the move and resize made before
// the first show do not overwrite the loaded values with rounded ones. window_ keeps fractions,
// settings_ whole twips.
void MainWindow::RememberNormalGeometry() {
    if (!isVisible() ||
        (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    const double px = TwipsPerPixel(this);
    window_.winX = x() * px;
    window_.winY = y() * px;
    window_.winWidth = width() * px;
    window_.winHeight = height() * px;
    settings_.WinX = Round(window_.winX);
    settings_.WinY = Round(window_.winY);
    settings_.WinWidth = Round(window_.winWidth);
    settings_.WinHeight = Round(window_.winHeight);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    RememberNormalGeometry();
    FitOnceFramed();
}

void MainWindow::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    RememberNormalGeometry();
    FitOnceFramed();
}

void MainWindow::FitOnceFramed() {
    // The window manager puts its frame round the window a moment after it shows: the first
    // time the frame is known, the framed window is fitted into the available area again.
    if (framed_ || !isVisible() || frameGeometry().size() == size()) return;
    // Set before the fitting, because FitOnScreen may move or resize the window and so come back
    // here through the event handlers. It also makes this happen once, so a later placement by the
    // user is not undone.
    framed_ = true;
    FitOnScreen();
}

// Gathers what is not tracked as it changes. Position and size are missing on purpose, since
// RememberNormalGeometry has kept them up to date.
void MainWindow::CollectWindowState() {
    window_.winState = isMinimized() ? 1 : isMaximized() ? 2 : 0;
    window_.treeWidth = browserView_->HorRazio();
    window_.listHeight = browserView_->VerRazio();
    for (std::size_t g = 0; g < vm::kToolbarGroupCount; ++g)
        window_.toolbarGroups[g] = toolbar_->GroupShown(static_cast<vm::ToolbarGroup>(g));
    auto fontOf = [](const QWidget* w) {
        return vm::PaneFont{w->font().family().toStdString(), w->font().pointSizeF()};
    };
    window_.fontNav = fontOf(browserView_->Packets());
    window_.fontCon = fontOf(browserView_->Lista());
    window_.fontInf = fontOf(browserView_->Info());
    window_.fontMsg = fontOf(browserView_->Messaggio());
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Closing in the middle of a command would pull the model away under it.
    if (running_) {
        event->ignore();
        return;
    }
    if (!closed_) {
        closed_ = true;
        running_ = true;
        try {
            // Ended from outside while a reply was being edited: the edit is kept, not asked about.
            if (terminating_ && browser_.replyModified && vm::EditMode(ctx_->browser))
                vm::SaveEditedReply(*ctx_);
            if (!vm::CloseBrowser(*ctx_)) {
                // Cancel on the question of an edited reply: the window stays, the edit too.
                closed_ = false;
                running_ = false;
                SyncViews();
                event->ignore();
                return;
            }
        } catch (const std::exception& e) {
            QMessageBox::critical(this, QStringLiteral("Velmorinth"), QString::fromUtf8(e.what()));
        }
        CollectWindowState();
        vm::WriteSettings(folder_.SettingsFile(), settings_, window_);
        WriteRememberedState();
        running_ = false;
    }
    event->accept();
}

void MainWindow::ShowUnpacking() {
    // A command that needs the files waits for them and shows the progress itself.
    if (running_ || closed_) return;
    if (!vm::ShowBackgroundUnpacking(browser_)) unpacking_->stop();
    SyncViews();
}

void MainWindow::Run(const std::function<void()>& op) {
    if (running_ || closed_) return;
    running_ = true;
    // A dialog that closes while the browser is disabled leaves the keyboard focus nowhere:
    // the pane the keys came from takes it back.
    QWidget* had = QApplication::focusWidget();
    const QPointer<QWidget> focused = had && isAncestorOf(had) ? had : nullptr;
    try {
        op();
    } catch (const std::exception& e) {
        events_->SetBusy(false);
        events_->EnableBrowser(true);
        QMessageBox::critical(this, QStringLiteral("Velmorinth"), QString::fromUtf8(e.what()));
    }
    running_ = false;
    // The work is done: a full bar left standing would say it still goes on.
    browser_.progress = 0;
    browser_.progressTenth = 0;
    RecountUnread();
    WatchDownloadFolder();
    if (browser_.Unpacking().Busy()) {
        vm::ShowBackgroundUnpacking(browser_);
        unpacking_->start();
    }
    SyncViews();
    if (focused && !QApplication::focusWidget() && !QApplication::activeModalWidget() &&
        focused->isVisible() && focused->isEnabled())
        focused->setFocus(Qt::OtherFocusReason);
}

void MainWindow::Queue(std::function<void()> op) {
    // Runs after the view has finished the event that asked for it.
    QMetaObject::invokeMethod(
        this, [this, op = std::move(op)] { Run(op); }, Qt::QueuedConnection);
}

void MainWindow::RunCommand(vm::Command command) {
    if (const auto& run = commands_[vm::Index(command)]) Run(run);
}

void MainWindow::RunPopupItem(QAction* item) {
    std::optional<vm::Command> runs = CommandOf(item);
    if (!runs) {
        const vm::TreeNode* node = browser_.tree.Selected();
        if (!node) return;
        runs = vm::NewItemCommand(node->kind);
    }
    // Popup items run their command whatever state the menu item is in.
    if (runs) RunCommand(*runs);
}

void MainWindow::ShowListaPopup(const QPoint& pos) {
    QTreeView* lista = browserView_->Lista();
    const QModelIndex under = lista->indexAt(pos);
    const int row = listModel_->FlatRow(under);
    QAction* chosen = nullptr;
    Run([&] {
        if (row >= 0 && vm::RightClickShowsRow(browser_, row)) {
            browser_.list.selected = row;
            vm::ShowListItem(*ctx_);
        }
        SyncViews();
        const vm::PopupChoice choice = vm::ListaPopup(browser_, row);
        auto it = popups_.find(choice.popup);
        if (!choice.Opens() || it == popups_.end()) return;
        PreparePopup(it->second, choice);
        chosen = it->second->exec(lista->viewport()->mapToGlobal(pos));
    });
    lista->setFocus();
    if (chosen) RunPopupItem(chosen);
}

void MainWindow::ShowMessaggioPopup(const QPoint& pos) {
    const vm::TreeNode* node = browser_.tree.Selected();
    // This menu does not open inside Run, so it has to check for a running command itself.
    if (!node || running_) return;
    RichTextPane* messaggio = browserView_->Messaggio();
    const bool clipboardText = !QApplication::clipboard()->text().isEmpty();
    const vm::PopupChoice choice =
        vm::MessaggioPopup(node->kind, messaggio->HasSelection(), clipboardText);
    auto it = popups_.find(choice.popup);
    if (!choice.Opens() || it == popups_.end()) return;
    PreparePopup(it->second, choice);
    if (QAction* chosen = it->second->exec(messaggio->viewport()->mapToGlobal(pos)))
        RunPopupItem(chosen);
}

// Copies the state of the core to the widgets and can be called at any time, also between the
// steps of a long operation. The selection handlers compare with the core's own selection, so the
// changes made here are not taken for the user's.
void MainWindow::SyncViews() {
    SyncTree();
    SyncList();
    if (filter_) filter_->Follow();
    browserView_->ContentsCaption()->setText(Decoded(browser_.contentsCaption, ctx_->codePage));
    status_->SetTexts(Decoded(browser_.countText, ctx_->codePage),
                      Decoded(browser_.statusText, ctx_->codePage), browser_.progress);
    SyncCommands();
}

void MainWindow::SyncTree() {
    QTreeView* view = browserView_->Packets();
    // A current node that left the tree is let go first: the view would move to a neighbour,
    // which reads as the user choosing it.
    if (const QModelIndex current = view->currentIndex();
        current.isValid() && !browser_.tree.Find(treeModel_->KeyOf(current)))
        view->selectionModel()->clearCurrentIndex();
    // The rows the view kept keep its expansion: nodes the core listed anew come collapsed.
    if (treeModel_->Sync())
        for (const auto& [index, expanded] : treeModel_->Expansion())
            if (view->isExpanded(index) != expanded) view->setExpanded(index, expanded);
    // The core decides which node is current. When it has none selected, or one the model does not
    // know, the index is invalid and the view's selection is cleared.
    const QModelIndex want = treeModel_->IndexOfKey(browser_.tree.selectedKey);
    if (view->currentIndex() != want) {
        if (want.isValid()) {
            // The currentChanged signal sent by this call carries the key the core already has
            // selected, so the handler in WireViews opens nothing.
            view->selectionModel()->setCurrentIndex(want, QItemSelectionModel::ClearAndSelect);
            view->scrollTo(want);
        } else {
            view->selectionModel()->clear();
        }
    }
}

void MainWindow::SyncList() {
    if (listModel_->Held()) return;
    QTreeView* view = browserView_->Lista();
    const bool rebuilt = listModel_->Sync();
    if (rebuilt) {
        // A listing ordered by thread shows its tree, opened, with the branches in the
        // subject column; any other listing is flat.
        const bool threaded = listModel_->Threaded();
        view->setRootIsDecorated(threaded);
        view->setItemsExpandable(threaded);
        const int subject = browser_.list.ColumnOf(vm::ColumnRole::Subject);
        view->setTreePosition(threaded && subject >= 0 ? subject : 0);
        if (threaded) view->expandAll();
        std::vector<std::string> columns;
        for (const auto& c : browser_.list.Columns())
            columns.push_back(c.title + '\x1f' + std::to_string(c.fraction));
        // A new listing gets the widths and order its kind had last, or its column widths as
        // fractions of the list's present width.
        if (columns != lastColumns_ || browser_.contentsCaption != lastCaption_) {
            KeepShownLayout();
            userSorted_ = browser_.sortsByListing.count(browser_.list.kind) > 0;
            lastColumns_ = std::move(columns);
            lastCaption_ = browser_.contentsCaption;
            shownKind_ = browser_.list.kind;
            shownColumns_ = browser_.list.Columns().size();
            if (!ApplyKeptLayout()) {
                QHeaderView* header = view->header();
                for (int i = 0; i < header->count(); ++i)
                    header->moveSection(header->visualIndex(i), i);
                const int width = view->viewport()->width();
                const auto& cols = browser_.list.Columns();
                // Rounded down: a listing whose fractions add up to the whole width (the BBS
                // listing) would otherwise overrun it by a pixel and grow a scroll bar.
                for (std::size_t i = 0; i < cols.size(); ++i) {
                    const int share = std::max(1, static_cast<int>(cols[i].fraction * width));
                    // A narrow column whose cells would be cut ("000..." for a message number
                    // beside its icon) takes what they need, up to twice its share; the last
                    // column gives it up.
                    int needed = 0;
                    if (i + 1 < cols.size()) {
                        view->resizeColumnToContents(static_cast<int>(i));
                        needed = view->columnWidth(static_cast<int>(i));
                    }
                    view->setColumnWidth(static_cast<int>(i),
                                         std::clamp(needed, share, std::max(share, 2 * share)));
                }
            }
        }
    }
    QHeaderView* header = view->header();
    header->setSortIndicatorShown(userSorted_);
    if (userSorted_)
        header->setSortIndicator(browser_.list.sortColumn, browser_.list.sortAscending
                                                               ? Qt::AscendingOrder
                                                               : Qt::DescendingOrder);
    const int selected = browser_.list.selected;
    const QModelIndex want =
        selected >= 0 && static_cast<std::size_t>(selected) < browser_.list.Size()
            ? listModel_->IndexOfRow(selected, 0)
            : QModelIndex();
    if (rebuilt || listModel_->FlatRow(view->currentIndex()) != selected) {
        if (want.isValid()) {
            view->selectionModel()->setCurrentIndex(
                want, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            view->scrollTo(want);
        } else {
            view->selectionModel()->clear();
        }
    }
}

void MainWindow::KeepShownLayout() {
    if (shownKind_ == vm::ListingKind::None || shownColumns_ == 0) return;
    const QTreeView* view = browserView_->Lista();
    const QHeaderView* header = view->header();
    if (static_cast<std::size_t>(header->count()) != shownColumns_) return;
    vm::ListLayout layout;
    for (int i = 0; i < header->count(); ++i) {
        layout.widths.push_back(header->sectionSize(i));
        layout.order.push_back(header->logicalIndex(i));
    }
    if (const auto it = browser_.sortsByListing.find(shownKind_);
        it != browser_.sortsByListing.end()) {
        layout.sortColumn = it->second.column;
        layout.ascending = it->second.ascending;
    }
    layouts_[vm::ListingKindName(shownKind_)] = std::move(layout);
}

bool MainWindow::ApplyKeptLayout() {
    const auto it = layouts_.find(vm::ListingKindName(browser_.list.kind));
    if (it == layouts_.end() || it->second.widths.size() != shownColumns_) return false;
    QTreeView* view = browserView_->Lista();
    QHeaderView* header = view->header();
    if (static_cast<std::size_t>(header->count()) != shownColumns_) return false;
    const vm::ListLayout& layout = it->second;
    for (std::size_t v = 0; v < layout.order.size(); ++v)
        header->moveSection(header->visualIndex(layout.order[v]), static_cast<int>(v));
    for (std::size_t i = 0; i < layout.widths.size(); ++i)
        view->setColumnWidth(static_cast<int>(i), std::max(8, layout.widths[i]));
    return true;
}

void MainWindow::LoadRemembered() {
    std::vector<std::string> names;
    for (vm::ListingKind kind : vm::kAllListingKinds) names.emplace_back(vm::ListingKindName(kind));
    vm::Remembered remembered = vm::ReadRemembered(folder_.SettingsFile(), names);
    layouts_ = std::move(remembered.layouts);
    lastPlace_ = std::move(remembered.lastNode);
    window_.showBbsColours = remembered.showBbsColours;
    window_.colourFamilies = remembered.colourFamilies;
    for (vm::ListingKind kind : vm::kAllListingKinds)
        if (const auto it = layouts_.find(vm::ListingKindName(kind));
            it != layouts_.end() && it->second.sortColumn >= 0)
            browser_.sortsByListing[kind] = {it->second.sortColumn, it->second.ascending};
}

void MainWindow::WriteRememberedState() {
    // Kept only where the settings are: "Save configuration on exit" unticked, or a settings
    // file made read-only, leaves the file as it was.
    if (settingsReadOnly_ || settings_.SaveSettings == 0 ||
        vm::SettingsFileReadOnly(folder_.SettingsFile()))
        return;
    KeepShownLayout();
    // Sorts clicked in listings whose columns were never shown again are kept too.
    for (const auto& [kind, sort] : browser_.sortsByListing) {
        vm::ListLayout& layout = layouts_[vm::ListingKindName(kind)];
        if (layout.widths.empty()) continue;
        layout.sortColumn = sort.column;
        layout.ascending = sort.ascending;
    }
    std::map<std::string, vm::ListLayout> kept;
    for (const auto& [name, layout] : layouts_)
        if (!layout.widths.empty()) kept.emplace(name, layout);
    vm::WriteRemembered(folder_.SettingsFile(), {std::move(kept), browser_.tree.selectedKey,
                                                 window_.showBbsColours, window_.colourFamilies});
}

void MainWindow::SyncCommands() {
    for (auto& [name, action] : actions_) {
        std::optional<vm::CommandState> state;
        if (const auto command = CommandOf(action)) {
            state = browser_.State(*command);
        } else if (const char* page = CodePageOf(action)) {
            auto it = browser_.codePageItems.find(page);
            if (it != browser_.codePageItems.end()) state = it->second;
        }
        if (!state) continue;
        action->setEnabled(state->enabled);
        if (action->isCheckable()) action->setChecked(state->checked);
        action->setVisible(state->visible);
    }
}

}  // namespace vm::shell
