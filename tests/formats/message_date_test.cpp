#include "formats/message_date.h"

#include <gtest/gtest.h>

namespace vm {
namespace {

// Date fields as doors and readers write them, and what the Date column sorts them by.
TEST(SortableMessageDate, ReadsTheFormsDoorsWrite) {
    struct Case {
        const char* field;
        const char* sortable;
    };
    for (const Case c : {
             Case{"22 Dec 26  10:00:00", "20261222100000"},   // FidoNet
             Case{"01 Jan 99  23:59:59", "19990101235959"},   // last century
             Case{"Tue 22 Dec 26 10:00", "20261222100000"},   // SEAdog, no seconds
             Case{" 3 Mar 2027 07:05:09", "20270303070509"},  // four-digit year
             Case{"12-22-26 10:00", "20261222100000"},        // QWK
             Case{"22 dec 26 10:00:00", "20261222100000"},    // any case
             Case{"", ""},
             Case{"DDDDDDDDDDDDDDDDDDDD", ""},
             Case{"32 Dec 26  10:00:00", ""},
             Case{"22 Foo 26  10:00:00", ""},
             // A field of more words than a header's holds, the date last.
             Case{"a b c d e f g h i j k l m n o p q r 5 Jun 2031 01:02:03", "20310605010203"},
         }) {
        EXPECT_EQ(SortableMessageDate(c.field), c.sortable) << c.field;
    }
}

TEST(SortableMessageDate, SecondsOfTheClockAndBack) {
    EXPECT_EQ(SortableDateOfSeconds(0), "19700101000000");
    EXPECT_EQ(SortableDateOfSeconds(951782400 + 3661), "20000229010101");  // a leap day
    EXPECT_EQ(SortableDateOfSeconds(-1), "19691231235959");
    DateParts d;
    ASSERT_TRUE(ParseSortableDate("20261222100503", d));
    EXPECT_EQ(d.year, 2026);
    EXPECT_EQ(d.month, 12);
    EXPECT_EQ(d.day, 22);
    EXPECT_EQ(d.hour, 10);
    EXPECT_EQ(d.minute, 5);
    EXPECT_EQ(d.second, 3);
    EXPECT_FALSE(ParseSortableDate("", d));
    EXPECT_FALSE(ParseSortableDate("2026122210050x", d));
}

}  // namespace
}  // namespace vm
