// What the core needs of the outside world. The shell implements these with Qt; tests use
// scripted fakes. The core never opens a window itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "formats/bbs_screen.h"

namespace vm {

// The title of the program's window and of its prompts.
inline constexpr const char* kProgramTitle = "Velmorinth";

// Unanswered: the box was closed because the program is being ended from outside.
enum class Answer { Yes, No, Cancel, Unanswered };
enum class Icon { None, Information, Question, Exclamation, Critical };

// Modal questions and messages. Texts are UTF-8 program texts.
class Prompts {
  public:
    virtual ~Prompts() = default;
    // Yes or No; Unanswered when nobody answered, because the program is being ended from
    // outside. Most questions take that as No, which changes nothing; one whose No would lose
    // the user's work takes it as the answer that keeps it.
    virtual Answer AskYesNo(const std::string& text, const std::string& title, Icon icon,
                            bool defaultNo) = 0;
    virtual Answer AskYesNoCancel(const std::string& text, const std::string& title, Icon icon) = 0;
    virtual void Message(const std::string& text, const std::string& title, Icon icon) = 0;
    // A file to open; nothing when the user cancels. `filter` is "Description|pattern|...".
    virtual std::optional<std::string> OpenFile(const std::string& title,
                                                const std::string& filter) = 0;
    virtual std::optional<std::string> SaveFile(const std::string& title, const std::string& filter,
                                                const std::string& defaultExtension) = 0;
};

// The event loop as the core sees it during long work.
class Events {
  public:
    virtual ~Events() = default;
    // Lets pending window events run (repaints of the status panel included).
    virtual void ProcessPending() = 0;
    virtual void SetBusy(bool busy) = 0;
    virtual void EnableBrowser(bool enabled) = 0;
};

// A rich-text pane (`messaggio`, `Info`). RTF documents and plain text are bytes in a code
// page (RTF escapes what is not ASCII); plain text lines end in "\n" here and the shell
// converts to and from Unicode with the page last given by SetCodePage.
class TextPane {
  public:
    virtual ~TextPane() = default;
    // The page of the documents and text set from now on, and of the text given back.
    virtual void SetCodePage(const char* codePage) = 0;
    virtual const char* CodePage() const = 0;
    // The characters of the pane's text that its page cannot hold (UTF-8, each once).
    virtual std::string UnwritableCharacters() const = 0;
    virtual void SetRtf(const std::string& rtf) = 0;
    virtual void SetPlainText(const std::string& text) = 0;
    // A text drawn as the BBS drew it: rows of cells of the pane's page, in their colours on
    // black. The pane's plain text is then the characters drawn.
    virtual void SetScreen(const std::vector<std::vector<ScreenCell>>& rows) = 0;
    virtual std::string PlainText() const = 0;
    virtual std::string Rtf() const = 0;
    virtual void SetReadOnly(bool readOnly) = 0;
    virtual bool ReadOnly() const = 0;
    virtual bool HasSelection() const = 0;
    virtual void Undo() = 0;
    virtual void Cut() = 0;
    virtual void Copy() = 0;
    virtual void CopyAll() = 0;
    virtual void Paste() = 0;
    virtual void ClearSelection() = 0;
    virtual void SelectAll() = 0;
    // Selects `length` characters from `start` of the plain text and scrolls them into view;
    // a character is one byte of a single-byte page, one code point of UTF-8.
    virtual void Select(std::size_t start, std::size_t length) = 0;
    virtual void Clear() = 0;
};

// A printer of plain text lines with automatic page breaks.
class LinePrinter {
  public:
    virtual ~LinePrinter() = default;
    // Asks the user (print dialog); false when cancelled.
    virtual bool Begin() = 0;
    virtual void PrintLine(const std::string& line) = 0;
    // A line of pieces in their colours (UTF-8 text, 0xRRGGBB ink), for a text in the BBS's
    // colours; a printer without colour prints the text.
    struct ColouredPiece {
        std::string text;
        std::uint32_t rgb = 0;
    };
    virtual void PrintColouredLine(const std::vector<ColouredPiece>& pieces) {
        std::string line;
        for (const ColouredPiece& piece : pieces) line += piece.text;
        PrintLine(line);
    }
    virtual void End() = 0;
};

// The local clock and the system's date forms, so tests can fix the time.
class Clock {
  public:
    virtual ~Clock() = default;
    // Seconds from 1970-01-01 00:00:00 to the present local date and time (no zone conversion).
    virtual long long NowLocalSeconds() const = 0;
    // Seconds since 1970 UTC of the present moment.
    virtual long long NowUtcSeconds() const = 0;
    // The local wall-clock reading (as NowLocalSeconds counts it) of a moment given in UTC.
    virtual long long LocalFromUtc(long long utcSeconds) const = 0;
    // The moment in UTC of a local wall-clock reading.
    virtual long long UtcFromLocal(long long localSeconds) const = 0;
    // Local broken-down time of a file or moment given as local seconds since 1970.
    virtual std::string ShortDateTime(long long localSeconds) const = 0;
    virtual std::string GeneralDateTime(long long localSeconds) const = 0;
    // A number with its digits grouped as the user's locale writes numbers.
    virtual std::string GroupedNumber(std::uintmax_t value) const = 0;
};

// A clock reading the machine's time, with the date forms of the user's locale.
class SystemClock : public Clock {
  public:
    long long NowLocalSeconds() const override;
    long long NowUtcSeconds() const override;
    long long LocalFromUtc(long long utcSeconds) const override;
    long long UtcFromLocal(long long localSeconds) const override;
    std::string ShortDateTime(long long localSeconds) const override;
    std::string GeneralDateTime(long long localSeconds) const override;
    std::string GroupedNumber(std::uintmax_t value) const override;
};

// Local seconds since 1970 (the wall-clock reading treated as if it were UTC) of a time_t.
long long ToLocalSeconds(std::time_t t);

}  // namespace vm
