// The item models of `Packets` and `Lista` against Qt's rules for models: every change the core
// makes, reported the way the views are told of it, leaves indexes, parents and counts that
// agree. The tester stops the program at the first broken rule.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QDateTime>
#include <QFont>
#include <QLocale>
#include <QPersistentModelIndex>
#include <QSignalSpy>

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
    list.SetCell(1, 0, "TWO");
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

// Unread messages are bold in the list's own font; marked Read they are plain again.
TEST(ItemModels, UnreadRowsAreBold) {
    vm::ContentsList list;
    vm::shell::ListModel model(list, &codePage);
    list.SetColumns({{"ID", 0.5}, {"Subj", 0.5}});
    list.AddRow({"a", "00001", {"Hello"}, vm::RowKind::UnreadMessage, 4, 0, vm::MessageRef{}});
    vm::MessageRef read;
    read.mark = vm::MarkCode::Read;
    list.AddRow({"b", "00002", {"Again"}, vm::RowKind::ReadMessage, 4, 0, read});
    model.Sync();
    const QVariant unread = model.data(model.index(0, 1), Qt::FontRole);
    ASSERT_TRUE(unread.isValid());
    const QFont font = qvariant_cast<QFont>(unread);
    EXPECT_TRUE(font.bold());
    // Only the weight is set: the view's family and size stay.
    EXPECT_EQ(font.resolveMask(), QFont::WeightResolved);
    EXPECT_FALSE(model.data(model.index(1, 1), Qt::FontRole).isValid());
    list.SetMark(0, vm::MarkCode::Read);
    model.Sync();
    EXPECT_FALSE(model.data(model.index(0, 1), Qt::FontRole).isValid());
}

// The Date column shows its sortable cell in the user's locale.
TEST(ItemModels, DatesInTheUsersLocale) {
    vm::ContentsList list;
    vm::shell::ListModel model(list, &codePage);
    list.SetColumns(
        {{"ID", 0.2}, {"Subj", 0.5, vm::ColumnRole::Subject}, {"Date", 0.3, vm::ColumnRole::Date}});
    list.AddRow({"a", "00001", {"Hi", "20261222100503"}, vm::RowKind::ReadMessage, 4});
    list.AddRow({"b", "00002", {"Hi", ""}, vm::RowKind::ReadMessage, 4});
    model.Sync();
    const QDateTime when(QDate(2026, 12, 22), QTime(10, 5, 3));
    EXPECT_EQ(model.data(model.index(0, 2), Qt::DisplayRole).toString(),
              QLocale().toString(when, QLocale::ShortFormat));
    EXPECT_EQ(model.data(model.index(1, 2), Qt::DisplayRole).toString(), QString());
}

// A listing ordered by thread is a tree: each reply under the message it answers, the core's
// rows found again through their indexes, and Qt's rules kept as marks change and the listing
// goes back to a flat order.
TEST(ItemModels, AThreadedListingIsATreeOfReplies) {
    vm::ContentsList list;
    vm::shell::ListModel model(list, &codePage);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    list.SetColumns({{"ID", 0.5}, {"Subj", 0.5, vm::ColumnRole::Subject}});
    const struct {
        const char* key;
        const char* subject;
        int indent;
    } rows[] = {{"a", "Hi", 0},
                {"b", "Re: Hi", 1},
                {"c", "Re: Re: Hi", 2},
                {"d", "Re: Hi again", 1},
                {"e", "Other", 0}};
    for (const auto& r : rows) {
        vm::Row row{r.key, r.key,    {r.subject},     vm::RowKind::UnreadMessage,
                    4,     r.indent, vm::MessageRef{}};
        list.AddRow(std::move(row));
    }
    EXPECT_TRUE(model.Sync());
    ASSERT_TRUE(model.Threaded());
    EXPECT_EQ(model.rowCount(), 2);
    const QModelIndex hi = model.index(0, 0);
    EXPECT_EQ(model.rowCount(hi), 2);
    const QModelIndex again = model.index(1, 1, hi);
    EXPECT_EQ(model.data(again, Qt::DisplayRole).toString(), QStringLiteral("Re: Hi again"));
    EXPECT_EQ(model.FlatRow(again), 3);
    EXPECT_EQ(model.parent(again), hi);
    EXPECT_EQ(model.IndexOfRow(2).parent(), model.index(0, 0, hi));
    EXPECT_EQ(model.FlatRow(model.index(1, 0)), 4);

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    list.SetMark(2, vm::MarkCode::Read);
    EXPECT_FALSE(model.Sync());
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(model.FlatRow(changed[0][0].toModelIndex()), 2);

    list.sortColumn = 1;
    list.SortOnce();  // any other order is flat again
    EXPECT_TRUE(model.Sync());
    EXPECT_FALSE(model.Threaded());
    EXPECT_EQ(model.rowCount(), 5);
    EXPECT_EQ(model.rowCount(model.index(0, 0)), 0);
}

// Rows added under a node, a node's children removed and a packet's areas listed again are
// told row by row: the view keeps what it has expanded and selected elsewhere.
TEST(ItemModels, TreeModelReportsTheRowsThatCameAndWent) {
    vm::Tree tree;
    vm::shell::TreeModel model(tree, &codePage);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    vm::ResetTree(tree);
    tree.Add(vm::kRootKey, "AAA", "AAA BBS", NodeKind::Bbs);
    tree.Add(vm::kRootKey, "BBB", "BBB BBS", NodeKind::Bbs);
    tree.Add("BBB", "BBB.MO1", "BBB.MO1", NodeKind::Packet);
    model.Sync();
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    const QPersistentModelIndex other(model.IndexOfKey("BBB.MO1"));

    tree.Add("AAA", "AAA.MO1", "AAA.MO1", NodeKind::Packet);
    tree.Add("AAA", "AAA.MO2", "AAA.MO2", NodeKind::Packet);
    tree.Add("AAA.MO1", "AAA.MO1:1", "Netmail", NodeKind::Area);
    EXPECT_TRUE(model.Sync());
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(model.KeyOf(inserted[0][0].toModelIndex()), "AAA");
    EXPECT_EQ(inserted[0][1].toInt(), 0);
    EXPECT_EQ(inserted[0][2].toInt(), 1);
    EXPECT_EQ(model.rowCount(model.IndexOfKey("AAA.MO1")), 1);

    // The packets of AAA listed anew: the same keys stay, a renamed one is repainted.
    tree.RemoveChildren("AAA");
    tree.Add("AAA", "AAA.MO1", "AAA.MO1 (new)", NodeKind::Packet);
    tree.Add("AAA", "AAA.MO2", "AAA.MO2", NodeKind::Packet);
    EXPECT_TRUE(model.Sync());
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(model.KeyOf(removed[0][0].toModelIndex()), "AAA.MO1");
    EXPECT_EQ(inserted.count(), 1);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(model.KeyOf(changed[0][0].toModelIndex()), "AAA.MO1");
    EXPECT_EQ(model.data(model.IndexOfKey("AAA.MO1"), Qt::DisplayRole).toString(),
              QStringLiteral("AAA.MO1 (new)"));

    tree.RemoveChildren("AAA");
    EXPECT_TRUE(model.Sync());
    ASSERT_EQ(removed.count(), 2);
    EXPECT_EQ(model.KeyOf(removed[1][0].toModelIndex()), "AAA");
    EXPECT_EQ(removed[1][1].toInt(), 0);
    EXPECT_EQ(removed[1][2].toInt(), 1);
    EXPECT_FALSE(model.IndexOfKey("AAA.MO2").isValid());
    EXPECT_EQ(resets.count(), 0);
    ASSERT_TRUE(other.isValid());
    EXPECT_EQ(model.KeyOf(other), "BBB.MO1");
    EXPECT_EQ(model.KeyOf(model.parent(other)), "BBB");

    vm::ResetTree(tree);
    EXPECT_TRUE(model.Sync());
    EXPECT_EQ(resets.count(), 1);
    EXPECT_FALSE(other.isValid());
}

// Nodes listed anew in another order moved: told as a removal, the current node would go
// with them, so the model starts afresh.
TEST(ItemModels, TreeModelTakesNodesThatMovedAfresh) {
    vm::Tree tree;
    vm::shell::TreeModel model(tree, &codePage);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    vm::ResetTree(tree);
    for (const char* key : {"AAA", "BBB", "CCC"}) tree.Add(vm::kRootKey, key, key, NodeKind::Bbs);
    model.Sync();
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);

    tree.RemoveChildren(vm::kRootKey);
    for (const char* key : {"CCC", "AAA", "BBB"}) tree.Add(vm::kRootKey, key, key, NodeKind::Bbs);
    EXPECT_TRUE(model.Sync());
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(removed.count(), 0);
    const QModelIndex root = model.IndexOfKey(vm::kRootKey);
    ASSERT_EQ(model.rowCount(root), 3);
    EXPECT_EQ(model.KeyOf(model.index(0, 0, root)), "CCC");
    EXPECT_EQ(model.KeyOf(model.index(2, 0, root)), "BBB");
}

// Within one listing, rows added are inserted and a row marked in place is the only one
// repainted; another listing or another order resets the model.
// A filtered listing: the model holds the rows shown alone, tells their changes at their
// places among them, leaves rows added meanwhile to the filter, and lets go at a new listing.
TEST(ItemModels, ListModelNarrowedShowsOnlyTheRowsKept) {
    vm::ContentsList list;
    vm::shell::ListModel model(list, &codePage);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    list.SetColumns({{"Name", 0.5}, {"Size", 0.5}});
    const auto add = [&](const std::string& name) {
        list.AddRow({name, name, {"1"}, vm::RowKind::Area, 4});
    };
    for (const char* name : {"r0", "r1", "r2", "r3", "r4"}) add(name);
    model.Sync();
    const auto text = [&](int row) {
        return model.data(model.index(row, 0), Qt::DisplayRole).toString();
    };

    model.ShowOnly({1, 3});
    EXPECT_TRUE(model.Narrowed());
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(text(0), QStringLiteral("r1"));
    EXPECT_EQ(text(1), QStringLiteral("r3"));
    EXPECT_EQ(model.FlatRow(model.index(1, 0)), 3);
    EXPECT_EQ(model.IndexOfRow(3, 1).row(), 1);
    EXPECT_FALSE(model.IndexOfRow(2).isValid());

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    list.SetCell(3, 0, "R3");
    list.SetCell(2, 0, "R2");
    model.Sync();
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex(), model.index(1, 0));
    EXPECT_EQ(changed[0][1].toModelIndex(), model.index(1, 1));
    EXPECT_EQ(text(1), QStringLiteral("R3"));

    add("r5");
    EXPECT_FALSE(model.Sync());
    EXPECT_EQ(model.rowCount(), 2);
    model.ShowOnly({0, 5});
    EXPECT_EQ(text(1), QStringLiteral("r5"));
    model.ShowEvery();
    EXPECT_EQ(model.rowCount(), 6);
    EXPECT_EQ(text(3), QStringLiteral("R3"));

    model.ShowOnly({4});
    list.Clear();
    add("new");
    EXPECT_TRUE(model.Sync());
    EXPECT_FALSE(model.Narrowed());
    EXPECT_EQ(model.rowCount(), 1);
}

// Narrowed, a tree of threads keeps the rows the filter kept whose originals it kept too.
TEST(ItemModels, ListModelNarrowedTreeKeepsARowUnderItsKeptOriginal) {
    vm::ContentsList list;
    vm::shell::ListModel model(list, &codePage);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    list.SetColumns({{"Subj", 1}});
    for (const char* name : {"r0", "r1", "r2", "r3", "r4"})
        list.AddRow({name, name, {}, vm::RowKind::UnreadMessage, 4});
    const int indents[] = {0, 1, 2, 0, 1};
    for (std::size_t i = 0; i < 5; ++i) list.SetIndent(i, indents[i]);
    model.Sync();
    ASSERT_TRUE(model.Threaded());
    model.ShowOnly({0, 2, 3, 4});  // r2's original r1 is left out
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.FlatRow(model.index(1, 0)), 3);
    EXPECT_EQ(model.rowCount(model.IndexOfRow(0)), 0);
    EXPECT_EQ(model.rowCount(model.IndexOfRow(3)), 1);
    EXPECT_FALSE(model.IndexOfRow(1).isValid());
    EXPECT_FALSE(model.IndexOfRow(2).isValid());
    EXPECT_EQ(model.parent(model.IndexOfRow(4)), model.IndexOfRow(3));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    list.SetCell(2, 0, "R2");  // a row the tree does not hold
    list.SetCell(4, 0, "R4");
    model.Sync();
    // The rows changed run from r2 to r4: each one the tree holds is told, r2 not.
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed[0][0].toModelIndex(), model.IndexOfRow(3));
    EXPECT_EQ(changed[1][0].toModelIndex(), model.IndexOfRow(4));
    model.ShowEvery();
    EXPECT_EQ(model.rowCount(model.IndexOfRow(0)), 1);
    EXPECT_EQ(model.rowCount(model.IndexOfRow(1)), 1);
}

TEST(ItemModels, ListModelReportsAddedAndChangedRows) {
    vm::ContentsList list;
    vm::shell::ListModel model(list, &codePage);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    list.SetColumns({{"Name", 0.5}, {"Size", 0.5}});
    auto add = [&](const char* name) {
        vm::Row row;
        row.key = name;
        row.text = name;
        row.sub = {"1"};
        list.AddRow(std::move(row));
    };
    for (const char* name : {"c", "a", "b"}) add(name);
    EXPECT_TRUE(model.Sync());
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    add("d");
    add("e");
    EXPECT_FALSE(model.Sync());
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), 3);
    EXPECT_EQ(inserted[0][2].toInt(), 4);
    EXPECT_EQ(model.rowCount(), 5);
    EXPECT_EQ(changed.count(), 0);

    list.selected = 1;
    list.SetKind(1, vm::RowKind::ReadMessage);
    EXPECT_FALSE(model.Sync());
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex(), model.index(1, 0));
    EXPECT_EQ(changed[0][1].toModelIndex(), model.index(1, 1));
    EXPECT_FALSE(model.Sync());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(resets.count(), 0);

    list.SortOnce();
    EXPECT_TRUE(model.Sync());
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(model.data(model.index(0, 0), Qt::DisplayRole).toString(), QStringLiteral("a"));
    list.Clear();
    add("x");
    EXPECT_TRUE(model.Sync());
    EXPECT_EQ(resets.count(), 2);
    EXPECT_EQ(model.rowCount(), 1);
}

}  // namespace
