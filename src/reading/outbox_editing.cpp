#include "reading/outbox_editing.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "formats/code_page.h"
#include "formats/reply_records.h"
#include "model/command_surface.h"
#include "model/keys.h"
#include "reading/message_text.h"
#include "reading/rtf_document.h"
#include "store/files.h"

namespace vm {

namespace {

const char* const kTitle = kProgramTitle;

// One line of a message file with the line end it had ("" for a last line without one).
struct FileLine {
    std::string_view text, end;
};

std::vector<FileLine> FileLines(std::string_view bytes) {
    std::vector<FileLine> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.push_back({bytes.substr(start), {}});
            break;
        }
        const std::size_t endLength = bytes.compare(end, 2, "\r\n") == 0 ? 2 : 1;
        lines.push_back({bytes.substr(start, end - start), bytes.substr(end, endLength)});
        start = end + endLength;
    }
    return lines;
}

// The pane adds blanks around quotes and taglines; a line is the same without them.
std::string_view Trimmed(std::string_view line) {
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return line.substr(first, line.find_last_not_of(" \t") - first + 1);
}

enum class Op { Same, Removed, Added };

// The shortest edit from `a` to `b` (Myers' algorithm): its cost grows with the lines changed,
// not with the length of the text, so a long text edited at both ends keeps every line between.
// Past kMaxChanges changed lines what differs counts as replaced whole.
std::vector<std::pair<Op, std::size_t>> Edits(const std::vector<std::string_view>& a,
                                              const std::vector<std::string_view>& b) {
    const long n = static_cast<long>(a.size()), m = static_cast<long>(b.size());
    std::vector<std::pair<Op, std::size_t>> ops;
    constexpr long kMaxChanges = 1000;  // keeps the trace of furthest points within a few MB
    const long maxD = std::min(n + m, kMaxChanges);
    // For each number of changes d, the furthest point reached on each diagonal k = x - y.
    std::vector<std::vector<long>> trace;
    std::vector<long> v(2 * static_cast<std::size_t>(maxD) + 3, 0);
    const long off = maxD + 1;
    long found = -1;
    for (long d = 0; d <= maxD && found < 0; ++d) {
        for (long k = -d; k <= d; k += 2) {
            long x = (k == -d || (k != d && v[off + k - 1] < v[off + k + 1])) ? v[off + k + 1]
                                                                              : v[off + k - 1] + 1;
            long y = x - k;
            while (x < n && y < m &&
                   a[static_cast<std::size_t>(x)] == b[static_cast<std::size_t>(y)]) {
                ++x;
                ++y;
            }
            v[off + k] = x;
            if (x >= n && y >= m) {
                found = d;
                break;
            }
        }
        trace.emplace_back(v.begin() + (off - d), v.begin() + (off + d + 1));
    }
    if (found < 0) {
        for (long i = 0; i < n; ++i) ops.emplace_back(Op::Removed, static_cast<std::size_t>(i));
        for (long j = 0; j < m; ++j) ops.emplace_back(Op::Added, static_cast<std::size_t>(j));
        return ops;
    }
    // Back from the end, one change at a time; the ops come out last first.
    long x = n, y = m;
    for (long d = found; d >= 0; --d) {
        const auto at = [&](long k) {
            return trace[static_cast<std::size_t>(d - 1)][static_cast<std::size_t>(k + d - 1)];
        };
        const long k = x - y;
        long prevK = k, prevX = 0;
        if (d > 0) {
            prevK = (k == -d || (k != d && at(k - 1) < at(k + 1))) ? k + 1 : k - 1;
            prevX = at(prevK);
        }
        const long prevY = prevX - prevK;
        for (; x > prevX && y > prevY; --y)
            ops.emplace_back(Op::Same, static_cast<std::size_t>(--x));
        if (d > 0) {
            if (x == prevX)
                ops.emplace_back(Op::Added, static_cast<std::size_t>(--y));
            else
                ops.emplace_back(Op::Removed, static_cast<std::size_t>(--x));
        }
    }
    std::reverse(ops.begin(), ops.end());
    return ops;
}

bool SaveInto(AppContext& ctx, const std::string& fileName) {
    if (!IsWaitingMessageFileName(fileName)) return false;
    const fs::path file = ResolveNoCase(ctx.folder.Out(), fileName);
    const std::string original = ReadWholeFile(file).value_or("");
    const bool utf8 = IsUtf8(MessageCodePage(SplitLines(original), ctx.codePage));
    const std::string text =
        EditedMessageFile(original, ctx.messagePane.PlainText(), ctx.window.viewExtended, utf8);
    // Untouched, the file keeps its bytes and its date.
    if (text == original && fs::exists(file)) return true;
    WarnUnwritable(ctx.prompts, ctx.codePage, ctx.messagePane.UnwritableCharacters());
    const bool ok = WriteFileAtomically(file, text);
    if (!ok)
        ctx.prompts.Message("The message " + fileName + " cannot be saved in the outbox.", kTitle,
                            Icon::Exclamation);
    return ok;
}

}  // namespace

void WarnUnwritable(Prompts& prompts, const char* codePage, const std::string& unwritable) {
    if (unwritable.empty()) return;
    prompts.Message("The characters \"" + unwritable + "\" have no place in the code page " +
                        codePage +
                        " of this BBS: the message is written with the closest letters or "
                        "\"?\" in their place.",
                    kTitle, Icon::Exclamation);
}

std::string EditedMessageFile(std::string_view original, const std::string& shownText,
                              bool extended, bool utf8) {
    const std::vector<FileLine> file = FileLines(original);
    // What the pane showed of each line of the file, one after another.
    std::vector<std::string> shown;
    std::vector<std::size_t> lineOfShown, firstShown(file.size()), shownCount(file.size());
    for (std::size_t i = 0; i < file.size(); ++i) {
        firstShown[i] = shown.size();
        for (std::string& part : ShownReplyLines(file[i].text, extended, utf8)) {
            shown.push_back(std::move(part));
            lineOfShown.push_back(i);
        }
        shownCount[i] = shown.size() - firstShown[i];
    }
    const std::vector<std::string> edited = SplitLines(shownText);
    std::vector<std::string_view> a, b;
    for (const auto& line : shown) a.push_back(Trimmed(line));
    for (const auto& line : edited) b.push_back(Trimmed(line));
    const auto ops = Edits(a, b);

    // A line of the file is kept as its bytes when all it showed is still there, in one piece.
    std::vector<bool> kept(file.size(), false);
    std::vector<std::size_t> sameParts(file.size(), 0);
    std::vector<long> lastEdited(file.size(), -2);
    std::vector<bool> broken(file.size(), false);
    long editedAt = -1;
    for (const auto& [op, index] : ops) {
        if (op == Op::Added) {
            ++editedAt;
            continue;
        }
        const std::size_t line = lineOfShown[index];
        if (op == Op::Same) {
            ++editedAt;
            if (sameParts[line] > 0 && lastEdited[line] + 1 != editedAt) broken[line] = true;
            lastEdited[line] = editedAt;
            ++sameParts[line];
        }
    }
    for (std::size_t i = 0; i < file.size(); ++i)
        kept[i] = shownCount[i] > 0 && sameParts[i] == shownCount[i] && !broken[i];

    std::string out;
    out.reserve(original.size() + shownText.size() / 8 + 16);
    bool openLine = false;  // the last line written has no line end yet
    const auto writeLine = [&](std::string_view text, std::string_view end) {
        if (openLine) out += "\r\n";
        out += text;
        out += end;
        openLine = end.empty();
    };
    const auto writeEdited = [&](std::string line) {
        // The pane shows every quoted line and tagline of a waiting message with one blank
        // after it; without this cut each save would lengthen those lines by one more blank.
        while (line.size() >= 2 && line.compare(line.size() - 2, 2, "  ") == 0) line.pop_back();
        writeLine(line, "\r\n");
    };
    // Lines the pane does not show (control lines in the extended view) stay where they were:
    // those before the first shown line at the top, the others before the line that follows.
    std::size_t nextHidden = 0;
    const auto writeHiddenBefore = [&](std::size_t line) {
        for (; nextHidden < line; ++nextHidden)
            if (shownCount[nextHidden] == 0) writeLine(file[nextHidden].text, file[nextHidden].end);
    };
    // A text the pane showed nothing of (only control lines) keeps them in front of what is typed.
    writeHiddenBefore(shown.empty() ? file.size() : lineOfShown.front());
    editedAt = -1;
    for (const auto& [op, index] : ops) {
        if (op == Op::Added) {
            writeEdited(edited[static_cast<std::size_t>(++editedAt)]);
            continue;
        }
        const std::size_t line = lineOfShown[index];
        writeHiddenBefore(line);
        nextHidden = std::max(nextHidden, line + 1);
        if (op == Op::Same) ++editedAt;
        if (kept[line]) {
            if (index == firstShown[line]) writeLine(file[line].text, file[line].end);
        } else if (op == Op::Same) {
            writeEdited(edited[static_cast<std::size_t>(editedAt)]);
        }
    }
    writeHiddenBefore(file.size());
    return out;
}

bool EditMode(const Browser& browser) {
    return browser.commandFacts.editing;
}

void EnterEditMode(Browser& browser, TextPane& messagePane) {
    browser.commandFacts.editing = true;
    messagePane.SetReadOnly(false);
    browser.replyModified = false;
}

void LeaveEditMode(Browser& browser, TextPane& messagePane) {
    browser.commandFacts.editing = false;
    messagePane.SetReadOnly(true);
}

void ToggleBodyEditing(AppContext& ctx) {
    const std::optional<Row> row = ctx.browser.list.Selected();
    if (!row || row->kind != RowKind::Outbox) {
        // Nothing chosen to edit: a mode still on is left, so the pane is never writable
        // without a waiting message behind it.
        if (EditMode(ctx.browser)) LeaveEditMode(ctx.browser, ctx.messagePane);
        return;
    }
    if (EditMode(ctx.browser))
        LeaveEditMode(ctx.browser, ctx.messagePane);
    else
        EnterEditMode(ctx.browser, ctx.messagePane);
}

EditedReply ConfirmSaveModifiedReply(AppContext& ctx) {
    Browser& b = ctx.browser;
    EditedReply result = EditedReply::Untouched;
    if (b.replyModified && EditMode(b)) {
        switch (ctx.prompts.AskYesNoCancel("Reply modified. Do you want save it?", kTitle,
                                           Icon::None)) {
            case Answer::Cancel: {
                // The row of the reply being edited is the one selected again.
                for (std::size_t i = 0; i < b.list.Size(); ++i) {
                    const auto waiting = b.list.WaitingAt(i);
                    if (waiting && waiting->fileName == b.shownReplyFile) {
                        b.list.selected = static_cast<int>(i);
                        break;
                    }
                }
                return EditedReply::Stay;
            }
            case Answer::No:
                break;
            case Answer::Yes:
            case Answer::Unanswered:  // the program is ending: the edit is kept, as at any close
                SaveInto(ctx, b.shownReplyFile);
                result = EditedReply::Saved;
                break;
        }
    }
    b.replyModified = false;
    return result;
}

Outcome SaveEditedReply(AppContext& ctx) {
    const std::optional<Row> row = ctx.browser.list.Selected();
    if (!row || row->kind != RowKind::Outbox) return {};
    auto key = WaitingOf(*row);
    if (!key) return {};
    if (!SaveInto(ctx, key->fileName)) return {};
    ctx.browser.replyModified = false;
    return {true, ResolveNoCase(ctx.folder.Out(), key->fileName),
            "Reply " + key->fileName + " saved."};
}

}  // namespace vm
