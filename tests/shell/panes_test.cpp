#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QTextBlock>
#include <QTextCursor>
#include <chrono>

#include "formats/bbs_screen.h"
#include "model/browser.h"
#include "model/popup_rules.h"
#include "reading/message_text.h"
#include "reading/outbox_editing.h"
#include "reading/rtf_document.h"
#include "shell/key_state.h"
#include "shell/list_model.h"
#include "shell/menus.h"
#include "shell/qt_ports.h"
#include "shell/rich_text_pane.h"

namespace vm::shell {
namespace {

// The \plain after "bold" and the one after the accented word reset the character style, so bold
// and italic each cover one stretch. The \par that closes the second line opens a further, empty
// paragraph, which is why the plain text expected below ends in a line feed.
const char* const kDocument =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fmodern Courier New;}}"
    "\\plain\\f0\\fs18 Hello \\b bold\\plain\\f0\\fs18\\par"
    "\\i quoted caf\\'e9\\plain\\par}";

// Gives the style of the character at a zero-based offset in a paragraph. QTextCursor reports the
// format of the character before it, hence the extra step: offset 7 in "Hello bold" puts the
// cursor at 8, just after the "o" of "bold".
QTextCharFormat FormatAt(const RichTextPane& pane, int block, int offset) {
    QTextCursor cursor(pane.document()->findBlockByNumber(block));
    cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, offset + 1);
    return cursor.charFormat();
}

// Font sizes in RTF are half-points, so \fs18 must come out as 9.0 points. The byte e9 is read in
// the pane's code page and becomes é.
TEST(RichTextPane, ShowsTheProgramsRtfWithItsStyles) {
    RichTextPane pane("messaggio", "WINDOWS-1252");
    pane.SetRtf(kDocument);
    EXPECT_EQ(pane.toPlainText(), QString::fromUtf8("Hello bold\nquoted caf\xc3\xa9\n"));
    EXPECT_FALSE(FormatAt(pane, 0, 0).font().bold());
    EXPECT_TRUE(FormatAt(pane, 0, 7).font().bold());
    EXPECT_DOUBLE_EQ(FormatAt(pane, 0, 0).font().pointSizeF(), 9.0);
    EXPECT_TRUE(FormatAt(pane, 1, 2).font().italic());
    // Back in the code page, lines ended by line feeds.
    EXPECT_EQ(pane.PlainText(), "Hello bold\nquoted caf\xe9\n");
}

// A web address of a text being read is one link, without the full stop after it; an edited
// text has none, and the text given back is the same either way.
// A BBS screen in the pane: each cell in its colours on black, CP437 blocks and the glyphs of
// the control bytes as a DOS screen shows them, and the characters as the pane's text.
TEST(RichTextPane, DrawsABbsScreenInItsColours) {
    RichTextPane pane(QStringLiteral("messaggio"), "CP437");
    vm::BbsScreen screen;
    screen.Feed(
        "\x1b[1;31m\xdb"
        "A\x1b[0;44m B\x10\r\nnext");
    pane.SetScreen(screen.Rows());
    EXPECT_EQ(pane.toPlainText(), QString::fromUtf8("\u2588A B\u25BA\nnext"));
    QTextCursor cursor(pane.document());
    cursor.setPosition(1);
    EXPECT_EQ(cursor.charFormat().foreground().color(), QColor(0xFF, 0x55, 0x55));
    cursor.setPosition(3);
    EXPECT_EQ(cursor.charFormat().background().color(), QColor(0x00, 0x00, 0xAA));
    EXPECT_EQ(pane.document()->firstBlock().blockFormat().background().color(), QColor(Qt::black));
    EXPECT_EQ(pane.PlainText(),
              "\xdb"
              "A B\x10\nnext");
}

TEST(RichTextPane, AddressesAreLinksWhileTheTextIsRead) {
    RichTextPane pane("messaggio", "CP437");
    pane.SetPlainText("See https://example.org/a?b=1. Or www.bbs.example:23, or none.\n");
    const QTextCharFormat link = FormatAt(pane, 0, 6);
    EXPECT_TRUE(link.isAnchor());
    EXPECT_EQ(link.anchorHref(), "https://example.org/a?b=1");
    EXPECT_FALSE(FormatAt(pane, 0, 29).isAnchor());  // the full stop
    EXPECT_EQ(FormatAt(pane, 0, 35).anchorHref(), "www.bbs.example:23");
    EXPECT_FALSE(FormatAt(pane, 0, 0).isAnchor());
    EXPECT_EQ(pane.PlainText(), "See https://example.org/a?b=1. Or www.bbs.example:23, or none.\n");

    pane.SetReadOnly(false);
    EXPECT_FALSE(FormatAt(pane, 0, 6).isAnchor());
    EXPECT_EQ(pane.PlainText(), "See https://example.org/a?b=1. Or www.bbs.example:23, or none.\n");
}

// A text of many lines goes in while the window runs: its links are marked once it is all in,
// and a text shown before it is all in takes its place whole, nothing of the first left.
TEST(RichTextPane, ATextGoingInPieceByPieceIsMarkedAndReplacedWhole) {
    std::string lines;
    for (int i = 0; i < 800; ++i)
        lines += i == 700 ? "Get it at https://example.org/file.zip now\n" : "A line of text\n";
    RichTextPane pane("messaggio", "CP437");
    pane.SetPlainText(lines);
    EXPECT_TRUE(pane.StillLoading());
    for (int i = 0; pane.StillLoading() && i < 100; ++i) QCoreApplication::processEvents();
    ASSERT_FALSE(pane.StillLoading());
    EXPECT_EQ(pane.document()->blockCount(), 801);
    EXPECT_EQ(FormatAt(pane, 700, 12).anchorHref(), "https://example.org/file.zip");
    EXPECT_FALSE(FormatAt(pane, 0, 3).isAnchor());

    pane.SetPlainText(lines);
    EXPECT_TRUE(pane.StillLoading());
    pane.SetPlainText("Short.\n");
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(pane.toPlainText(), "Short.\n");
    EXPECT_EQ(pane.PlainText(), "Short.\n");
}

// A text read has a horizontal scroll bar only while a line is wider than the pane.
TEST(RichTextPane, AScrollBarOnlyForALineWiderThanThePane) {
    RichTextPane pane("messaggio", "CP437");
    pane.resize(400, 300);
    pane.SetWrapWidth(4000);
    pane.SetPlainText("Short lines\nonly\n");
    EXPECT_EQ(pane.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    pane.SetPlainText(std::string(300, 'w') + "\n");
    EXPECT_EQ(pane.horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    pane.SetPlainText("");
    EXPECT_EQ(pane.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

// A round trip through the pane's own RTF writer. The text alone would not show a lost style, so
// one bold and one italic character are checked as well.
TEST(RichTextPane, RtfItGivesBackReadsTheSame) {
    RichTextPane pane("messaggio", "WINDOWS-1252");
    pane.SetRtf(kDocument);
    RichTextPane again("copy", "WINDOWS-1252");
    again.SetRtf(pane.Rtf());
    EXPECT_EQ(again.toPlainText(), pane.toPlainText());
    EXPECT_TRUE(FormatAt(again, 0, 7).font().bold());
    EXPECT_TRUE(FormatAt(again, 1, 2).font().italic());
}

TEST(RichTextPane, LoadsAreNoEditsAndReadOnlyChangesNothing) {
    RichTextPane pane("messaggio", "WINDOWS-1252");
    int edits = 0;
    // The counter tells user edits from loads: it must stay at zero through the load and the
    // refused commands, and rise only once the pane accepts a paste.
    QObject::connect(&pane, &RichTextPane::userEdited, [&] { ++edits; });
    // A CR LF pair counts as one line break and comes back from PlainText as a single line feed.
    pane.SetPlainText("line one\r\nline two");
    EXPECT_EQ(edits, 0);
    EXPECT_EQ(pane.PlainText(), "line one\nline two");

    // The clipboard and the selection are both filled first, so that Cut, Paste and ClearSelection
    // have something to act on; otherwise they would change nothing even in a writable pane.
    QApplication::clipboard()->setText("pasted");
    pane.SelectAll();
    ASSERT_TRUE(pane.HasSelection());
    // A new pane starts read-only, so these four commands must leave the text alone without any
    // call to SetReadOnly(true).
    for (auto edit : {&RichTextPane::Cut, &RichTextPane::Paste, &RichTextPane::ClearSelection,
                      &RichTextPane::Undo})
        (pane.*edit)();
    EXPECT_EQ(pane.PlainText(), "line one\nline two");
    EXPECT_EQ(edits, 0);

    pane.SetReadOnly(false);
    pane.SelectAll();
    pane.Paste();
    EXPECT_EQ(pane.PlainText(), "pasted");
    // The number of signals for one paste is left open; what counts is that a real edit is
    // reported.
    EXPECT_GT(edits, 0);
    pane.Undo();
    EXPECT_EQ(pane.PlainText(), "line one\nline two");  // back to the load, not before it
    pane.Undo();
    EXPECT_EQ(pane.PlainText(), "line one\nline two");
}

// 0xFF is a letter of CP437 (a no-break space); an untouched text gives it back.
TEST(RichTextPane, ANoBreakSpaceComesBackAsItWas) {
    RichTextPane pane("messaggio", "CP437");
    pane.SetPlainText("byte \xFF here\r\nnext");
    EXPECT_EQ(pane.PlainText(), "byte \xFF here\nnext");
    pane.SetRtf("{\\rtf1 byte \\'ff here\\par next}");
    EXPECT_EQ(pane.PlainText(), "byte \xFF here\nnext");
}

// A waiting message as other readers leave it, shown in the real pane in both views: saved
// untouched, it keeps every byte.
TEST(RichTextPane, AnUntouchedWaitingMessageSavesAsItWas) {
    const std::string file = std::string("\x01") +
                             "CHRS: IBMPC 2\r\nHello   \r\nlone LF\nlone CR\r" + " JR> " +
                             std::string(100, 'q') + "\r\nbyte \xFF here\r\n" +
                             "... my tagline\r\n\x01Via 1:2/3\r\nlast";
    for (const bool extended : {true, false}) {
        RichTextPane pane("messaggio", "CP437");
        std::string body;
        for (const std::string& line : vm::SplitLines(file)) {
            if (!extended)
                body += line + "\n";
            else if (!vm::IsControlLine(line))
                vm::AppendReplyLine(body, line);
        }
        if (extended)
            pane.SetRtf(vm::ReplyDocument("Courier New", 20, body));
        else
            pane.SetPlainText(body);
        EXPECT_EQ(vm::EditedMessageFile(file, pane.PlainText(), extended, false), file)
            << (extended ? "extended" : "text");
    }
}

// Nothing is selected beforehand, so the copy must not depend on a selection.
TEST(RichTextPane, CopyAllTakesTheWholeText) {
    RichTextPane pane("messaggio", "WINDOWS-1252");
    pane.SetPlainText("all of it");
    pane.CopyAll();
    EXPECT_EQ(QApplication::clipboard()->text(), "all of it");
}

// A selection counts characters: a letter beyond the 16-bit range is one, as the core counts.
TEST(RichTextPane, SelectionCountsCharacters) {
    // Counted in characters, the emoji is 0, the line feed 3 and the "w" 8. Qt counts UTF-16
    // units, where the emoji takes two, so the pane has to turn 8 into cursor position 9; without
    // that the selection would start one place early, at the space.
    RichTextPane pane("messaggio", "UTF-8");
    pane.SetPlainText("\xf0\x9f\x98\x80 x\n\xc3\xa9t\xc3\xa9 word");  // 😀 x / été word
    pane.Select(8, 4);
    EXPECT_EQ(pane.textCursor().selectedText(), "word");
}

// A message past what a pane can lay out shows its first part and a note; what the pane gives
// back (copying, editing, saving the edit) is the whole text, and editing loads all of it.
TEST(RichTextPane, LongTextsShowInPartAndComeBackWhole) {
    std::string manyLines;
    for (int i = 0; i < 145000; ++i) manyLines += "line " + std::to_string(i) + "\n";
    const std::string oneLine(10'000'000, 'w');
    const std::string shortText = "a short message\nof two lines\n";
    auto rtfOf = [](const std::string& text) {
        std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Courier New;}}\\plain\\f0\\fs20 ";
        for (char c : text) rtf += c == '\n' ? std::string("\\par\n") : std::string(1, c);
        return rtf + "}";
    };
    struct Case {
        const char* what;
        const std::string* text;
        bool rtf;
        bool part;
        long long linesLeft;
    };
    // The document of 145,000 lines has a last, empty paragraph after its last mark.
    const long long kept = RichTextPane::kShownLines;
    const Case cases[] = {
        {"145,000 lines", &manyLines, false, true, 145000 - kept},
        {"one 10 MB line", &oneLine, false, true, 1},
        {"145,000 paragraphs", &manyLines, true, true, 145001 - kept},
        {"a 10 MB paragraph", &oneLine, true, true, 1},
        {"a short text", &shortText, false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RichTextPane pane("messaggio", "WINDOWS-1252");
        const auto start = std::chrono::steady_clock::now();
        if (c.rtf)
            pane.SetRtf(rtfOf(*c.text));
        else
            pane.SetPlainText(*c.text);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(pane.ShowsPart(), c.part);
        // Only the first lines go in at once; the rest while the window runs, or at once when
        // something reads the text (here the RTF cases).
        EXPECT_LE(pane.document()->blockCount(), RichTextPane::kLinesAtOnce + 1);
        if (c.rtf) {
            EXPECT_TRUE(pane.PlainText() == *c.text);
        } else {
            for (int i = 0; pane.StillLoading() && i < 100; ++i) QCoreApplication::processEvents();
        }
        EXPECT_FALSE(pane.StillLoading());
        const QString shown = pane.toPlainText();
        if (c.part) {
            EXPECT_LT(shown.size(), RichTextPane::kShownCharacters + 200);
            EXPECT_LE(pane.document()->blockCount(), RichTextPane::kShownLines + 3);
            const QString note = QStringLiteral("goes on for %1 more lines").arg(c.linesLeft);
            EXPECT_TRUE(shown.contains(note)) << shown.right(200).toStdString();
            // The document is built in one pass: seconds when it was built block by block.
            EXPECT_LT(took, std::chrono::seconds(2));
        }
        const std::string& whole = *c.text;
        EXPECT_TRUE(pane.PlainText() == whole);
        pane.CopyAll();
        EXPECT_EQ(QApplication::clipboard()->text().size(), static_cast<qsizetype>(whole.size()));
        if (c.part && !c.rtf && c.text == &manyLines) {
            pane.SetReadOnly(false);
            EXPECT_FALSE(pane.ShowsPart());
            EXPECT_EQ(pane.toPlainText().size(), static_cast<qsizetype>(whole.size()));
        }
    }
}

TEST(KeyStates, LearnsFromTheMaskAndTheLockKeys) {
    struct Case {
        KeyStates before;
        int key;
        bool press;
        std::optional<unsigned> mask;
        KeyStates after;
    };
    // The flags are caps lock, num lock and insert, in that order. A mask, when there is one,
    // settles the two locks on an ordinary key. On a press of Caps Lock it still holds the state
    // before the press, so the result is its opposite: mask 0 gives on. Without a mask a press of
    // a lock key flips the remembered state. Insert is not in the mask, so it is followed by
    // presses alone, and a release changes nothing.
    const Case cases[] = {
        {{}, Qt::Key_A, true, kX11LockMask, {true, false, false}},
        {{true, true, false}, Qt::Key_A, true, 0u, {false, false, false}},
        {{}, Qt::Key_A, true, kX11NumLockMask, {false, true, false}},
        {{}, Qt::Key_CapsLock, true, 0u, {true, false, false}},  // the press turns it on
        {{true, false, false}, Qt::Key_CapsLock, true, kX11LockMask, {false, false, false}},
        {{}, Qt::Key_NumLock, true, std::nullopt, {false, true, false}},
        {{}, Qt::Key_Insert, true, std::nullopt, {false, false, true}},
        {{false, false, true}, Qt::Key_Insert, true, std::nullopt, {false, false, false}},
        {{false, false, true}, Qt::Key_Insert, false, std::nullopt, {false, false, true}},
    };
    for (const auto& c : cases) {
        // The mask needs a variable of its own because the function takes a pointer, where null
        // means that no mask is known.
        const unsigned mask = c.mask.value_or(0);
        EXPECT_EQ(NextKeyStates(c.before, c.key, c.press, c.mask ? &mask : nullptr), c.after)
            << "key " << c.key;
    }
}

TEST(FileFilter, BecomesQtNameFilters) {
    // The input alternates descriptions and patterns, separated by bars. Semicolons between
    // patterns become spaces, and the pairs are joined with two semicolons as Qt expects.
    EXPECT_EQ(ConvertFileFilter("Blue Wave packets|*.mo?;*.tu?|All files|*.*"),
              "Blue Wave packets (*.mo? *.tu?);;All files (*.*)");
    // Descriptions that name their patterns already keep them once.
    EXPECT_EQ(ConvertFileFilter("Text (*.txt)|*.txt"), "Text (*.txt)");
    // The comparison with the description ignores case: "*.Txt" already names "*.txt".
    EXPECT_EQ(ConvertFileFilter("Text Files (*.Txt)|*.txt|All Files (*.*)|*.*"),
              "Text Files (*.Txt);;All Files (*.*)");
    // A description that names some other pattern still gets the real one added, since Qt filters
    // by what stands in the parentheses.
    EXPECT_EQ(ConvertFileFilter("Text (*.doc)|*.txt"), "Text (*.doc) (*.txt)");
}

TEST(ListModel, FiftyThousandRowsAreReadOnlyWhenAsked) {
    vm::ContentsList list;
    list.SetColumns({{"ID", 0.1}, {"From", 0.3}});
    list.Reserve(50000);
    for (int i = 0; i < 50000; ++i)
        list.AddRow({"k" + std::to_string(i),
                     std::to_string(i),
                     {"Caf\xe9"},
                     vm::RowKind::UnreadMessage,
                     7});
    const char* page = "CP1252";
    ListModel model(list, &page);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(model.Sync());
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::milliseconds(200));  // nothing is copied or decoded up front
    EXPECT_EQ(model.rowCount(), 50000);
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.data(model.index(49999, 1), Qt::DisplayRole).toString(),
              QString::fromUtf8("Caf\xc3\xa9"));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "From");

    // A change in place (a message read) keeps the model; a new listing resets it.
    list.SetKind(0, vm::RowKind::ReadMessage);
    EXPECT_FALSE(model.Sync());
    list.Clear();
    EXPECT_TRUE(model.Sync());
    EXPECT_EQ(model.rowCount(), 0);
}

TEST(Popups, PreparedAsTheRulesSay) {
    QWidget frmMenu;
    auto popups = BuildPopupMenus(&frmMenu);
    QMenu* newMenu = popups.at("NEW0");
    vm::PopupChoice choice;
    choice.popup = "NEW0";
    choice.hidden = {"New2"};
    choice.captions = {{"NEW1", "&New Message"}};
    PreparePopup(newMenu, choice);
    auto* open = newMenu->findChild<QAction*>("New2");
    auto* create = newMenu->findChild<QAction*>("NEW1");
    EXPECT_FALSE(open->isVisible());
    EXPECT_EQ(create->text(), "&New Message");
    EXPECT_EQ(CommandOf(open), vm::Command::OpenListItem);

    // The next opening starts from the catalogue again.
    vm::PopupChoice plain;
    plain.popup = "NEW0";
    plain.defaultItem = "New2";
    PreparePopup(newMenu, plain);
    EXPECT_TRUE(open->isVisible());
    EXPECT_EQ(create->text(), "&New");
    EXPECT_EQ(newMenu->defaultAction(), open);
}

}  // namespace
}  // namespace vm::shell
