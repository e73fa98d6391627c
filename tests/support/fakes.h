// Scripted fakes of the ports and a temporary program folder, so every operation runs headless
// over real files.
#pragma once

#include <unistd.h>

#include <atomic>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "formats/codecs.h"
#include "model/app_context.h"

namespace vm::testing {

// Answers questions from a queue (an empty queue answers `fallback`) and records every
// question and message shown.
class FakePrompts : public Prompts {
  public:
    struct Shown {
        std::string kind;  // "yesno", "yesnocancel", "message", "open", "save"
        std::string text;
        std::string title;
        Icon icon = Icon::None;
        bool defaultNo = false;
    };

    std::deque<Answer> answers;
    Answer fallback = Answer::No;
    std::deque<std::optional<std::string>> files;  // answers of OpenFile / SaveFile
    std::vector<Shown> shown;

    Answer AskYesNo(const std::string& text, const std::string& title, Icon icon,
                    bool defaultNo) override {
        shown.push_back({"yesno", text, title, icon, defaultNo});
        return Next();
    }
    Answer AskYesNoCancel(const std::string& text, const std::string& title, Icon icon) override {
        shown.push_back({"yesnocancel", text, title, icon, false});
        return Next();
    }
    void Message(const std::string& text, const std::string& title, Icon icon) override {
        shown.push_back({"message", text, title, icon, false});
    }
    std::optional<std::string> OpenFile(const std::string& title,
                                        const std::string& filter) override {
        shown.push_back({"open", filter, title, Icon::None, false});
        return NextFile();
    }
    std::optional<std::string> SaveFile(const std::string& title, const std::string& filter,
                                        const std::string&) override {
        shown.push_back({"save", filter, title, Icon::None, false});
        return NextFile();
    }

    // The texts of the message boxes shown, in order.
    std::vector<std::string> Messages() const {
        std::vector<std::string> out;
        for (const auto& s : shown)
            if (s.kind == "message") out.push_back(s.text);
        return out;
    }
    std::vector<std::string> Questions() const {
        std::vector<std::string> out;
        for (const auto& s : shown)
            if (s.kind == "yesno" || s.kind == "yesnocancel") out.push_back(s.text);
        return out;
    }

  private:
    Answer Next() {
        if (answers.empty()) return fallback;
        Answer a = answers.front();
        answers.pop_front();
        return a;
    }
    std::optional<std::string> NextFile() {
        if (files.empty()) return std::nullopt;
        auto f = files.front();
        files.pop_front();
        return f;
    }
};

class FakeEvents : public Events {
  public:
    int processed = 0;
    bool busy = false;
    bool browserEnabled = true;
    void ProcessPending() override { ++processed; }
    void SetBusy(bool b) override { busy = b; }
    void EnableBrowser(bool e) override { browserEnabled = e; }
};

// A text pane that keeps what it was given; the plain text of an RTF document is left to
// whoever needs it (set `plain` directly in a test that reads the pane back).
class FakeTextPane : public TextPane {
  public:
    std::string rtf;
    std::string plain;
    bool readOnly = true;
    bool selection = false;
    std::vector<std::string> calls;  // "undo", "cut", "copy", "copyall", ...
    std::string codePage = "CP437";
    std::string unwritable;  // what UnwritableCharacters reports

    void SetCodePage(const char* page) override { codePage = page; }
    const char* CodePage() const override { return codePage.c_str(); }
    std::string UnwritableCharacters() const override { return unwritable; }

    void SetRtf(const std::string& r) override {
        rtf = r;
        plain.clear();
        screen.clear();
    }
    void SetPlainText(const std::string& t) override {
        plain = t;
        rtf.clear();
        screen.clear();
    }
    // The rows of the last text drawn as a BBS screen; its characters are the plain text.
    std::vector<std::vector<ScreenCell>> screen;
    void SetScreen(const std::vector<std::vector<ScreenCell>>& rows) override {
        screen = rows;
        rtf.clear();
        plain.clear();
        for (const auto& row : rows) {
            for (const ScreenCell& cell : row) plain += static_cast<char>(cell.ch);
            plain += '\n';
        }
    }
    std::string PlainText() const override { return plain; }
    std::string Rtf() const override { return rtf; }
    void SetReadOnly(bool r) override { readOnly = r; }
    bool ReadOnly() const override { return readOnly; }
    bool HasSelection() const override { return selection; }
    void Undo() override { calls.push_back("undo"); }
    void Cut() override { calls.push_back("cut"); }
    void Copy() override { calls.push_back("copy"); }
    void CopyAll() override { calls.push_back("copyall"); }
    void Paste() override { calls.push_back("paste"); }
    void ClearSelection() override { calls.push_back("clear"); }
    void SelectAll() override { calls.push_back("selectall"); }
    void Select(std::size_t start, std::size_t length) override {
        selectedRange = {start, length};
        selection = length > 0;
    }
    std::pair<std::size_t, std::size_t> selectedRange{0, 0};
    void Clear() override {
        rtf.clear();
        plain.clear();
    }
};

// A clock fixed at `now` (local seconds since 1970) with numeric date forms.
class FakeClock : public Clock {
  public:
    long long now = 86400LL * 20000;  // 2024-10-04 00:00:00, local
    long long zoneOffset = 0;         // local time minus UTC, in seconds
    long long NowLocalSeconds() const override { return now; }
    long long NowUtcSeconds() const override { return now - zoneOffset; }
    long long LocalFromUtc(long long utc) const override { return utc + zoneOffset; }
    long long UtcFromLocal(long long local) const override { return local - zoneOffset; }
    std::string ShortDateTime(long long s) const override { return system.ShortDateTime(s); }
    std::string GeneralDateTime(long long s) const override { return system.GeneralDateTime(s); }
    // Grouped as an English locale groups, so tests see the grouping.
    std::string GroupedNumber(std::uintmax_t v) const override { return GroupDigits(v, ",", "\3"); }

  private:
    SystemClock system;
};

// A fresh temporary folder, removed again at the end of the test.
class TempFolder {
  public:
    TempFolder() {
        static std::atomic<int> counter{0};
        path_ = std::filesystem::temp_directory_path() /
                ("vm-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& Path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// A program folder with Data, Work and Out, a download folder beside it, and an AppContext
// over fakes. Every member is public so a test can script and inspect it.
struct TestApp {
    TempFolder temp;
    std::filesystem::path root = temp.Path() / "program";
    std::filesystem::path downloads = temp.Path() / "downloads";
    ProgramFolder folder{root};
    Browser browser;
    Settings settings;
    WindowState window;
    FakePrompts prompts;
    FakeEvents events;
    FakeTextPane info;
    FakeTextPane messagePane;
    FakeClock clock;
    AppContext ctx{browser, folder, settings, window, prompts, events, info, messagePane, clock};

    TestApp() {
        std::filesystem::create_directories(root / "Data");
        std::filesystem::create_directories(root / "Work");
        std::filesystem::create_directories(root / "Out");
        std::filesystem::create_directories(downloads);
    }

    // The download folder as a descriptor names it: ending in "/".
    std::string DownloadFolder() const { return downloads.string() + "/"; }
};

}  // namespace vm::testing
