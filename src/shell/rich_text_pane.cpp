#include "shell/rich_text_pane.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QUrl>
#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/code_page.h"
#include "formats/rtf_text.h"
#include "reading/rtf_reader.h"
#include "shell/text_codec.h"

namespace vm::shell {

namespace {

// RTF text of code-page bytes, line breaks inside a paragraph as \line.
void AppendRtfText(std::string& out, std::string_view bytes) {
    for (;;) {
        const auto end = bytes.find('\n');
        out += EscapeRtf(bytes.substr(0, end));
        if (end == std::string_view::npos) return;
        out += "\\line ";
        bytes.remove_prefix(end + 1);
    }
}

}  // namespace

RichTextPane::RichTextPane(const QString& objectName, const char* codePage, QWidget* parent)
    : QTextEdit(parent), codePage_(codePage) {
    setObjectName(objectName);
    setAcceptRichText(false);  // pasted text comes in plain, as the message files hold it
    setReadOnly(true);
    viewport()->setMouseTracking(true);  // the pointer shows where links are
    connect(this, &QTextEdit::textChanged, this, [this] {
        if (!loading_) emit userEdited();
    });
    fillTimer_.setSingleShot(true);
    connect(&fillTimer_, &QTimer::timeout, this, [this] { RunFill(kLinesAtOnce); });
}

template <typename Fill>
void RichTextPane::Load(Fill fill) {
    loading_ = true;
    QTextDocument* doc = document();
    doc->setUndoRedoEnabled(false);
    doc->clear();
    QTextCursor cursor(doc);
    fill(cursor);
    doc->setUndoRedoEnabled(true);
    UpdateScrollBar();
    if (isReadOnly() && !StillLoading()) MarkLinks();
    setTextCursor(QTextCursor(doc));
    loading_ = false;
}

void RichTextPane::StopFill() {
    fillTimer_.stop();
    ops_.clear();
    next_ = 0;
    noteLines_ = -1;
}

void RichTextPane::StartFill(std::vector<FillOp> ops, long long noteLines) {
    StopFill();
    ops_ = std::move(ops);
    noteLines_ = noteLines;
    // A text being edited goes in whole: the user types into it at once.
    const int lines = isReadOnly() ? kLinesAtOnce : -1;
    Load([&](QTextCursor& cursor) {
        if (lines < 0) InsertSteps(cursor, lines);
    });
    RunFill(lines);
}

void RichTextPane::InsertSteps(QTextCursor& cursor, int lines) {
    int paragraphs = 0;
    while (next_ < ops_.size() && (lines < 0 || paragraphs < lines)) {
        const FillOp& op = ops_[next_++];
        if (op.paragraph) {
            cursor.insertBlock();
            ++paragraphs;
            continue;
        }
        if (op.ownFormat)
            cursor.insertText(op.text, op.format);
        else
            cursor.insertText(op.text);
        paragraphs += static_cast<int>(op.text.count(QChar::ParagraphSeparator) +
                                       op.text.count(QLatin1Char('\n')));
    }
}

void RichTextPane::RunFill(int lines) {
    const bool wasLoading = loading_;
    loading_ = true;
    QTextDocument* doc = document();
    doc->setUndoRedoEnabled(false);
    QTextCursor cursor(doc);
    cursor.movePosition(QTextCursor::End);
    InsertSteps(cursor, lines);
    const bool done = next_ >= ops_.size();
    if (done && noteLines_ >= 0) AppendPartNote(cursor, noteLines_);
    doc->setUndoRedoEnabled(true);
    UpdateScrollBar();
    if (done) {
        const bool hadSteps = !ops_.empty();
        StopFill();
        if (hadSteps && isReadOnly()) MarkLinks();
    } else {
        fillTimer_.start(0);
    }
    loading_ = wasLoading;
}

void RichTextPane::FinishLoading() {
    if (StillLoading()) RunFill(-1);
}

void RichTextPane::UpdateScrollBar() {
    // The text may wrap wider than the pane: a scroll bar only where a line is wider, never one
    // that scrolls into nothing. A pane shows a bounded part of a text, so measuring is cheap.
    // A text being edited may grow wider at any keystroke, and may be long: it keeps its bar.
    QTextDocument* doc = document();
    const bool wide = !doc->isEmpty() && (!isReadOnly() || doc->idealWidth() > viewport()->width());
    setHorizontalScrollBarPolicy(wide ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void RichTextPane::resizeEvent(QResizeEvent* event) {
    QTextEdit::resizeEvent(event);
    UpdateScrollBar();
}

void RichTextPane::MarkLinks() {
    // A web or BBS address up to the next blank, less the punctuation that ends a sentence.
    static const QRegularExpression address(
        QStringLiteral("\\b(?:(?:https?|ftp|telnet|gopher)://|www\\.)[^\\s<>\"]+"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tail(QStringLiteral("[.,;:!?)\\]'\"]+$"));
    QTextDocument* doc = document();
    QTextCursor found(doc);
    for (;;) {
        found = doc->find(address, found);
        if (found.isNull()) break;
        QString url = found.selectedText();
        const auto end = tail.match(url);
        if (end.hasMatch()) {
            url.chop(end.capturedLength());
            found.setPosition(found.selectionStart());
            found.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor, url.size());
        }
        if (url.isEmpty()) continue;
        QTextCharFormat link;
        link.setAnchor(true);
        link.setAnchorHref(url);
        link.setForeground(palette().link());
        link.setFontUnderline(true);
        found.mergeCharFormat(link);
        found.setPosition(found.selectionEnd());
    }
}

void RichTextPane::UnmarkLinks() {
    QTextDocument* doc = document();
    const bool wasLoading = loading_;
    loading_ = true;
    doc->setUndoRedoEnabled(false);
    // The links first, then their formats: changing a format while walking would move the walk.
    std::vector<std::pair<int, QTextCharFormat>> links;  // start, format; the length in it
    std::vector<int> lengths;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (const QTextFragment fragment = it.fragment();
                fragment.isValid() && fragment.charFormat().isAnchor()) {
                links.emplace_back(fragment.position(), fragment.charFormat());
                lengths.push_back(fragment.length());
            }
    for (std::size_t i = 0; i < links.size(); ++i) {
        QTextCharFormat plain = links[i].second;
        plain.setAnchor(false);
        plain.setAnchorHref(QString());
        plain.clearForeground();
        plain.setFontUnderline(false);
        QTextCursor cursor(doc);
        cursor.setPosition(links[i].first);
        cursor.setPosition(links[i].first + lengths[i], QTextCursor::KeepAnchor);
        cursor.setCharFormat(plain);
    }
    doc->setUndoRedoEnabled(true);
    loading_ = wasLoading;
}

QString RichTextPane::LinkAt(const QPoint& point) const {
    return anchorAt(point);
}

void RichTextPane::mouseReleaseEvent(QMouseEvent* event) {
    const QString link =
        isReadOnly() && event->button() == Qt::LeftButton && !textCursor().hasSelection()
            ? LinkAt(event->position().toPoint())
            : QString();
    QTextEdit::mouseReleaseEvent(event);
    if (!link.isEmpty()) QDesktopServices::openUrl(QUrl::fromUserInput(link));
}

void RichTextPane::mouseMoveEvent(QMouseEvent* event) {
    QTextEdit::mouseMoveEvent(event);
    const bool onLink = isReadOnly() && !LinkAt(event->position().toPoint()).isEmpty();
    viewport()->setCursor(onLink ? Qt::PointingHandCursor : Qt::IBeamCursor);
}

void RichTextPane::SetCodePage(const char* codePage) {
    codePage_ = codePage;
}

std::string RichTextPane::UnwritableCharacters() const {
    const_cast<RichTextPane*>(this)->FinishLoading();
    std::string unwritable;
    vm::EncodeText((ShowsPart() ? WholePlain() : TypedText()).toStdString(), codePage_,
                   &unwritable);
    return unwritable;
}

namespace {

// Where the shown part of a plain text ends: after the line that reaches the line limit or, in
// a longer line, at the character limit (not inside a UTF-8 sequence).
std::size_t ShownEnd(const std::string& text) {
    const std::size_t maxBytes = RichTextPane::kShownCharacters;
    std::size_t lines = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t lineEnd = text.find('\n', pos);
        if (lineEnd == std::string::npos || lineEnd >= maxBytes) break;
        pos = lineEnd + 1;
        if (++lines >= static_cast<std::size_t>(RichTextPane::kShownLines)) return pos;
    }
    if (text.size() <= maxBytes) return text.size();
    if (pos > 0) return pos;
    std::size_t cut = maxBytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return cut;
}

// How far a document must be parsed for its shown part, and how many paragraph marks the whole
// document holds. The part ends after the mark that ends the paragraph past the line limit,
// or at a control word past enough bytes for the character limit (an escaped character takes
// at most eight), whichever comes first. Parsing the whole of a 10 MB document to show its
// first part kept the window from repainting for a tenth of a second.
struct RtfPart {
    std::size_t end;
    long long marks = 0;
};

RtfPart ShownRtfPart(const std::string& rtf) {
    const std::size_t maxBytes = 8 * std::size_t(RichTextPane::kShownCharacters);
    RtfPart part{rtf.size()};
    bool ended = false;
    std::size_t i = 0;
    while ((i = rtf.find('\\', i)) != std::string::npos) {
        if (!ended && i >= maxBytes) {
            part.end = i;
            ended = true;
        }
        std::size_t j = i + 1;
        while (j < rtf.size() &&
               ((rtf[j] >= 'a' && rtf[j] <= 'z') || (rtf[j] >= 'A' && rtf[j] <= 'Z')))
            ++j;
        if (j == i + 1) {  // a control symbol ("\\", "\{", "\'"): the next byte is its own
            i += 2;
            continue;
        }
        if (j - i == 4 && rtf.compare(i + 1, 3, "par") == 0 &&
            ++part.marks == RichTextPane::kShownLines + 1 && !ended) {
            part.end = j;
            ended = true;
        }
        i = j;
    }
    if (!ended && rtf.size() > maxBytes) part.end = maxBytes;
    return part;
}

}  // namespace

void RichTextPane::AppendPartNote(QTextCursor& cursor, long long linesLeft) {
    QTextCharFormat format;
    QFont f = font();
    f.setItalic(true);
    format.setFont(f);
    cursor.insertBlock();
    cursor.insertBlock();
    cursor.insertText(
        QStringLiteral("[The message goes on for %1 more lines, too long to show here. "
                       "Save or print it to have the whole text.]")
            .arg(linesLeft),
        format);
}

void RichTextPane::SetRtf(const std::string& rtf) {
    FillRtf(rtf, true);
}

void RichTextPane::SetPlainText(const std::string& text) {
    FillPlain(text, true);
}

void RichTextPane::FillRtf(const std::string& rtf, bool partAllowed) {
    wholePlain_.clear();
    screenBytes_.clear();
    wholeRtf_.clear();
    const RtfPart part = partAllowed ? ShownRtfPart(rtf) : RtfPart{rtf.size()};
    const bool partOnly = part.end < rtf.size();
    const vm::RtfDocument parsed = vm::ParseRtf(partOnly ? rtf.substr(0, part.end) : rtf);
    const QFont base = font();
    auto formatOf = [&](const vm::RtfRun& run) {
        QTextCharFormat format;
        QFont f = base;
        if (run.font >= 0 && static_cast<std::size_t>(run.font) < parsed.fonts.size() &&
            !parsed.fonts[run.font].empty())
            f.setFamilies({QString::fromStdString(parsed.fonts[run.font])});
        if (run.halfPoints > 0) f.setPointSizeF(run.halfPoints / 2.0);
        f.setBold(run.bold);
        f.setItalic(run.italic);
        format.setFont(f);
        return format;
    };
    // The text goes in as few insertions as it has changes of format (one block at a time
    // costs a layout step each), and in pieces of at most kLinesAtOnce lines.
    std::vector<FillOp> ops;
    QString pending;
    QTextCharFormat pendingFormat;
    bool havePending = false;
    int pendingLines = 0;
    const auto flush = [&] {
        if (havePending) ops.push_back({std::move(pending), pendingFormat, false});
        pending.clear();
        havePending = false;
        pendingLines = 0;
    };
    long long shown = 0;
    bool cut = false;
    std::size_t p = 0;
    for (; p < parsed.paragraphs.size(); ++p) {
        if (partAllowed && (shown >= kShownCharacters || p >= std::size_t(kShownLines))) break;
        if (p > 0) {
            if (pendingLines >= kLinesAtOnce) flush();
            if (havePending) {
                pending += QChar::ParagraphSeparator;
                ++pendingLines;
            } else {
                ops.push_back({{}, {}, true});
            }
        }
        for (const auto& run : parsed.paragraphs[p].runs) {
            const QTextCharFormat format = formatOf(run);
            if (havePending && format != pendingFormat) flush();
            if (!havePending) {
                pendingFormat = format;
                havePending = true;
            }
            const long long room = kShownCharacters - shown;
            if (partAllowed && static_cast<long long>(run.text.size()) > room) {
                // A line longer than a pane can hold: its first part shows.
                pending += Decode(run.text.substr(0, std::size_t(std::max(0LL, room))), codePage_);
                cut = true;
                break;
            }
            pending += Decode(run.text, codePage_);
            shown += static_cast<long long>(run.text.size());
        }
        if (cut) break;
    }
    flush();
    long long noteLines = -1;
    if (p < parsed.paragraphs.size()) {
        wholeRtf_ = rtf;
        // A document has a paragraph more than it has marks: the last one ends it.
        const long long paragraphs =
            partOnly ? part.marks + 1 : static_cast<long long>(parsed.paragraphs.size());
        noteLines = paragraphs - static_cast<long long>(p);
    }
    StartFill(std::move(ops), noteLines);
}

namespace {

QColor ScreenColour(std::uint32_t colour) {
    return QColor(QRgb(vm::ScreenRgb(colour)));
}

QFont ScreenFont(const QFont& pane) {
    // Block and box characters of CP437 join where the font draws them to its full height.
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    if (!QFontInfo(font).fixedPitch()) font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(pane.pointSizeF() > 0 ? pane.pointSizeF() : 10);
    font.setStyleHint(QFont::Monospace);
    return font;
}

// The characters of screen cells: the page's own, and in CP437 the glyphs a DOS screen shows
// for the control bytes (smileys, arrows, the house), which art draws with.
QString ScreenText(const std::string& bytes, const char* codePage) {
    static const char16_t kGlyphs[32] = {
        u' ',      u'\u263A', u'\u263B', u'\u2665', u'\u2666', u'\u2663', u'\u2660', u'\u2022',
        u'\u25D8', u'\u25CB', u'\u25D9', u'\u2642', u'\u2640', u'\u266A', u'\u266B', u'\u263C',
        u'\u25BA', u'\u25C4', u'\u2195', u'\u203C', u'\u00B6', u'\u00A7', u'\u25AC', u'\u21A8',
        u'\u2191', u'\u2193', u'\u2192', u'\u2190', u'\u221F', u'\u2194', u'\u25B2', u'\u25BC'};
    QString text = Decode(bytes, codePage);
    if (std::string_view(codePage) != "CP437" ||
        text.size() != static_cast<qsizetype>(bytes.size()))
        return text;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 32)
            text[i] = QChar(kGlyphs[c]);
        else if (c == 0x7F)
            text[i] = QChar(u'\u2302');
    }
    return text;
}

}  // namespace

void RichTextPane::SetScreen(const std::vector<std::vector<vm::ScreenCell>>& rows) {
    StopFill();
    wholePlain_.clear();
    screenBytes_.clear();
    wholeRtf_.clear();
    for (std::size_t r = 0; r < rows.size() && r < std::size_t(kShownLines); ++r) {
        if (r > 0) screenBytes_ += '\n';
        for (const vm::ScreenCell& cell : rows[r]) screenBytes_ += static_cast<char>(cell.ch);
    }
    const QFont font = ScreenFont(this->font());
    QTextBlockFormat block;
    block.setBackground(Qt::black);
    block.setLineHeight(QFontMetricsF(font).height(), QTextBlockFormat::FixedHeight);
    block.setTopMargin(0);
    block.setBottomMargin(0);
    Load([&](QTextCursor& cursor) {
        // One edit: the document is laid out once, not at every change of colour.
        cursor.beginEditBlock();
        cursor.setBlockFormat(block);
        for (std::size_t r = 0; r < rows.size() && r < std::size_t(kShownLines); ++r) {
            if (r > 0) cursor.insertBlock(block);
            const auto& row = rows[r];
            std::size_t i = 0;
            while (i < row.size()) {
                // A run of cells of one look goes in as one piece of text.
                std::size_t j = i + 1;
                while (j < row.size() && row[j].fg == row[i].fg && row[j].bg == row[i].bg &&
                       row[j].bold == row[i].bold && row[j].reverse == row[i].reverse)
                    ++j;
                const vm::ScreenCell& look = row[i];
                const std::uint32_t fg = vm::ForegroundOf(look), bg = vm::BackgroundOf(look);
                QTextCharFormat format;
                format.setFont(font);
                format.setForeground(ScreenColour(fg));
                if (bg != vm::kDefaultBackground) format.setBackground(ScreenColour(bg));
                std::string bytes;
                for (std::size_t k = i; k < j; ++k) bytes += static_cast<char>(row[k].ch);
                cursor.insertText(ScreenText(bytes, codePage_), format);
                i = j;
            }
        }
        cursor.endEditBlock();
    });
}

void RichTextPane::FillPlain(const std::string& text, bool partAllowed) {
    wholePlain_.clear();
    screenBytes_.clear();
    wholeRtf_.clear();
    const std::size_t end = partAllowed ? ShownEnd(text) : text.size();
    QString decoded = Decode(end < text.size() ? text.substr(0, end) : text, codePage_);
    decoded.remove(QChar('\r'));
    // In pieces of kLinesAtOnce lines, each ending after a line's end.
    std::vector<FillOp> ops;
    for (qsizetype from = 0; from < decoded.size();) {
        qsizetype to = from;
        for (int lines = 0; lines < kLinesAtOnce && to < decoded.size(); ++lines) {
            const qsizetype lineEnd = decoded.indexOf(QLatin1Char('\n'), to);
            to = lineEnd < 0 ? decoded.size() : lineEnd + 1;
        }
        ops.push_back({decoded.mid(from, to - from), QTextCharFormat(), false, false});
        from = to;
    }
    long long noteLines = -1;
    if (end < text.size()) {
        wholePlain_ = text;
        const auto rest = std::string_view(text).substr(end);
        noteLines = std::count(rest.begin(), rest.end(), '\n') + (rest.back() == '\n' ? 0 : 1);
    }
    StartFill(std::move(ops), noteLines);
}

void RichTextPane::LoadWhole() {
    if (!wholeRtf_.empty())
        FillRtf(std::string(wholeRtf_), false);
    else if (!wholePlain_.empty())
        FillPlain(std::string(wholePlain_), false);
    FinishLoading();  // the whole text is wanted now, to be edited or written out
}

QString RichTextPane::WholePlain() const {
    if (!wholeRtf_.empty()) return Decode(vm::ParseRtf(wholeRtf_).PlainText(), codePage_);
    QString decoded = Decode(wholePlain_, codePage_);
    decoded.remove(QChar('\r'));
    return decoded;
}

QString RichTextPane::TypedText() const {
    // As toPlainText, but a no-break space stays one: it is a letter of the code page (0xFF
    // in CP437), and a blank in its place would change the message on every save.
    QString text = document()->toRawText();
    for (QChar& c : text)
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator || c.unicode() == 0xfdd0 ||
            c.unicode() == 0xfdd1)
            c = QLatin1Char('\n');
    return text;
}

std::string RichTextPane::PlainText() const {
    const_cast<RichTextPane*>(this)->FinishLoading();
    // A BBS screen is its cells' bytes: glyphs drawn for control bytes have no place in a page.
    if (!screenBytes_.empty() && isReadOnly()) return screenBytes_;
    return Encode(ShowsPart() ? WholePlain() : TypedText(), codePage_);
}

std::string RichTextPane::Rtf() const {
    const_cast<RichTextPane*>(this)->FinishLoading();
    if (!wholeRtf_.empty()) return wholeRtf_;
    // The RTF of a plain text is written from the document: it must hold all of it.
    if (ShowsPart()) const_cast<RichTextPane*>(this)->LoadWhole();
    std::vector<QString> fonts;
    auto fontIndex = [&fonts](const QString& family) {
        for (std::size_t i = 0; i < fonts.size(); ++i)
            if (fonts[i] == family) return static_cast<int>(i);
        fonts.push_back(family);
        return static_cast<int>(fonts.size() - 1);
    };
    std::string body;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        if (block != document()->begin()) body += "\\par\n";
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QFont f = fragment.charFormat().font();
            const int halfPoints = static_cast<int>(f.pointSizeF() * 2 + 0.5);
            body += "\\plain\\f" + std::to_string(fontIndex(f.family()));
            if (halfPoints > 0) body += "\\fs" + std::to_string(halfPoints);
            if (f.bold()) body += "\\b";
            if (f.italic()) body += "\\i";
            body += ' ';
            QString text = fragment.text();
            text.replace(QChar::LineSeparator, QChar('\n'));
            AppendRtfText(body, Encode(text, codePage_));
        }
    }
    std::string out = "{\\rtf1\\ansi\\deff0{\\fonttbl";
    if (fonts.empty()) fonts.push_back(font().family());
    for (std::size_t i = 0; i < fonts.size(); ++i) {
        out += "{\\f" + std::to_string(i) + ' ';
        AppendRtfText(out, Encode(fonts[i], codePage_));
        out += ";}";
    }
    // One \par between paragraphs: the reader makes the text after the last one a paragraph.
    out += "}\n" + body + "}";
    return out;
}

void RichTextPane::SetReadOnly(bool readOnly) {
    FinishLoading();
    // What is edited and saved must be the whole text, however long it takes to lay out.
    if (!readOnly) {
        LoadWhole();
        UnmarkLinks();  // an edited text has no links: typing next to one would extend it
    }
    setReadOnly(readOnly);
    UpdateScrollBar();
}

bool RichTextPane::ReadOnly() const {
    return isReadOnly();
}

bool RichTextPane::HasSelection() const {
    return textCursor().hasSelection();
}

// QTextEdit leaves undo working on a read-only document; the panes change nothing then.
void RichTextPane::Undo() {
    if (!isReadOnly()) undo();
}

void RichTextPane::Cut() {
    if (!isReadOnly()) cut();
}

void RichTextPane::Copy() {
    const QTextCursor cursor = textCursor();
    if (cursor.hasSelection()) QApplication::clipboard()->setText(cursor.selection().toPlainText());
}

void RichTextPane::CopyAll() {
    FinishLoading();
    QApplication::clipboard()->setText(ShowsPart() ? WholePlain() : toPlainText());
}

void RichTextPane::Paste() {
    if (!isReadOnly()) paste();
}

void RichTextPane::ClearSelection() {
    if (isReadOnly()) return;
    QTextCursor cursor = textCursor();
    cursor.removeSelectedText();
    setTextCursor(cursor);
}

void RichTextPane::SelectAll() {
    FinishLoading();
    selectAll();
}

void RichTextPane::Select(std::size_t start, std::size_t length) {
    FinishLoading();
    // Characters to the document's positions, which count UTF-16 units.
    const QString plain = document()->toPlainText();
    const auto position = [&plain](std::size_t characters) {
        qsizetype at = 0;
        for (; characters > 0 && at < plain.size(); --characters)
            at += plain.at(at).isHighSurrogate() && at + 1 < plain.size() ? 2 : 1;
        return static_cast<int>(at);
    };
    QTextCursor cursor(document());
    cursor.setPosition(position(start));
    cursor.setPosition(position(start + length), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    ensureCursorVisible();
}

void RichTextPane::Clear() {
    StopFill();
    wholePlain_.clear();
    screenBytes_.clear();
    wholeRtf_.clear();
    Load([](QTextCursor&) {});
}

void RichTextPane::SetWrapWidth(int pixels) {
    setLineWrapMode(QTextEdit::FixedPixelWidth);
    setLineWrapColumnOrWidth(pixels > 1 ? pixels : 1);
}

}  // namespace vm::shell
