// The item models of `Packets` and `Lista` against Qt's rules for models: every change the core
// makes, reported the way the views are told of it, leaves indexes, parents and counts that
// agree. The tester stops the program at the first broken rule.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>

#include "formats/code_page.h"
#include "model/browser.h"
#include "shell/list_model.h"
#include "shell/tree_model.h"

namespace {

using vm::NodeKind;

const char* codePage = vm::kDefaultCodePage;

TEST(ItemModels, TreeModelKeepsTheRulesThroughEveryRebuild) {
    vm::Tree tree;
    vm::shell::TreeModel model(tree, &codePage);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);

    vm::ResetTree(tree);
    EXPECT_TRUE(model.Sync());
    EXPECT_EQ(model.rowCount(), 1);
    tree.Add(vm::kRootKey, "AAA", "AAA BBS", NodeKind::Bbs);
    tree.Add(vm::kRootKey, "BBB", "BBB BBS", NodeKind::Bbs);
    tree.Add("AAA", "AAA.MO1", "AAA.MO1", NodeKind::Packet);
    tree.Add("AAA.MO1", "AAA.MO1:1", "Netmail", NodeKind::Area);
    EXPECT_TRUE(model.Sync());
    const QModelIndex packet = model.IndexOfKey("AAA.MO1");
    ASSERT_TRUE(packet.isValid());
    EXPECT_EQ(model.KeyOf(model.parent(packet)), "AAA");
    EXPECT_EQ(model.rowCount(packet), 1);
    EXPECT_FALSE(model.Sync());

    tree.RemoveChildren("AAA");
    EXPECT_TRUE(model.Sync());
    EXPECT_FALSE(model.IndexOfKey("AAA.MO1").isValid());
    EXPECT_EQ(model.rowCount(model.IndexOfKey("AAA")), 0);

    vm::ResetTree(tree);
    EXPECT_TRUE(model.Sync());
    EXPECT_EQ(model.rowCount(model.IndexOfKey(vm::kRootKey)), 0);
}

TEST(ItemModels, ListModelKeepsTheRulesThroughListingsAndChangesInPlace) {
    vm::ContentsList list;
    vm::shell::ListModel model(list, &codePage);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);

    list.SetColumns({{"Name", 0.5}, {"Size", 0.5}});
    for (const char* name : {"one", "two", "three"}) {
        vm::Row row;
        row.key = name;
        row.text = name;
        row.sub = {"1"};
        list.AddRow(std::move(row));
    }
    EXPECT_TRUE(model.Sync());
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.data(model.index(1, 0), Qt::DisplayRole).toString(), QStringLiteral("two"));

    // A mark changes a row in place: no new revision, the rows are repainted.
    list.MutableRows()[1].text = "TWO";
    EXPECT_FALSE(model.Sync());
    EXPECT_EQ(model.data(model.index(1, 0), Qt::DisplayRole).toString(), QStringLiteral("TWO"));

    model.Hold(true);
    list.Clear();
    EXPECT_FALSE(model.Sync());
    EXPECT_EQ(model.data(model.index(1, 0), Qt::DisplayRole), QVariant());
    model.Hold(false);
    EXPECT_TRUE(model.Sync());
    EXPECT_EQ(model.rowCount(), 0);

    list.SetColumns({{"Only", 1}});
    EXPECT_TRUE(model.Sync());
    EXPECT_EQ(model.columnCount(), 1);
}

}  // namespace
