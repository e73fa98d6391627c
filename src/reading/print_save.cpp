#include "reading/print_save.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <string_view>

#include "formats/blue_wave.h"
#include "formats/codecs.h"
#include "model/keys.h"
#include "reading/text_lines.h"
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
// the bytes of a text file (every line whole, ended by CR LF).
class ListingOutput {
  public:
    virtual ~ListingOutput() = default;
    virtual bool Printing() const = 0;
    virtual void Line(std::string_view line) = 0;

    // A line of the message, reply or file list itself.
    void TextLine(std::string_view line) {
        if (!Printing() || line.size() <= kListingWidth) {
            Line(line);
            return;
        }
        for (std::size_t at = 0; at < line.size(); at += kListingWidth)
            Line(line.substr(at, kListingWidth));
    }
};

class PrinterOutput : public ListingOutput {
  public:
    explicit PrinterOutput(LinePrinter& printer) : printer_(printer) {}
    bool Printing() const override { return true; }
    void Line(std::string_view line) override { printer_.PrintLine(std::string(line)); }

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

// A line of the new-file list: lists come from doors on every system, so CR LF, a lone CR and
// a lone LF all end a line, as the new-files view takes them.
bool ReadListLine(std::istream& in, std::string& line) {
    line.clear();
    int c = in.get();
    if (c == std::char_traits<char>::eof()) return false;
    for (; c != std::char_traits<char>::eof(); c = in.get()) {
        if (c == '\n') break;
        if (c == '\r') {
            if (in.peek() == '\n') in.get();
            break;
        }
        line += static_cast<char>(c);
    }
    return true;
}

// Control lines carry the character 1 at their start, or right after one stray character.
bool IsControlLine(std::string_view line) {
    return (!line.empty() && line[0] == '\x01') || (line.size() > 1 && line[1] == '\x01');
}

// A message or reply line as it goes on paper or into the file; nothing for the lines left
// out. A line that opens with line feeds (a CR LF followed by a stray LF) is left out when
// nothing but a control line or nothing at all follows them; text after them is kept, since
// leaving the whole line out would drop a paragraph of the message.
std::optional<std::string_view> ListedTextLine(std::string_view line) {
    if (IsControlLine(line)) return std::nullopt;
    if (line.empty() || line[0] != '\n') return line;
    line.remove_prefix(std::min(line.find_first_not_of('\n'), line.size()));
    if (line.empty() || IsControlLine(line)) return std::nullopt;
    return line;
}

std::string TrimBlanks(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return std::string(s);
}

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

// The line count of the viewer: a 61-character line counts 62 bytes, any other its length
// plus the two bytes of its line end.
long long CountedLength(const std::string& line) {
    return line.size() == 61 ? 62 : static_cast<long long>(line.size()) + 2;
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
    if (!in || !ReadInfHeader(in)) return {};
    std::string title;
    while (auto record = ReadInfAreaRecord(in)) {
        title = record->title;
        if (AreaNumberValue(record->areaNumber) == area) break;
    }
    return FieldText(title);
}

void WriteBanner(ListingOutput& out) {
    for (const std::string& line : ListingBanner()) out.Line(line);
}

void WriteRule(ListingOutput& out) {
    out.Line(std::string(kListingWidth, '='));
}

void SetStep(AppContext& ctx, std::string text) {
    ctx.browser.secondo = std::move(text);
    ctx.events.ProcessPending();
}

// The message's lines as the viewer reads them: from the stored offset until the stored
// length is counted, or to the end of the file.
void WriteMessageText(AppContext& ctx, ListingOutput& out, const MessageKey& key) {
    const fs::path dat = ctx.folder.WorkFile(ctx.browser.CurrentBbsId() + ".dat");
    if (dat.empty()) return;
    std::ifstream in(dat, std::ios::binary);
    if (!in) return;
    // The stored offset counts from 1; 0 stands for the first byte as well.
    if (key.textOffset > 0) in.seekg(key.textOffset - 1);
    long long counted = 0;
    std::string line;
    while (in && counted < key.textLength) {
        ShowProgress(ctx, counted, key.textLength);
        if (!ReadTextLine(in, line)) break;
        counted += CountedLength(line);
        if (auto listed = ListedTextLine(line)) out.TextLine(*listed);
    }
}

// The lines of a whole text file; `list` is the new-file list (empty lines left out), otherwise
// a reply (the message rules).
void WriteFileText(AppContext& ctx, ListingOutput& out, const fs::path& file, bool list) {
    if (file.empty()) return;
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    if (ec) return;
    std::ifstream in(file, std::ios::binary);
    if (!in) return;
    const auto total = static_cast<long long>(size);
    long long counted = 0;
    std::string line;
    while (in) {
        ShowProgress(ctx, counted, total);
        if (!(list ? ReadListLine(in, line) : ReadTextLine(in, line))) break;
        counted += CountedLength(line);
        if (list) {
            if (!line.empty()) out.TextLine(line);
        } else if (auto listed = ListedTextLine(line)) {
            out.TextLine(*listed);
        }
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
            const Row* row = b.list.Selected();
            if (!row) return false;
            const bool personal = ListsManyAreas(node->kind);
            SetStep(ctx, std::string(verb) + " message...");
            const auto key = ParseMessageKey(row->key);
            const std::size_t first = personal ? 2 : 1;
            const std::string title =
                personal ? PersonalAreaTitle(ctx, key ? LeadingNumber(key->area) : 0)
                         : FieldText(node->text);
            // Listings may keep a header's whole fields: a NUL ends every value.
            std::string from = FieldText(row->Cell(first));
            if (personal && printing) from = TrimBlanks(from);
            WriteBanner(out);
            out.Line(Labelled(kPacketLabel, b.openPacketMarker));
            out.Line(Labelled(kAreaLabel, title));
            out.Line(Labelled(kFromLabel, from));
            out.Line(Labelled(kToLabel, FieldText(row->Cell(first + 1))));
            out.Line(Labelled(kSubjectLabel, FieldText(row->Cell(first + 2))));
            out.Line(Labelled(kDateLabel, key ? key->date : std::string()));
            WriteRule(out);
            if (key) WriteMessageText(ctx, out, *key);
            return true;
        }
        case NodeKind::Outbox: {
            const Row* row = b.list.Selected();
            if (!row) return false;
            SetStep(ctx, std::string(verb) + " message...");
            const auto key = ParseOutboxKey(row->key);
            // The writer stores the local time plus five hours.
            const std::string date = key ? ctx.clock.GeneralDateTime(key->date - 18000) : "";
            WriteBanner(out);
            out.Line(kPacketLabel);
            out.Line(Labelled(kAreaLabel, FieldText(row->Cell(1))));
            out.Line(Labelled(kFromLabel, LoginName(ctx)));
            out.Line(Labelled(kToLabel, FieldText(row->Cell(2))));
            out.Line(Labelled(kSubjectLabel, FieldText(row->Cell(3))));
            out.Line(Labelled(kDateLabel, date));
            WriteRule(out);
            // The name comes from the upload records: OutFile takes only a plain name in Out.
            if (key) WriteFileText(ctx, out, ctx.folder.OutFile(key->fileName), false);
            return true;
        }
        case NodeKind::NewFiles: {
            SetStep(ctx, std::string(verb) + " new file list...");
            WriteBanner(out);
            out.Line(Labelled(kPacketLabel, b.openPacketMarker));
            out.Line(Labelled(kOwnerLabel, LoginName(ctx)));
            out.Line(Labelled(kDateLabel, ctx.clock.GeneralDateTime(ctx.clock.NowLocalSeconds())));
            WriteRule(out);
            WriteFileText(ctx, out, ctx.folder.WorkFile("newfiles.bw"), true);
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
    b.secondo.clear();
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
    ctx.prompts.Message("The file " + path + " could not be written.", "Velmorinth",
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

void SaveListItem(AppContext& ctx) {
    const auto chosen = ctx.prompts.SaveFile(kSaveTitle, kSaveFilter, "");
    if (!chosen || chosen->empty()) return;
    ctx.events.EnableBrowser(false);

    const std::string path = SaveTargetPath(*chosen);
    const fs::path target(path);
    std::error_code ec;
    if (fs::is_directory(target, ec)) {
        ReportNotWritten(ctx, path);
        Finish(ctx, false);
        return;
    }
    bool append = false;
    if (fs::exists(target, ec)) {
        switch (ctx.prompts.AskYesNoCancel(kAppendQuestion, "Velmorinth", Icon::Exclamation)) {
            case Answer::Yes:
                append = true;
                break;
            case Answer::No:
                break;
            case Answer::Cancel:
                Finish(ctx, false);
                return;
        }
    }

    FileOutput out;
    const bool listed = WriteListing(ctx, out);
    if (!WriteTarget(target, out.bytes, append)) ReportNotWritten(ctx, path);
    Finish(ctx, listed);
}

}  // namespace vm
