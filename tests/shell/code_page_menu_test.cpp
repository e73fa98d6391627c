// The code page a BBS's mail is read in, chosen in the Bbs menu: kept in the settings file
// and shown at once in the open listing and message; the panes write back what they read.
#include <gtest/gtest.h>

#include <QAction>
#include <QTreeView>

#include "formats/code_page.h"
#include "session/session.h"
#include "reading/viewer.h"
#include "settings/ini_file.h"
#include "shell/main_window.h"
#include "shell/rich_text_pane.h"
#include "shell_fixture.h"

namespace vm::shell {
namespace {

using testing::Settle;
using vm::testing::FakePrompts;

TEST(RichTextPane, WritesTypedLettersAndUnknownBytesBackInItsPage) {
    RichTextPane pane("messaggio", "CP437");
    pane.setPlainText(QString::fromUtf8("caf\xc3\xa9 \xc3\xbc" "ber"));
    EXPECT_EQ(pane.PlainText(), "caf\x82 \x81" "ber");
    EXPECT_EQ(pane.UnwritableCharacters(), "");
    pane.setPlainText(QString::fromUtf8("5 \xe2\x82\xac"));
    EXPECT_EQ(pane.UnwritableCharacters(), "\xe2\x82\xac");

    // Bytes Windows-1252 leaves undefined survive a load, an edit elsewhere and a save.
    pane.SetCodePage("CP1252");
    pane.SetPlainText("\x81\x8d\x8f\x90\x9d");
    QTextCursor end(pane.document());
    end.movePosition(QTextCursor::End);
    end.insertText(QStringLiteral("!"));
    EXPECT_EQ(pane.PlainText(), "\x81\x8d\x8f\x90\x9d!");
}

TEST(MainWindow, ChoosingACodePageRedrawsTheMessageAndIsKept) {
    vm::testing::TempFolder temp;
    const auto root = temp.Path() / "program";
    const auto downloads = temp.Path() / "downloads";
    std::filesystem::create_directories(root / "Data");
    std::filesystem::create_directories(downloads);
    auto spec = vm::testing::ParsePacketDescription(
        "packet RUS \"Moscow BBS\" lineends cr nofinalend\n"
        "area 1 SU.GENERAL \"General\"\n"
        "msg from \"Ivan\" to \"All\" subj \"Hi\"\n"
        "| \\x86\\xe3\\xaa\n");
    vm::testing::WritePacket(spec, downloads / "RUS.MO1");
    vm::ProgramFolder folder(root);
    vm::WriteBbsDescriptor(folder, "RUS", downloads.string() + "/");
    vm::WriteFileAtomically(root / "Data" / "RUS.inf", vm::testing::BuildPacketFiles(spec).inf);

    FakePrompts prompts;
    MainWindow main(root, &prompts);
    main.show();
    main.Start();
    Settle();
    vm::AppContext& ctx = main.Context();
    for (const char* key : {"RUS", "RUS.MO1", "RUS.MO1:1"}) vm::OpenNode(ctx, key);
    ctx.browser.list.selected = 0;
    vm::ShowListItem(ctx);
    main.SyncViews();
    auto* messaggio = main.findChild<RichTextPane*>("messaggio");
    ASSERT_NE(messaggio, nullptr);
    // CP437 until told otherwise.
    EXPECT_EQ(messaggio->toPlainText().trimmed(), QString::fromUtf8("\xc3\xa5\xcf\x80\xc2\xac"));

    auto* item = main.findChild<QAction*>("BBS30_CP866");
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isEnabled());
    EXPECT_FALSE(item->isChecked());
    item->trigger();
    Settle();
    EXPECT_EQ(messaggio->toPlainText().trimmed(), QString::fromUtf8("\xd0\x96\xd1\x83\xd0\xba"));
    EXPECT_TRUE(item->isChecked());
    EXPECT_FALSE(main.findChild<QAction*>("BBS30_CP437")->isChecked());
    EXPECT_EQ(vm::IniFile(root / "Velmorinth.ini").Find("Code Pages", "RUS", 20), "CP866");

    // The choice holds when the BBS is opened again.
    vm::OpenNode(ctx, "MyComputer");
    EXPECT_STREQ(ctx.codePage, "CP437");
    vm::OpenNode(ctx, "RUS");
    EXPECT_STREQ(ctx.codePage, "CP866");
}

}  // namespace
}  // namespace vm::shell
