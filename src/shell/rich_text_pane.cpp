#include "shell/rich_text_pane.h"

#include <QApplication>
#include <QClipboard>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include "formats/code_page.h"
#include "shell/text_codec.h"
#include "reading/rtf_reader.h"

namespace vm::shell {

namespace {

// RTF text of code-page bytes: the three control characters escaped, everything past ASCII
// as \'hh, line breaks inside a paragraph as \line.
void AppendRtfText(std::string& out, const std::string& bytes) {
    static const char* hex = "0123456789abcdef";
    for (unsigned char c : bytes) {
        if (c == '\\' || c == '{' || c == '}') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\line ";
        } else if (c >= 0x80) {
            out += "\\'";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
}

}  // namespace

RichTextPane::RichTextPane(const QString& objectName, const char* codePage, QWidget* parent)
    : QTextEdit(parent), codePage_(codePage) {
    setObjectName(objectName);
    setAcceptRichText(false);  // pasted text comes in plain, as the message files hold it
    setReadOnly(true);
    connect(this, &QTextEdit::textChanged, this, [this] {
        if (!loading_) emit userEdited();
    });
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
    setTextCursor(QTextCursor(doc));
    loading_ = false;
}

void RichTextPane::SetCodePage(const char* codePage) {
    codePage_ = codePage;
}

std::string RichTextPane::UnwritableCharacters() const {
    std::string unwritable;
    vm::EncodeText(toPlainText().toStdString(), codePage_, &unwritable);
    return unwritable;
}

void RichTextPane::SetRtf(const std::string& rtf) {
    const vm::RtfDocument parsed = vm::ParseRtf(rtf);
    const QFont base = font();
    Load([&](QTextCursor& cursor) {
        bool first = true;
        for (const auto& paragraph : parsed.paragraphs) {
            if (!first) cursor.insertBlock();
            first = false;
            for (const auto& run : paragraph.runs) {
                QTextCharFormat format;
                QFont f = base;
                if (run.font >= 0 && static_cast<std::size_t>(run.font) < parsed.fonts.size() &&
                    !parsed.fonts[run.font].empty())
                    f.setFamilies({QString::fromStdString(parsed.fonts[run.font])});
                if (run.halfPoints > 0) f.setPointSizeF(run.halfPoints / 2.0);
                f.setBold(run.bold);
                f.setItalic(run.italic);
                format.setFont(f);
                cursor.insertText(Decode(run.text, codePage_), format);
            }
        }
    });
}

void RichTextPane::SetPlainText(const std::string& text) {
    QString decoded = Decode(text, codePage_);
    decoded.remove(QChar('\r'));
    Load([&](QTextCursor& cursor) { cursor.insertText(decoded); });
}

std::string RichTextPane::PlainText() const {
    return Encode(toPlainText(), codePage_);
}

std::string RichTextPane::Rtf() const {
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
    setReadOnly(readOnly);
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
    QApplication::clipboard()->setText(toPlainText());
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
    selectAll();
}

void RichTextPane::Clear() {
    Load([](QTextCursor&) {});
}

void RichTextPane::SetWrapWidth(int pixels) {
    setLineWrapMode(QTextEdit::FixedPixelWidth);
    setLineWrapColumnOrWidth(pixels > 1 ? pixels : 1);
}

}  // namespace vm::shell
