// How a listing sits in the contents list: its columns share the list's width.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QTreeView>

#include "session/session.h"
#include "shell/main_window.h"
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

}  // namespace
}  // namespace vm::shell
