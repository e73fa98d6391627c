// How a listing sits in the contents list: its columns share the list's width.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QTreeView>

#include "formats/code_page.h"
#include "session/session.h"
#include "shell/list_model.h"
#include "shell/main_window.h"
#include "shell/thread_view.h"
#include "shell_fixture.h"

namespace vm::shell {
namespace {

using testing::DemoFolder;
using testing::Settle;

// The BBS listing's fractions add up to the whole width; the columns must still fit it.
TEST(ListingView, ColumnsThatFillTheListNeedNoScrollBar) {
    DemoFolder demo;
    vm::testing::FakePrompts prompts;
    MainWindow main(demo.root, &prompts);
    for (const QSize size : {QSize(1000, 700), QSize(1001, 700), QSize(1283, 900)}) {
        main.resize(size);
        main.show();
        main.Start();
        Settle();
        QTreeView* lista = main.findChild<QTreeView*>("Lista");
        ASSERT_EQ(main.Context().browser.contentsCaption, "Bbs listing");
        EXPECT_LE(lista->header()->length(), lista->viewport()->width()) << size.width();
        EXPECT_FALSE(lista->horizontalScrollBar()->isVisible()) << size.width();
    }
}

// The status field shows the area's count and unread count, whole at least on hover.
TEST(ListingView, AnAreaListingCountsItsRowsAndUnreadMessages) {
    DemoFolder demo;
    vm::testing::FakePrompts prompts;
    MainWindow main(demo.root, &prompts);
    main.resize(1000, 700);
    main.show();
    main.Start();
    Settle();
    vm::AppContext& ctx = main.Context();
    for (const char* key : {"DEMO", "DEMO.MO1", "DEMO.MO1:1"}) vm::OpenNode(ctx, key);
    main.SyncViews();
    ASSERT_EQ(ctx.browser.contentsCaption, "Message listing for 'General chat'");
    auto* primo = main.findChild<QLabel*>("Primo");
    EXPECT_EQ(primo->text(), "3 object(s) (3 unread)");
    EXPECT_EQ(primo->toolTip(), primo->text());
}

// A thread shown as a tree has its lines: in the branch area of a reply, the dotted line that
// joins it to the message it answers.
TEST(ListingView, AThreadTreeDrawsTheLinesOfItsReplies) {
    vm::ContentsList list;
    const char* page = vm::kDefaultCodePage;
    ListModel model(list, &page);
    ThreadView view;
    view.setModel(&model);
    view.setRootIsDecorated(true);
    view.setItemsExpandable(true);
    list.SetColumns({{"Subj", 1.0, vm::ColumnRole::Subject}});
    list.AddRow({"a", "Hi", {}, vm::RowKind::ReadMessage, 4, 0, vm::MessageRef{}});
    list.AddRow({"b", "Re: Hi", {}, vm::RowKind::ReadMessage, 4, 1, vm::MessageRef{}});
    list.AddRow({"c", "Re: Hi again", {}, vm::RowKind::ReadMessage, 4, 1, vm::MessageRef{}});
    model.Sync();
    view.resize(300, 120);
    view.expandAll();
    view.show();
    QApplication::processEvents();
    const QImage image = view.viewport()->grab().toImage();
    // A reply without replies has no arrow: whatever is drawn left of it is its line.
    const QRect reply = view.visualRect(model.IndexOfRow(2));
    const QColor base = image.pixelColor(0, reply.center().y());
    int linePixels = 0;
    for (int x = 0; x < reply.left(); ++x)
        for (int y = reply.top(); y <= reply.bottom(); ++y)
            if (image.pixelColor(x, y) != base) ++linePixels;
    EXPECT_GT(linePixels, 4);
}

}  // namespace
}  // namespace vm::shell
