// The main window `Main`: the frame of the program. It owns the browser model and the ports,
// holds the browser window, the menus, the toolbar and the status panel, runs every command
// through one guarded entry, and mirrors the model into the widgets after each of them.
#pragma once

#include <QMainWindow>
#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model/app_context.h"
#include "model/outcome.h"
#include "settings/remembered.h"
#include "shell/menus.h"

class QFileSystemWatcher;
class QTimer;
class QMenu;

namespace vm::shell {

class BrowserView;
class FilterBox;
class KeyStateWatcher;
class ListModel;
class QtEvents;
class QtPrompts;
class StatusPanel;
class Toolbar;
class TreeModel;

class MainWindow : public QMainWindow {
    Q_OBJECT
  public:
    // `prompts` replaces the message boxes (tests script the answers); nullptr uses Qt's.
    explicit MainWindow(const std::filesystem::path& programFolder, vm::Prompts* prompts = nullptr,
                        QWidget* parent = nullptr);
    ~MainWindow() override;

    // Loads the settings, applies them to the windows, shows the window in the state the
    // settings file gave (normal, minimised, maximised) and opens the root of the tree.
    void Start();

    vm::AppContext& Context() { return *ctx_; }
    BrowserView* Browser() const { return browserView_; }
    void RunCommand(vm::Command command);
    bool HasCommand(vm::Command command) const {
        return static_cast<bool>(commands_[vm::Index(command)]);
    }
    // Brings every widget up to the model.
    void SyncViews();

    // Opens a packet file named from outside (command line, a second start, a drop): the
    // window comes to the front and the packet opens once no command runs ("": only the front).
    // A packet named from outside (its path as the system's bytes; empty: come to the front).
    void OpenPacketPath(const std::string& path);
    // The program is ended from outside (a signal): open menus and dialogs are closed, the
    // running command ends, then the closing sequence runs. Asked again, it goes on.
    void Terminate();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void ShowAsSaved();
    // Keeps the whole window, frame included, inside the screen's available area.
    void FitOnScreen();
    void FitOnceFramed();
    // A line in `Secondo` for commands that otherwise end without a word.
    void Report(const std::string& line);
    // What a command of the core did, as it says it.
    void Present(const vm::Outcome& outcome);
    // The " (N unread)" of `Primo` recounted from the rows, after a message was read.
    void RecountUnread();
    // Watches the download folder of the BBS whose packets are listed: a new packet there
    // shows up in the listing.
    void WatchDownloadFolder();
    void RelistPackets();
    void OpenNodeExpandingPacket(const std::string& key);
    // Runs once no command runs and no dialog is open.
    void RunWhenFree(std::function<void()> op);
    void BindCommands();
    void WireViews();
    void ApplyLoadedSettings();
    // The fonts of the four panes from the window state (start, options dialog).
    void ApplyPaneFonts();
    void CollectWindowState();
    void RememberNormalGeometry();
    // One command at a time: a command that arrives while another runs (from a menu during
    // a long operation's event processing) is dropped.
    void Run(const std::function<void()>& op);
    void Queue(std::function<void()> op);
    void RunPopupItem(QAction* item);
    void SyncTree();
    void SyncList();
    void SyncCommands();
    void ShowListaPopup(const QPoint& pos);
    void ShowMessaggioPopup(const QPoint& pos);
    void ShowAbout();

    vm::Browser browser_;
    vm::ProgramFolder folder_;
    vm::Settings settings_;
    vm::WindowState window_;
    vm::SystemClock clock_;
    std::unique_ptr<QtPrompts> ownPrompts_;
    vm::Prompts* prompts_;
    std::unique_ptr<QtEvents> events_;
    std::unique_ptr<vm::AppContext> ctx_;

    BrowserView* browserView_ = nullptr;
    StatusPanel* status_ = nullptr;
    Toolbar* toolbar_ = nullptr;
    TreeModel* treeModel_ = nullptr;
    ListModel* listModel_ = nullptr;
    KeyStateWatcher* keys_ = nullptr;
    QWidget* frmMenu_ = nullptr;

    ActionMap actions_;
    std::map<std::string, QMenu*> popups_;
    QMenu* headerPopup_ = nullptr;  // `HDR0`, on the column headers of Lista
    FilterBox* filter_ = nullptr;
    // Space in the message or the list: a page further down, and at the end the next unread.
    bool ReadOn();
    void WireReading();
    std::array<std::function<void()>, vm::kCommandCount> commands_;

    bool running_ = false;
    bool settingsReadOnly_ = false;
    bool closed_ = false;
    std::string justOpenedKey_;  // the node a click has already opened through its selection
    int justShownRow_ = -1;      // likewise for the row of Lista
    bool terminating_ = false;
    bool framed_ = false;  // the window manager's frame was seen and the window fitted in it
    QFileSystemWatcher* watcher_ = nullptr;
    QTimer* relist_ = nullptr;
    QTimer* unpacking_ = nullptr;  // tells of the packet unpacked behind the window
    void ShowUnpacking();
    std::string watchedBbs_;
    bool userSorted_ = false;  // the sort arrow shows once the user has sorted this listing
    std::vector<std::string> lastColumns_;
    std::string lastCaption_;
    // Column widths and order of each kind of listing, kept between runs.
    std::map<std::string, vm::ListLayout> layouts_;
    vm::ListingKind shownKind_ = vm::ListingKind::None;  // the kind whose columns are shown
    std::size_t shownColumns_ = 0;
    std::string lastPlace_;  // the node the user was in when the program was left last
    void KeepShownLayout();
    bool ApplyKeptLayout();
    void LoadRemembered();
    void WriteRememberedState();
};

}  // namespace vm::shell
