// A reader for the rich text the program itself writes into its panes: groups, bold, italic,
// paragraphs, font size and number, escapes and \'hh bytes; font and colour tables are taken
// apart, not shown. The shell maps the result onto its text widget.
#pragma once

#include <string>
#include <vector>

namespace vm {

struct RtfRun {
    std::string text;  // bytes in the code page
    bool bold = false;
    bool italic = false;
    int halfPoints = 0;  // 0: the pane's default size
    int font = 0;
};

struct RtfParagraph {
    std::vector<RtfRun> runs;
    std::string Text() const;
};

struct RtfDocument {
    std::vector<std::string> fonts;  // names from the font table, in table order
    // One paragraph per \par, and a last one for what follows the last \par (maybe empty).
    std::vector<RtfParagraph> paragraphs;
    // The paragraphs' texts joined by line feeds.
    std::string PlainText() const;
};

RtfDocument ParseRtf(const std::string& rtf);  // bytes in the code page; text stays bytes

}  // namespace vm
