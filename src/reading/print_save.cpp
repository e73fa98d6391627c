#include "reading/print_save.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <string_view>

#include "formats/bbs_screen.h"
#include "formats/blue_wave.h"
#include "formats/code_page.h"
#include "formats/codecs.h"
#include "model/keys.h"
#include "reading/message_text.h"
#include "store/files.h"

namespace vm {

namespace {

constexpr std::string_view kProductName = "Velmorinth";
constexpr std::string_view kCredit = "Offline FidoNet messaging";
static_assert(kProductName.size() == 10 && kCredit.size() == 25);

constexpr std::string_view kPacketLabel = "Packet Name: ";
constexpr std::string_view kAreaLabel = "Area Name:   ";
constexpr std::string_view kFromLabel = "From:        ";
constexpr std::string_view kToLabel = "To:          ";
constexpr std::string_view kSubjectLabel = "Subject:     ";
constexpr std::string_view kDateLabel = "Date/Time:   ";
constexpr std::string_view kOwnerLabel = "Printed for: ";
static_assert(kPacketLabel.size() == 13 && kAreaLabel.size() == 13 && kFromLabel.size() == 13 &&
              kToLabel.size() == 13 && kSubjectLabel.size() == 13 && kDateLabel.size() == 13 &&
              kOwnerLabel.size() == 13);

constexpr const char* kSaveTitle = "Save message as";
constexpr const char* kSaveFilter = "Text Files (*.Txt)|*.txt|All Files (*.*)|*.*";
constexpr const char* kAppendQuestion =
    "Warning: the file already exists, do you want append this message to the file?";

// Where the listing's lines go: the printer (long text lines broken into page-wide pieces) or
// the bytes of a text file (every line whole, ended by CR LF). Both take UTF-8: each text
// is decoded from its own code page on the way in.
class ListingOutput {
  public:
    virtual ~ListingOutput() = default;
    virtual bool Printing() const = 0;
    virtual void Line(std::string_view line) = 0;

    // A line of the message, reply or file list itself, in `codePage`.
    void TextLine(std::string_view bytes, const char* codePage) {
        const std::string line = DecodeText(bytes, codePage);
        if (!Printing() || line.size() <= kListingWidth) {
            Line(line);
            return;
        }
        std::size_t at = 0;
        while (at < line.size()) {
            const std::string_view rest = std::string_view(line).substr(at);
            const std::size_t piece = BytesOfCharacters(rest, kListingWidth, true);
            Line(rest.substr(0, piece));
            at += piece;
        }
    }
    // A line of a text in the BBS's colours; what cannot show colours writes its text.
    virtual void ColouredLine(const std::vector<LinePrinter::ColouredPiece>& pieces) {
        std::string line;
        for (const auto& piece : pieces) line += piece.text;
        Line(line);
    }
};

class PrinterOutput : public ListingOutput {
  public:
    explicit PrinterOutput(LinePrinter& printer) : printer_(printer) {}
    bool Printing() const override { return true; }
    void Line(std::string_view line) override { printer_.PrintLine(std::string(line)); }
    void ColouredLine(const std::vector<LinePrinter::ColouredPiece>& pieces) override {
        printer_.PrintColouredLine(pieces);
    }

  private:
    LinePrinter& printer_;
};

class FileOutput : public ListingOutput {
  public:
    bool Printing() const override { return false; }
    void Line(std::string_view line) override {
        bytes += line;
        bytes += "\r\n";
    }
    std::string bytes;
};

std::string Labelled(std::string_view label, std::string_view value) {
    std::string line(label);
    line += value;
    return line;
}

void ShowProgress(AppContext& ctx, long long done, long long total) {
    if (total <= 0) return;
    if (ctx.browser.SetProgressTenth(static_cast<int>(10 * done / total)))
        ctx.events.ProcessPending();
}

std::string LoginName(const AppContext& ctx) {
    const auto bytes =
        ReadFileRange(ctx.folder.DataFile(ctx.browser.CurrentBbsId() + ".inf"), 0, kInfHeaderSize);
    if (!bytes) return {};
    return FieldText(ParseInfHeader(*bytes).loginName);
}

// The title of a personal message's area in the INF copy: the record with the area's number,
// or the last record when none has it.
std::string PersonalAreaTitle(const AppContext& ctx, long area) {
    std::ifstream in(ctx.folder.DataFile(ctx.browser.CurrentBbsId() + ".inf"), std::ios::binary);
    if (!in) return {};
    return FieldText(InfAreaTitle(in, area));
}

void WriteBanner(ListingOutput& out) {
    for (const std::string& line : ListingBanner()) out.Line(line);
}

void WriteRule(ListingOutput& out) {
    out.Line(std::string(kListingWidth, '='));
}

void SetStep(AppContext& ctx, std::string text) {
    ctx.browser.statusText = std::move(text);
    ctx.events.ProcessPending();
}

// Control lines carry the character 1 at their start, or right after one stray character;
// one further on is the writer's own.
bool ListedControlLine(std::string_view line) {
    return (!line.empty() && line[0] == '\x01') || (line.size() > 1 && line[1] == '\x01');
}

// On paper, a text in the BBS's colours keeps them: each row of its screen a line of pieces
// in their inks. Light inks (white, light grey, yellow) would vanish on white paper and print
// black.
void PrintInColours(ListingOutput& out, const BbsScreen& screen, const char* codePage) {
    for (const auto& row : screen.Rows()) {
        std::vector<LinePrinter::ColouredPiece> pieces;
        std::string bytes;
        std::uint32_t ink = 0;
        const auto flush = [&] {
            if (!bytes.empty()) pieces.push_back({DecodeText(bytes, codePage), ink});
            bytes.clear();
        };
        for (const ScreenCell& cell : row) {
            std::uint32_t rgb = ScreenRgb(ForegroundOf(cell));
            const unsigned light =
                ((rgb >> 16 & 0xFF) * 3 + (rgb >> 8 & 0xFF) * 6 + (rgb & 0xFF)) / 10;
            if (light > 160) rgb = 0;
            if (rgb != ink) flush();
            ink = rgb;
            bytes += TextOf(cell);
        }
        flush();
        out.ColouredLine(pieces);
    }
}

// A text's lines as they go out: its characters without the codes where it has the BBS's
// colours, the lines as they are where it has none. On paper with the colours on, such a text
// is printed in them here, and nothing is left to write.
std::optional<std::vector<std::string>> LinesToWrite(AppContext& ctx, ListingOutput& out,
                                                     const std::vector<std::string>& lines,
                                                     const char* codePage) {
    const auto screen = DrawnScreen(lines, ctx.window.colourFamilies);
    if (!screen) return lines;
    if (out.Printing() && ctx.window.showBbsColours) {
        PrintInColours(out, *screen, codePage);
        return std::nullopt;
    }
    return WithoutColourCodes(lines, *screen);
}

// The lines of a message or waiting reply as they go on paper or into the file: control
// lines are for mail software and left out.
void WriteMessageLines(AppContext& ctx, ListingOutput& out, const MessageText& message) {
    const auto lines = LinesToWrite(ctx, out, message.lines, message.codePage);
    if (!lines) return;
    long long total = 0;
    for (const std::string& line : *lines) total += static_cast<long long>(line.size()) + 1;
    long long counted = 0;
    for (const std::string& line : *lines) {
        ShowProgress(ctx, counted, total);
        counted += static_cast<long long>(line.size()) + 1;
        if (!ListedControlLine(line)) out.TextLine(line, message.codePage);
    }
}

// The new-file list: doors write it on every system, so CR LF, a lone CR and a lone LF all
// end a line; empty lines are left out.
void WriteFileList(AppContext& ctx, ListingOutput& out, const fs::path& file) {
    if (auto list = ReadMessageFile(ctx, file)) {
        if (const auto lines = LinesToWrite(ctx, out, list->lines, ctx.codePage))
            for (const std::string& line : *lines)
                if (!line.empty()) out.TextLine(line, ctx.codePage);
    }
}

// The listing of the selected tree node; false when the node kind has nothing to list.
bool WriteListing(AppContext& ctx, ListingOutput& out) {
    Browser& b = ctx.browser;
    const TreeNode* node = b.tree.Selected();
    if (!node) return false;
    const bool printing = out.Printing();
    const char* verb = printing ? "Printing" : "Saving";

    switch (node->kind) {
        case NodeKind::Area:
        case NodeKind::Personal:
        case NodeKind::SearchResults: {
            // Every row selected, one after the other in list order.
            const auto chosen = b.list.SelectedRows();
            if (chosen.empty()) return false;
            const bool personal = ListsManyAreas(node->kind);
            SetStep(ctx, std::string(verb) + (chosen.size() > 1 ? " messages..." : " message..."));
            for (const std::size_t index : chosen) {
                const std::optional<Row> row = b.list.RowAt(index);
                const auto key = MessageOf(*row);
                const std::size_t first = personal ? 2 : 1;
                const std::string title =
                    personal ? PersonalAreaTitle(ctx, key ? key->area : 0) : FieldText(node->text);
                // Listings may keep a header's whole fields: a NUL ends every value.
                std::string from = FieldText(row->Cell(first));
                if (personal && printing) from = TrimBlanks(from);
                WriteBanner(out);
                out.Line(Labelled(kPacketLabel, b.openPacketMarker));
                out.Line(Labelled(kAreaLabel, DecodeText(title, ctx.codePage)));
                out.Line(Labelled(kFromLabel, DecodeText(from, ctx.codePage)));
                out.Line(
                    Labelled(kToLabel, DecodeText(FieldText(row->Cell(first + 1)), ctx.codePage)));
                out.Line(Labelled(kSubjectLabel,
                                  DecodeText(FieldText(row->Cell(first + 2)), ctx.codePage)));
                out.Line(Labelled(kDateLabel, key ? key->date : std::string()));
                WriteRule(out);
                if (key) WriteMessageLines(ctx, out, ReadMessageText(ctx, *key));
            }
            return true;
        }
        case NodeKind::Outbox: {
            const auto chosen = b.list.SelectedRows();
            if (chosen.empty()) return false;
            SetStep(ctx, std::string(verb) + (chosen.size() > 1 ? " messages..." : " message..."));
            for (const std::size_t index : chosen) {
                const std::optional<Row> row = b.list.RowAt(index);
                const auto key = WaitingOf(*row);
                // Stored in UTC, shown in the user's time.
                const std::string date =
                    key ? ctx.clock.GeneralDateTime(ctx.clock.LocalFromUtc(key->date)) : "";
                WriteBanner(out);
                out.Line(kPacketLabel);
                out.Line(Labelled(kAreaLabel, DecodeText(FieldText(row->Cell(1)), ctx.codePage)));
                out.Line(Labelled(kFromLabel, DecodeText(LoginName(ctx), ctx.codePage)));
                out.Line(Labelled(kToLabel, DecodeText(FieldText(row->Cell(2)), ctx.codePage)));
                out.Line(
                    Labelled(kSubjectLabel, DecodeText(FieldText(row->Cell(3)), ctx.codePage)));
                out.Line(Labelled(kDateLabel, date));
                WriteRule(out);
                // The name comes from the upload records: OutFile takes only a plain name in Out.
                if (key) {
                    if (auto text = ReadMessageFile(ctx, ctx.folder.OutFile(key->fileName)))
                        WriteMessageLines(ctx, out, *text);
                }
            }
            return true;
        }
        case NodeKind::NewFiles: {
            SetStep(ctx, std::string(verb) + " new file list...");
            WriteBanner(out);
            out.Line(Labelled(kPacketLabel, b.openPacketMarker));
            out.Line(Labelled(kOwnerLabel, DecodeText(LoginName(ctx), ctx.codePage)));
            out.Line(Labelled(kDateLabel, ctx.clock.GeneralDateTime(ctx.clock.NowLocalSeconds())));
            WriteRule(out);
            WriteFileList(ctx, out, ctx.folder.WorkFile("newfiles.bw"));
            return true;
        }
        case NodeKind::Bulletins: {
            const std::optional<Row> row = b.list.Selected();
            if (!row || row->kind != RowKind::Bulletin || !IsPlainName(row->text)) return false;
            SetStep(ctx, std::string(verb) + " bulletin...");
            WriteBanner(out);
            out.Line(Labelled(kPacketLabel, b.openPacketMarker));
            out.Line(Labelled(kSubjectLabel, DecodeText(row->text, ctx.codePage)));
            WriteRule(out);
            WriteFileList(ctx, out, ResolveNoCase(ctx.folder.Work(), row->text));
            return true;
        }
        default:
            return false;
    }
}

void Finish(AppContext& ctx, bool listed) {
    Browser& b = ctx.browser;
    if (listed) {
        b.progress = 10;
        b.progressTenth = 10;
    }
    ctx.events.EnableBrowser(true);
    b.statusText.clear();
}

// Replaces the file with `bytes`, or appends them, through a temporary file: a failed write
// leaves the old file as it was.
bool WriteTarget(const fs::path& target, const std::string& bytes, bool append) {
    if (!append) return WriteFileAtomically(target, bytes);
    if (bytes.empty()) return true;
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    auto temp = TempFile::Create(folder, target.filename().string());
    return temp && temp->CopyFrom(target) && temp->Write(bytes) && temp->Commit(target);
}

void ReportNotWritten(AppContext& ctx, const std::string& path) {
    ctx.prompts.Message("The file " + path + " could not be written.", kProgramTitle,
                        Icon::Exclamation);
}

}  // namespace

std::vector<std::string> ListingBanner() {
    const std::string edge(kListingWidth, '=');
    auto boxed = [](std::size_t before, std::string_view text, std::size_t after) {
        return "=====" + std::string(before, ' ') + std::string(text) + std::string(after, ' ') +
               "=====";
    };
    return {edge, boxed(30, kProductName, 29), boxed(22, kCredit, 22), edge};
}

std::string SaveTargetPath(const std::string& chosen) {
    if (chosen.empty() || chosen.find('.') != std::string::npos) return chosen;
    return chosen + ".Txt";
}

void PrintListItem(AppContext& ctx, LinePrinter& printer) {
    if (!printer.Begin()) return;
    ctx.events.EnableBrowser(false);
    PrinterOutput out(printer);
    const bool listed = WriteListing(ctx, out);
    printer.End();
    Finish(ctx, listed);
}

Outcome SaveListItem(AppContext& ctx) {
    const auto chosen = ctx.prompts.SaveFile(kSaveTitle, kSaveFilter, "");
    if (!chosen || chosen->empty()) return {};
    ctx.events.EnableBrowser(false);

    const std::string path = SaveTargetPath(*chosen);
    const fs::path target(path);
    std::error_code ec;
    if (fs::is_directory(target, ec)) {
        ReportNotWritten(ctx, path);
        Finish(ctx, false);
        return {};
    }
    bool append = false;
    if (fs::exists(target, ec)) {
        switch (ctx.prompts.AskYesNoCancel(kAppendQuestion, kProgramTitle, Icon::Exclamation)) {
            case Answer::Yes:
                append = true;
                break;
            case Answer::No:
                break;
            case Answer::Cancel:
            case Answer::Unanswered:
                Finish(ctx, false);
                return {};
        }
    }

    FileOutput out;
    const bool listed = WriteListing(ctx, out);
    const bool written = WriteTarget(target, out.bytes, append);
    if (!written) ReportNotWritten(ctx, path);
    Finish(ctx, listed);
    if (!written || out.bytes.empty()) return {};
    return {true, target, "Saved to " + path};
}

}  // namespace vm
