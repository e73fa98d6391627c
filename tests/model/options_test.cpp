/*
 * Exercises the options dialog's logic without a window. LoadOptions copies Settings and
 * WindowState into an OptionsForm, the edit functions change that form, and ApplyOptions or
 * AcceptOptions carries it back. What the code asks of the windows goes to a recording host and a
 * scripted font chooser, so the tests can check the order of calls as well as the stored values.
 * The fixture gives each test fresh settings, window state, host and chooser.
 */
#include "model/options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vm {
namespace {

// Records what Apply and OK ask of the windows, in order.
class RecordingHost : public OptionsHost {
  public:
    // Tests set kind and rowSelected before Apply to play the main window's selection; an empty
    // kind means that no node is selected.
    std::optional<NodeKind> kind;
    bool rowSelected = false;
    std::vector<std::string> calls;
    // Not owned. The fixture points it at its own WindowState; a host made inside a test leaves it
    // null, and then only the call is recorded.
    const WindowState* window = nullptr;
    PaneFont msgFontWhenApplied;  // what the message pane was given

    void SetBusy(bool busy) override { calls.push_back(busy ? "busy" : "idle"); }
    void ApplyPaneFonts() override {
        calls.push_back("fonts");
        // Copying the font during the call proves that the window state already held the new value
        // when the host was asked to apply it. A check after Apply could not tell.
        if (window) msgFontWhenApplied = window->fontMsg;
    }
    std::optional<NodeKind> SelectedNodeKind() const override { return kind; }
    bool RowSelected() const override { return rowSelected; }
    void HideDialog() override { calls.push_back("hide"); }
    void ShowDialog() override { calls.push_back("show"); }
    void ShowSelectedRow() override { calls.push_back("row"); }
    void RedrawLists() override { calls.push_back("redraw"); }
    void ApplyToolbarGroups() override { calls.push_back("toolbar"); }
    void SelectViewMode(bool extended) override {
        calls.push_back(extended ? "view:extended" : "view:text");
    }
};

class ScriptedFonts : public FontChooser {
  public:
    // Handed out on each call until a test changes it; an empty answer plays Cancel.
    std::optional<PaneFont> answer;
    PaneFont preset;
    int asked = 0;
    std::optional<PaneFont> Choose(const PaneFont& p) override {
        // Keeps what the dialog would have started from, even when the answer is a Cancel.
        preset = p;
        ++asked;
        return answer;
    }
};

struct OptionsFixture : ::testing::Test {
    Settings settings;
    WindowState window;
    RecordingHost host;
    ScriptedFonts fonts;
    void SetUp() override { host.window = &window; }
};

TEST_F(OptionsFixture, OpeningShowsTheStateInForce) {
    // The setting is stored padded with spaces to 20 characters; the form shows it without them.
    settings.DefDest = "Sysop               ";
    settings.SortingColumn = 2;
    settings.SaveSettings = 2;  // only exactly 1 ticks the box
    settings.ReplyString = "Hello {To}{}{}On {D/T}";
    settings.DefaultSignature = "work";
    window.viewExtended = false;
    window.fontMsg = {"Courier New", 9.75};
    window.fontInf = {"DejaVu Sans", 8.25};
    window.toolbarGroups[std::size_t(ToolbarGroup::Messages)] = false;

    // The three names cover an extension in capitals and two names that differ only in case.
    const OptionsForm form = LoadOptions(settings, window, {"home.sig", "Work.SIG", "work.sig"});

    EXPECT_EQ(form.panel, 0u);
    EXPECT_EQ(form.dest, "Sysop");
    EXPECT_FALSE(form.viewExtended);
    EXPECT_EQ(form.sort, 2);
    EXPECT_FALSE(form.save);
    EXPECT_EQ(form.signatures, (std::vector<std::string>{"<none>", "home", "Work", "work"}));
    EXPECT_EQ(form.signature, 3);  // exact comparison: "Work" is not "work"
    EXPECT_EQ(form.replyHeader, "Hello {To}\r\n\r\nOn {D/T}");
    // Pane 0 was not set above, so this is the default font; panes 2 and 3 show that fractions of
    // a point are kept in the caption.
    EXPECT_EQ(form.fontCaptions[0], "MS Sans Serif (8)");
    EXPECT_EQ(form.fontCaptions[2], "DejaVu Sans (8.25)");
    EXPECT_EQ(form.fontCaptions[3], "Courier New (9.75)");
    // optBottoni(4) is "Messages", which is not the fourth settings key.
    for (std::size_t i = 0; i < kToolbarOptionCount; ++i)
        EXPECT_EQ(form.toolbarButtons[i], i != 4) << i;
    EXPECT_FALSE(form.applyEnabled);
    EXPECT_FALSE(form.toolbarChanged);
}

TEST_F(OptionsFixture, SignaturesAreListedInTheOrderOfTheirNames) {
    // The order the folder listing gives: by file name, where "." sorts after " ".
    const OptionsForm form = LoadOptions(settings, window, {"a b.sig", "a.sig", "B.sig"});
    // Sorting by file name would put "a b.sig" before "a.sig", since a space comes before a dot.
    // Without the extension, "a" is the shorter name and comes first. "B" comes last because case
    // does not decide the order.
    EXPECT_EQ(form.signatures, (std::vector<std::string>{"<none>", "a", "a b", "B"}));
}

TEST_F(OptionsFixture, ASignatureWhoseFileIsGoneIsNotSelectedAndOkKeepsIt) {
    settings.DefaultSignature = "deleted";
    OptionsForm form = LoadOptions(settings, window, {"other.sig"});
    EXPECT_EQ(form.signature, -1);
    AcceptOptions(form, settings, window, host);
    EXPECT_EQ(settings.DefaultSignature, "deleted");

    // Index 0 is a real choice, so this time OK overwrites the stored name.
    form.signature = 0;
    AcceptOptions(form, settings, window, host);
    EXPECT_EQ(settings.DefaultSignature, "<none>");
}

// Choosing another default signature enables "&Apply", which keeps it as "&OK" does.
TEST_F(OptionsFixture, ChoosingTheDefaultSignatureEnablesApplyWhichKeepsIt) {
    settings.DefaultSignature = "a";
    OptionsForm form = LoadOptions(settings, window, {"a.sig", "b.sig"});
    ASSERT_FALSE(form.applyEnabled);
    ChooseDefaultSignature(form, form.signature);  // the same one: nothing to apply
    EXPECT_FALSE(form.applyEnabled);
    ChooseDefaultSignature(form, 2);
    EXPECT_TRUE(form.applyEnabled);
    ApplyOptions(form, window, host);
    // ApplyOptions is not given the settings, so the signature is stored by this separate call.
    StoreDefaultSignature(form, settings);
    EXPECT_EQ(settings.DefaultSignature, "b");
    EXPECT_FALSE(form.applyEnabled);
}

TEST(ReplyHeader, LineBreaksAndMarkersTurnIntoEachOther) {
    struct Case {
        std::string stored, shown;
    };
    // Each pair is checked in both directions. Only the empty braces stand for a line break;
    // markers with text between the braces pass through unchanged.
    const Case cases[] = {
        {"A{}B{}C", "A\r\nB\r\nC"},
        {"{}Hello", "\r\nHello"},
        {"At {D/T} {From} wrote to {To}:", "At {D/T} {From} wrote to {To}:"},
        {"End{}", "End\r\n"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReplyHeaderText(c.stored), c.shown) << c.stored;
        EXPECT_EQ(ReplyStringFromText(c.shown), c.stored) << c.stored;
    }
    // Line ends other than CR LF lose no character next to them.
    EXPECT_EQ(ReplyStringFromText("A\nB\rC\r\n\nD"), "A{}B{}C{}{}D");
}

TEST_F(OptionsFixture, OkWithoutChangesStoresTheSameHeaderAgain) {
    settings.ReplyString = "A{}B{}C";
    OptionsForm form = LoadOptions(settings, window, {});
    AcceptOptions(form, settings, window, host);
    EXPECT_EQ(settings.ReplyString, "A{}B{}C");
    // The default went into the form without its padding, and OK must pad it to 20 characters
    // again.
    EXPECT_EQ(settings.DefDest, "All                 ");
}

TEST_F(OptionsFixture, FieldsGoInAtTheCaret) {
    settings.ReplyString = "At {}wrote";
    OptionsForm form = LoadOptions(settings, window, {});  // "At \r\nwrote"
    // Arguments are the field's index and the caret's offset. Field 3 is "{D/T}", five characters
    // long, so a caret at 3 moves to 3 + 5 = 8, just behind the inserted text.
    EXPECT_EQ(InsertReplyField(form, 3, 3), 8u);
    EXPECT_EQ(form.replyHeader, "At {D/T}\r\nwrote");
    // A caret beyond the text is taken as its end, so the field is appended.
    const std::size_t after = InsertReplyField(form, 1, 1000);
    EXPECT_EQ(after, form.replyHeader.size());
    EXPECT_EQ(form.replyHeader, "At {D/T}\r\nwrote{From}");
    // Both fields go in at offset 0, so the one inserted last stands first.
    InsertReplyField(form, 0, 0);
    InsertReplyField(form, 2, 0);
    EXPECT_EQ(form.replyHeader, "{Subj}{To}At {D/T}\r\nwrote{From}");
}

TEST(FontCaptions, SizesAreShownAndRoundedAsTheDialogDoes) {
    EXPECT_EQ(FontCaption({"Courier New", 9.75}), "Courier New (9.75)");
    EXPECT_EQ(FontCaption({"MS Sans Serif", 8}), "MS Sans Serif (8)");
    // The size is taken from the last pair of brackets, so a font name may have brackets of its
    // own.
    const auto parsed = ParseFontCaption("Noto Sans (Display) (10.5)");
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->name, "Noto Sans (Display)");
    EXPECT_DOUBLE_EQ(parsed->size, 10.5);
    EXPECT_FALSE(ParseFontCaption("no size").has_value());

    // Halves go to the even number, so 8.5 gives 8 but 9.5 gives 10. The result is at least 1: 0.2
    // would otherwise round to 0.
    const std::pair<double, int> rounding[] = {{8.25, 8}, {9.75, 10}, {8.5, 8},
                                               {9.5, 10}, {12, 12},   {0.2, 1}};
    for (auto [size, whole] : rounding) EXPECT_EQ(WholePoints(size), whole) << size;
}

TEST_F(OptionsFixture, ChoosingAFontStartsFromTheCaptionAndEnablesApply) {
    OptionsForm form = LoadOptions(settings, window, {});
    fonts.answer = PaneFont{"Courier New", 9.75};
    ChangeFont(form, 1, fonts);
    // The form holds only caption texts, so the preset must have been read back out of "MS Sans
    // Serif (8)".
    EXPECT_EQ(fonts.preset.name, "MS Sans Serif");
    EXPECT_DOUBLE_EQ(fonts.preset.size, 8);
    EXPECT_EQ(form.fontCaptions[1], "Courier New (9.75)");
    EXPECT_TRUE(form.applyEnabled);
    EXPECT_FALSE(form.toolbarChanged);

    // Cancel, or a font without a name, changes nothing.
    OptionsForm untouched = LoadOptions(settings, window, {});
    fonts.answer.reset();
    ChangeFont(untouched, 0, fonts);
    fonts.answer = PaneFont{"", 12};
    ChangeFont(untouched, 0, fonts);
    // One call for the first form and two for this one: the chooser was really asked, and its
    // answers were turned down.
    EXPECT_EQ(fonts.asked, 3);
    EXPECT_EQ(untouched.fontCaptions[0], "MS Sans Serif (8)");
    EXPECT_FALSE(untouched.applyEnabled);
}

TEST_F(OptionsFixture, ApplySetsWholePointFontsAndShowsAMessageAgainInThem) {
    OptionsForm form = LoadOptions(settings, window, {});
    fonts.answer = PaneFont{"Courier New", 9.75};
    ChangeFont(form, 3, fonts);
    host.kind = NodeKind::Area;
    host.rowSelected = true;

    ApplyOptions(form, window, host);

    EXPECT_EQ(window.fontMsg.name, "Courier New");
    // The pane takes whole points, so 9.75 becomes 10, and the host already saw 10 when it applied
    // the fonts.
    EXPECT_DOUBLE_EQ(window.fontMsg.size, 10);
    EXPECT_DOUBLE_EQ(host.msgFontWhenApplied.size, 10);
    // The whole order matters here: the fonts are applied before the row is shown again, the
    // dialog is hidden only around that step, and "busy" and "idle" enclose everything.
    EXPECT_EQ(host.calls,
              (std::vector<std::string>{"busy", "fonts", "hide", "row", "show", "redraw", "idle"}));
    EXPECT_FALSE(form.applyEnabled);
    // The caption keeps the choice; the next opening shows what the pane took.
    EXPECT_EQ(form.fontCaptions[3], "Courier New (9.75)");
    EXPECT_EQ(LoadOptions(settings, window, {}).fontCaptions[3], "Courier New (10)");
}

TEST_F(OptionsFixture, OnlyMessagesAndRepliesAreShownAgain) {
    // A row is shown again only if one is selected and the node is an area, the personal listing
    // or the outbox; the other cases each miss one of these conditions.
    const struct {
        std::optional<NodeKind> kind;
        bool row;
        bool shown;
    } cases[] = {
        {NodeKind::Area, true, true},    {NodeKind::Personal, true, true},
        {NodeKind::Outbox, true, true},  {NodeKind::Area, false, false},
        {NodeKind::Packet, true, false}, {NodeKind::AddressBook, true, false},
        {std::nullopt, true, false},
    };
    for (const auto& c : cases) {
        // A new host for each case, so that a "row" call from an earlier case is not counted.
        RecordingHost h;
        h.kind = c.kind;
        h.rowSelected = c.row;
        OptionsForm form = LoadOptions(settings, window, {});
        ApplyOptions(form, window, h);
        const bool shown = std::find(h.calls.begin(), h.calls.end(), "row") != h.calls.end();
        // With no node kind the failure text prints Computer's number, since it needs some value
        // to print.
        EXPECT_EQ(shown, c.shown) << int(c.kind.value_or(NodeKind::Computer)) << c.row;
    }
}

TEST_F(OptionsFixture, ToolbarGroupsChangeOnlyAfterABoxWasClicked) {
    OptionsForm form = LoadOptions(settings, window, {});
    fonts.answer = PaneFont{"Courier New", 12};
    ChangeFont(form, 0, fonts);
    form.toolbarButtons[0] = false;  // not a click: no toolbar change pending
    // The font change made Apply do its work, yet the altered box is ignored because
    // toolbarChanged is still false.
    ApplyOptions(form, window, host);
    EXPECT_TRUE(window.toolbarGroups[std::size_t(ToolbarGroup::Navigation)]);
    EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "toolbar"), 0);

    ClickToolbarOption(form, 0, false);  // Navigation
    ClickToolbarOption(form, 5, false);  // Address Book
    EXPECT_TRUE(form.applyEnabled);
    EXPECT_TRUE(form.toolbarChanged);
    ApplyOptions(form, window, host);
    EXPECT_FALSE(window.toolbarGroups[std::size_t(ToolbarGroup::Navigation)]);
    EXPECT_FALSE(window.toolbarGroups[std::size_t(ToolbarGroup::UserBook)]);
    EXPECT_TRUE(window.toolbarGroups[std::size_t(ToolbarGroup::Bbs)]);
    // The host has recorded both Apply calls, so a count of 1 means that only the second one
    // touched the toolbar.
    EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "toolbar"), 1);
    EXPECT_FALSE(form.toolbarChanged);
    EXPECT_FALSE(form.applyEnabled);
}

TEST_F(OptionsFixture, OkRunsAPendingApplyAndTakesThePreferences) {
    OptionsForm form = LoadOptions(settings, window, {"home.sig"});
    fonts.answer = PaneFont{"DejaVu Sans Mono", 11.5};
    ChangeFont(form, 2, fonts);
    form.dest = "Everybody";
    form.replyHeader = "\r\nQuoting {From}:";
    form.viewExtended = false;
    form.sort = 3;
    form.save = false;
    form.signature = 1;

    AcceptOptions(form, settings, window, host);

    EXPECT_EQ(window.fontInf.name, "DejaVu Sans Mono");
    // 11.5 lies halfway between 11 and 12 and goes to the even 12.
    EXPECT_DOUBLE_EQ(window.fontInf.size, 12);
    EXPECT_EQ(settings.DefDest, "Everybody           ");
    EXPECT_EQ(settings.ReplyString, "{}Quoting {From}:");
    EXPECT_FALSE(window.viewExtended);
    EXPECT_EQ(settings.SortingColumn, 3);
    EXPECT_EQ(settings.SaveSettings, 0);
    EXPECT_EQ(settings.DefaultSignature, "home");
    EXPECT_EQ(host.calls.front(), "busy");  // the Apply
    EXPECT_EQ(host.calls.back(), "view:text");

    // With nothing pending, OK does not apply the fonts again.
    RecordingHost quiet;
    // A freshly loaded form has applyEnabled off, so OK skips the Apply part. The view mode is
    // still sent to the host, though it has not changed.
    OptionsForm again = LoadOptions(settings, window, {});
    again.save = true;
    AcceptOptions(again, settings, window, quiet);
    EXPECT_EQ(quiet.calls, (std::vector<std::string>{"view:text"}));
    // The box is stored as 1 or 0; this replaces the 0 stored by the first OK.
    EXPECT_EQ(settings.SaveSettings, 1);
}

}  // namespace
}  // namespace vm
