// The rich text panes `Info` and `messaggio`: a QTextEdit that takes the program's RTF documents
// and plain text as bytes in the code page the core names and gives them back the same way.
#pragma once

#include <QTextEdit>
#include <string>

#include "model/ports.h"

namespace vm::shell {

class RichTextPane : public QTextEdit, public vm::TextPane {
    Q_OBJECT
  public:
    RichTextPane(const QString& objectName, const char* codePage, QWidget* parent = nullptr);

    void SetCodePage(const char* codePage) override;
    std::string UnwritableCharacters() const override;
    void SetRtf(const std::string& rtf) override;
    void SetPlainText(const std::string& text) override;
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
    void Clear() override;

    // Wraps the text at this width in pixels (the layout rule gives it).
    void SetWrapWidth(int pixels);

  signals:
    // The user changed the text; loads by the program do not count.
    void userEdited();

  private:
    // Replaces the whole document without it counting as an edit or as a step to undo.
    template <typename Fill>
    void Load(Fill fill);

    const char* codePage_;
    bool loading_ = false;
};

}  // namespace vm::shell
