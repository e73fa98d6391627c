// A message's date as a text that sorts as the date does: "YYYYMMDDhhmmss", read from the
// date field of a header as doors write it, or from seconds of the local clock. The window
// shows it in the user's own form; the listing sorts its cells as text.
#pragma once

#include <string>
#include <string_view>

namespace vm {

// "22 Dec 26  10:00:00" (FidoNet), "Tue 22 Dec 26 10:00" (SEAdog), "12-22-26 10:00" (QWK),
// with two- or four-digit years (two digits under 80 are of this century). "" when the field
// holds no date.
std::string SortableMessageDate(std::string_view field);
// Seconds since 1970 as the local clock reads them (Clock::LocalFromUtc).
std::string SortableDateOfSeconds(long long localSeconds);

// The parts of a sortable date; false for "" or anything not of that form.
struct DateParts {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
bool ParseSortableDate(std::string_view sortable, DateParts& out);

}  // namespace vm
