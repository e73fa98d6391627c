#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/browser.h"

namespace vm {
namespace {

ContentsList ListOf(const std::vector<std::pair<std::string, std::string>>& keysAndFrom) {
    ContentsList list;
    for (const auto& [key, from] : keysAndFrom)
        list.AddRow({key, key, {from}, RowKind::UnreadMessage, 4});
    return list;
}

std::vector<std::string> Keys(const ContentsList& list) {
    std::vector<std::string> keys;
    for (const auto& row : list.Rows()) keys.push_back(row.key);
    return keys;
}

TEST(ContentsListTest, SortingKeepsEqualCellsInTheirOrderBothWays) {
    auto list = ListOf({{"1", "Bob"}, {"2", "Ann"}, {"3", "Bob"}, {"4", "Ann"}, {"5", "Cy"}});
    list.sortColumn = 1;
    list.SortOnce();
    EXPECT_EQ(Keys(list), (std::vector<std::string>{"2", "4", "1", "3", "5"}));
    list.sortAscending = false;
    list.SortOnce();
    EXPECT_EQ(Keys(list), (std::vector<std::string>{"5", "1", "3", "2", "4"}));
}

TEST(ContentsListTest, TheSelectionFollowsItsRowAndRowsKeepTheirCells) {
    auto list = ListOf({{"1", "Cy"}, {"2", "Ann"}, {"3", "Bob"}});
    list.selected = 0;
    const auto before = list.revision;
    list.sortColumn = 1;
    list.SortOnce();
    ASSERT_NE(list.Selected(), nullptr);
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

}  // namespace
}  // namespace vm
