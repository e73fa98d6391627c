#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "model/browser.h"
#include "store/files.h"
#include "support/fakes.h"
#include "support/packet_builder.h"

namespace vm {
namespace {

// The second string of each pair becomes the first extra cell, the one sort column 1 reads. The
// row's own text is its key.
ContentsList ListOf(const std::vector<std::pair<std::string, std::string>>& keysAndFrom) {
    ContentsList list;
    for (const auto& [key, from] : keysAndFrom)
        list.AddRow({key, key, {from}, RowKind::UnreadMessage, 4});
    return list;
}

Row R(std::string key, std::string text) {
    return {std::move(key), std::move(text), {}, RowKind::Area, 4};
}

std::vector<std::string> Keys(const ContentsList& list) {
    std::vector<std::string> keys;
    for (const auto& row : list.Rows()) keys.push_back(row.key);
    return keys;
}

TEST(ContentsListTest, SortingKeepsEqualCellsInTheirOrderBothWays) {
    auto list = ListOf({{"1", "Bob"}, {"2", "Ann"}, {"3", "Bob"}, {"4", "Ann"}, {"5", "Cy"}});
    list.sortColumn = 1;
    // Ann's rows 2 and 4 come first in the order they were added, then Bob's 1 and 3, then Cy's 5.
    list.SortOnce();
    EXPECT_EQ(Keys(list), (std::vector<std::string>{"2", "4", "1", "3", "5"}));
    list.sortAscending = false;
    list.SortOnce();
    // Descending is not the ascending result read backwards, which would give 5, 3, 1, 4, 2. Equal
    // cells still stand in their earlier order, 1 before 3 and 2 before 4.
    EXPECT_EQ(Keys(list), (std::vector<std::string>{"5", "1", "3", "2", "4"}));
}

TEST(ContentsListTest, TheSelectionFollowsItsRowAndRowsKeepTheirCells) {
    auto list = ListOf({{"1", "Cy"}, {"2", "Ann"}, {"3", "Bob"}});
    list.selected = 0;
    const auto before = list.revision;
    list.sortColumn = 1;
    list.SortOnce();
    ASSERT_TRUE(list.HasSelection());
    EXPECT_EQ(list.Selected()->key, "1");
    EXPECT_EQ(list.selected, 2);
    EXPECT_EQ(list.Rows()[0].Cell(1), "Ann");
    EXPECT_EQ(list.Rows()[0].text, "2");
    EXPECT_GT(list.revision, before);
}

TEST(ContentsListTest, SortingWithoutASelectionSelectsNothing) {
    auto list = ListOf({{"1", "Cy"}, {"2", "Ann"}});
    list.sortColumn = 1;
    list.SortOnce();
    EXPECT_EQ(list.selected, -1);
    EXPECT_EQ(Keys(list), (std::vector<std::string>{"2", "1"}));
}

// Cells that agree on their first sixteen bytes or differ only past their end, NULs and high
// bytes included, sort as whole texts compare, equal ones kept in their order.
TEST(ContentsListTest, SortingOrdersCellsAsTheirWholeBytesCompare) {
    using namespace std::string_literals;
    // The s suffix keeps the NULs that a plain literal would end at. Bytes from 0x80 up compare as
    // unsigned, so "\x80" belongs after the ASCII texts, not before them.
    const std::vector<std::string> cells = {"abcdefghijklmnopY",
                                            "abcdefghijklmnop",
                                            "",
                                            "abcdefghijklmnopX",
                                            "a\0"s,
                                            "a",
                                            "abcdefghijklmnop\0"s,
                                            "\xE9t\xE9",
                                            "abcdefgh",
                                            "abcdefghijklmnopX",
                                            "\x80",
                                            "a",
                                            "abcdefghijklmnopXa",
                                            "ab",
                                            "",
                                            "a\0b"s};
    ContentsList list;
    for (std::size_t i = 0; i < cells.size(); ++i)
        list.AddRow({std::to_string(i), "", {cells[i]}, RowKind::UnreadMessage, 4});
    for (const bool ascending : {true, false}) {
        std::vector<std::size_t> expected(cells.size());
        for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = i;
        // Descending swaps the operands instead of reversing the result, so equal cells keep their
        // order: the empty cells stay 2 before 14 in both runs.
        std::stable_sort(expected.begin(), expected.end(), [&](std::size_t a, std::size_t b) {
            return ascending ? cells[a] < cells[b] : cells[b] < cells[a];
        });
        // Each run starts from the rows in their first order.
        ContentsList run = list;
        run.sortColumn = 1;
        run.sortAscending = ascending;
        run.SortOnce();
        std::vector<std::string> keys;
        for (std::size_t i : expected) keys.push_back(std::to_string(i));
        EXPECT_EQ(Keys(run), keys) << (ascending ? "ascending" : "descending");
    }
}

TEST(ContentsListTest, AKeyAlreadyInTheListIsNotAddedAgain) {
    ContentsList list;
    // Enough rows for the key table to grow several times.
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(list.AddRow(R(std::to_string(i), std::to_string(i))));
    EXPECT_FALSE(list.AddRow(R("42", "again")));
    list.AddNewRow(R("new", "unchecked"));
    EXPECT_FALSE(list.AddRow(R("new", "again")));

    // Sorting moves the rows under the table; the check still finds every key.
    list.sortAscending = false;
    list.SortOnce();
    ASSERT_EQ(list.Rows().front().key, "new");
    for (const char* key : {"0", "7", "99", "new"}) EXPECT_FALSE(list.AddRow(R(key, ""))) << key;
    EXPECT_TRUE(list.AddRow(R("100", "100")));

    // A row put in another's place counts under its own key.
    Row renamed = list.Rows().front();
    const std::string old = renamed.key;
    renamed.key = "renamed";
    list.SetRow(0, renamed);
    EXPECT_FALSE(list.AddRow(R("renamed", "")));
    EXPECT_TRUE(list.AddRow(R(old, "")));
    EXPECT_EQ(list.Size(), 103u);

    list.Clear();
    EXPECT_TRUE(list.AddRow(R("42", "")));
    EXPECT_EQ(list.Size(), 1u);
}

TEST(ContentsListTest, ItRecordsWhetherTheRowsWereReplacedOrChangedInPlace) {
    ContentsList list;
    list.AddRow(R("a", "A"));
    list.AddRow(R("b", "B"));
    list.AddRow(R("c", "C"));
    list.ForgetChanges();
    const std::uint64_t generation = list.generation;

    // Rows added and rows changed in place keep the listing.
    list.AddRow(R("d", "D"));
    EXPECT_EQ(list.ChangedRows(), (std::pair<std::size_t, std::size_t>{0, 0}));
    list.SetKind(2, RowKind::ReadMessage);
    EXPECT_EQ(list.ChangedRows(), (std::pair<std::size_t, std::size_t>{2, 3}));
    list.SetRow(1, R("b", "B2"));
    EXPECT_EQ(list.ChangedRows(), (std::pair<std::size_t, std::size_t>{1, 3}));
    list.ForgetChanges();
    list.SetIndent(3, 1);
    list.SetIndent(0, 2);
    EXPECT_EQ(list.ChangedRows(), (std::pair<std::size_t, std::size_t>{0, 4}));
    // Reading a row, the selected one too, changes nothing.
    list.ForgetChanges();
    list.selected = 1;
    EXPECT_EQ(list.Selected()->text, "B2");
    EXPECT_EQ(list.ChangedRows(), (std::pair<std::size_t, std::size_t>{0, 0}));
    EXPECT_EQ(list.generation, generation);

    // A new order, new columns or a new listing replace them.
    for (int step = 0; step < 3; ++step) {
        const std::uint64_t before = list.generation;
        if (step == 0) list.SortOnce();
        if (step == 1) list.SetColumns({{"Name", 1}});
        if (step == 2) list.Clear();
        EXPECT_NE(list.generation, before) << step;
    }
    EXPECT_EQ(list.ChangedRows(), (std::pair<std::size_t, std::size_t>{0, 0}));
}

// A change in place says itself what changed: the row, and the revision the views watch.
TEST(ContentsListTest, SetKindAndSetCellNoteTheirRow) {
    ContentsList list;
    for (const char* key : {"a", "b", "c"}) list.AddRow({key, key, {}, RowKind::UnreadMessage, 4});
    list.ForgetChanges();
    const auto before = list.revision;
    list.SetKind(1, RowKind::ReadMessage);
    EXPECT_EQ(list.Rows()[1].kind, RowKind::ReadMessage);
    EXPECT_EQ(list.ChangedRows(), (std::pair<std::size_t, std::size_t>{1, 2}));
    EXPECT_GT(list.revision, before);
    const auto after = list.revision;
    list.SetKind(1, RowKind::ReadMessage);  // no change, nothing to show again
    list.SetKind(7, RowKind::ReadMessage);  // no such row
    EXPECT_EQ(list.revision, after);
    list.SetCell(2, 3, "7");
    EXPECT_EQ(list.Rows()[2].Cell(3), "7");
    EXPECT_EQ(list.ChangedRows(), (std::pair<std::size_t, std::size_t>{1, 3}));
}

// Message rows read from a headers file: the ones the list holds as places and one whose area
// no slot can hold, kept whole, read out alike; a place past the file's end reads as nothing.
TEST(ContentsListTest, MessageRowsOfTheHeadersReadOutAlikeHoweverTheyAreHeld) {
    testing::TempFolder folder;
    testing::PacketSpec spec;
    testing::BuilderArea area{"1", "ONE", "One", 1, {}, std::nullopt, true};
    for (const char* from : {"Ann", "Bob", "Cy"}) {
        testing::BuilderMessage m;
        m.from = from;
        m.to = "All";
        m.subject = std::string("About ") + from;
        m.text = "Hello\r\n";
        area.messages.push_back(m);
    }
    spec.areas = {area};
    const fs::path fti = folder.Path() / "DEMO.FTI";
    ASSERT_TRUE(WriteFileAtomically(fti, testing::BuildPacketFiles(spec).fti));

    ContentsList list;
    list.SetHeaders(std::make_shared<ListedHeaders>(fti, LongHeaders{}, std::nullopt));
    list.AddMessageRow(0, 1, 1, MarkCode::Unread);
    list.AddMessageRow(186, 5000000000L, 2, MarkCode::Read);  // kept whole
    list.AddMessageRow(2 * 186, 1, 3, MarkCode::Unread);
    list.AddMessageRow(40 * 186, 1, 41, MarkCode::Unread);  // past the end
    ASSERT_EQ(list.Size(), 4u);
    const std::vector<std::string> keys = {"#0", "#1", "#2", "#3"};
    for (std::size_t i = 0; i < 3; ++i) {
        const Row row = list.RowAt(i);
        EXPECT_EQ(row.key, keys[i]);
        EXPECT_EQ(list.KeyAt(i), keys[i]);
        EXPECT_EQ(row.text, "0000" + std::to_string(i + 1));
        ASSERT_EQ(row.sub.size(), 4u);
        EXPECT_EQ(row.sub[0], spec.areas[0].messages[i].from);
        EXPECT_EQ(row.sub[2], spec.areas[0].messages[i].subject);
        EXPECT_EQ(row.sub[3], "20261222100000");
        EXPECT_EQ(list.CellAt(i, 3), row.sub[2]);
        const auto key = list.MessageAt(i);
        ASSERT_TRUE(key);
        EXPECT_EQ(key->position, static_cast<long>(i + 1));
        EXPECT_GT(key->textLength, 0);
        EXPECT_EQ(key->date, "22 Dec 26  10:00:00");
    }
    EXPECT_EQ(list.MessageAt(1)->area, 5000000000L);
    EXPECT_EQ(list.MarkedAt(1)->area, 5000000000L);
    EXPECT_EQ(list.KindAt(1), RowKind::ReadMessage);
    for (const std::size_t i : {std::size_t{1}, std::size_t{2}}) {
        list.SetMark(i, MarkCode::Replied);
        EXPECT_EQ(list.RowAt(i).kind, RowKind::RepliedMessage);
        EXPECT_EQ(list.MarkedAt(i)->mark, MarkCode::Replied);
    }
    EXPECT_EQ(list.RowAt(3).text, "");
    EXPECT_EQ(list.MessageAt(3)->textLength, 0);
    // The key table knows the keys of rows held as places too.
    EXPECT_FALSE(list.AddRow(R("#2", "")));
    EXPECT_TRUE(list.AddRow(R("#4", "")));
}

}  // namespace
}  // namespace vm
