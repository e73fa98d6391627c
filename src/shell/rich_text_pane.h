// The rich text panes `Info` and `messaggio`: a QTextEdit that takes the program's RTF documents
// and plain text as bytes in the code page the core names and gives them back the same way.
#pragma once

#include <QTextCharFormat>
#include <QTextEdit>
#include <QTimer>
#include <string>
#include <vector>

#include "model/ports.h"

namespace vm::shell {

class RichTextPane : public QTextEdit, public vm::TextPane {
    Q_OBJECT
  public:
    RichTextPane(const QString& objectName, const char* codePage, QWidget* parent = nullptr);

    void SetCodePage(const char* codePage) override;
    const char* CodePage() const override { return codePage_; }
    std::string UnwritableCharacters() const override;
    void SetRtf(const std::string& rtf) override;
    void SetPlainText(const std::string& text) override;
    void SetScreen(const std::vector<std::vector<vm::ScreenCell>>& rows) override;
    std::string PlainText() const override;
    std::string Rtf() const override;
    void SetReadOnly(bool readOnly) override;
    bool ReadOnly() const override;
    bool HasSelection() const override;
    void Undo() override;
    void Cut() override;
    void Copy() override;
    void CopyAll() override;
    void Paste() override;
    void ClearSelection() override;
    void SelectAll() override;
    void Select(std::size_t start, std::size_t length) override;
    void Clear() override;

    // Wraps the text at this width in pixels (the layout rule gives it).
    void SetWrapWidth(int pixels);

    // What a pane shows of one text at most; the rest is left out with a note saying so, while
    // the text handed back (PlainText, Rtf, Copy) stays whole. Laying out a document costs time
    // and memory by its length: a 10 MB message took 20 s and 250 MB laid out in full, and
    // 4,000 lines still held the window for a quarter of a second.
    static constexpr int kShownCharacters = 50'000;
    static constexpr int kShownLines = 1'000;
    // Whether the text shown is only the first part of what was loaded.
    bool ShowsPart() const { return !wholePlain_.empty() || !wholeRtf_.empty(); }
    // A text of many lines goes into the pane a few hundred lines at a time, the window
    // repainting in between: laying out a thousand lines at once held it for a tenth of a
    // second. Whatever reads or changes the document puts the rest in first.
    static constexpr int kLinesAtOnce = 250;
    // Whether lines of the text loaded last are still to come.
    bool StillLoading() const { return next_ < ops_.size(); }
    // Puts in at once what is still to come.
    void FinishLoading();

    // The address of the link at a point of the viewport; empty where there is none.
    QString LinkAt(const QPoint& point) const;

  signals:
    // The user changed the text; loads by the program do not count.
    void userEdited();

  protected:
    // A click on a link of a text that is read opens it; the pointer shows where links are.
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    // Marks every web address of a text being read as a link, and takes the marks off again.
    void MarkLinks();
    void UnmarkLinks();
    // A horizontal scroll bar only while a line is wider than the pane.
    void UpdateScrollBar();
    // Replaces the whole document without it counting as an edit or as a step to undo.
    template <typename Fill>
    void Load(Fill fill);
    // `partAllowed`: a text past the limits shows in part.
    void FillRtf(const std::string& rtf, bool partAllowed);
    void FillPlain(const std::string& text, bool partAllowed);
    // Loads the whole of the text last given, even past what is shown (before it is edited).
    void LoadWhole();
    void AppendPartNote(QTextCursor& cursor, long long linesLeft);
    // The text given by SetPlainText or SetRtf while only a part of it shows.
    QString WholePlain() const;
    QString TypedText() const;

    // One step of filling the document: text in a format, or a new paragraph.
    struct FillOp {
        QString text;
        QTextCharFormat format;
        bool paragraph = false;
        bool ownFormat = true;  // false: the text takes the format where it goes in
    };
    // Puts in the steps from next_ on, at the document's end, until `lines` paragraphs more
    // are in (all of them when negative); the part note and the links follow the last step.
    void RunFill(int lines);
    // Puts in the steps from next_ on at the cursor until `lines` paragraphs more are in (all
    // of them when negative).
    void InsertSteps(QTextCursor& cursor, int lines);
    // Takes the steps of a new text: the first lines go in now, the rest from the timer.
    void StartFill(std::vector<FillOp> ops, long long noteLines);
    void StopFill();

    const char* codePage_;
    bool loading_ = false;
    std::vector<FillOp> ops_;
    std::size_t next_ = 0;
    long long noteLines_ = -1;  // the lines the part note tells of; -1 for no note
    QTimer fillTimer_;
    std::string wholePlain_;   // set while a plain text shows in part
    std::string screenBytes_;  // the cells' bytes, row by row, while a BBS screen shows
    std::string wholeRtf_;     // set while an RTF document shows in part
};

}  // namespace vm::shell
