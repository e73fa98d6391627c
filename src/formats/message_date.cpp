/*
 * Turns date texts and second counts into 14-digit strings whose text order is their time order,
 * and reads such strings back into parts. The field reader cuts its input into tokens and makes
 * one pass over them, taking the first time it can read and the first date pattern it meets. The
 * seconds reader works by calendar arithmetic instead. Both fill a DateParts and end in the same
 * formatter, and an empty string stands for no date.
 */
#include "formats/message_date.h"

#include <array>
#include <cctype>
#include <span>
#include <vector>

namespace vm {
namespace {

// An empty piece is not a number, so "10:" fails in ReadTime instead of reading as 10:00.
bool AllDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// Checks nothing itself: callers must have passed the text through AllDigits first.
int Number(std::string_view s) {
    int n = 0;
    for (char c : s) n = n * 10 + (c - '0');
    return n;
}

// Only the first three letters count, in either case, so "December" gives 12 as "dec" does; 0
// means no month.
int MonthOf(std::string_view word) {
    static constexpr std::array<const char*, 12> kMonths = {
        "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
    if (word.size() < 3) return 0;
    for (std::size_t m = 0; m < kMonths.size(); ++m) {
        bool same = true;
        for (std::size_t i = 0; i < 3; ++i) {
            const char c =
                word[i] >= 'A' && word[i] <= 'Z' ? static_cast<char>(word[i] + 32) : word[i];
            same = same && c == kMonths[m][i];
        }
        if (same) return static_cast<int>(m) + 1;
    }
    return 0;
}

// Two digits turn at 80: "79" is 2079 and "80" is 1980. A length other than 2 or 4 gives -1, which
// SortableMessageDate turns into "".
int FullYear(std::string_view digits) {
    const int y = Number(digits);
    if (digits.size() == 4) return y;
    if (digits.size() == 2) return y < 80 ? 2000 + y : 1900 + y;
    return -1;
}

// Every listed row's Date cell is made here, so the digits are written out by hand.
std::string Format(const DateParts& d) {
    std::string text(14, '0');
    // Digits go in from the right over the '0' fill, so 7 in width 2 becomes "07"; digits beyond
    // the width are lost.
    const auto put = [&](std::size_t at, int value, std::size_t width) {
        for (std::size_t i = width; i-- > 0; value /= 10)
            text[at + i] = static_cast<char>('0' + value % 10);
    };
    put(0, d.year, 4);
    put(4, d.month, 2);
    put(6, d.day, 2);
    put(8, d.hour, 2);
    put(10, d.minute, 2);
    put(12, d.second, 2);
    return text;
}

// "h:mm" or "hh:mm:ss" into the time of `d`.
bool ReadTime(std::string_view token, DateParts& d) {
    int parts[3] = {0, 0, 0};
    int count = 0;
    while (count < 3) {
        const auto colon = token.find(':');
        const std::string_view piece = token.substr(0, colon);
        if (!AllDigits(piece) || piece.size() > 2) return false;
        parts[count++] = Number(piece);
        if (colon == std::string_view::npos) break;
        token.remove_prefix(colon + 1);
    }
    // `d` is written after the checks, so a refused token leaves it untouched and a later one can
    // still supply the time.
    if (count < 2 || parts[0] > 23 || parts[1] > 59 || parts[2] > 59) return false;
    d.hour = parts[0];
    d.minute = parts[1];
    d.second = parts[2];
    return true;
}

}  // namespace

std::string SortableMessageDate(std::string_view field) {
    // The tokens in place: an FTI date (20 bytes) has ten at most, a longer field spills.
    std::array<std::string_view, 16> inPlace;
    std::vector<std::string_view> spilled;
    std::size_t count = 0;
    std::size_t i = 0;
    while (i < field.size()) {
        while (i < field.size() && (field[i] == ' ' || field[i] == ',')) ++i;
        const std::size_t start = i;
        while (i < field.size() && field[i] != ' ' && field[i] != ',' && field[i] != '\0') ++i;
        if (i > start) {
            const std::string_view token = field.substr(start, i - start);
            // The 17th token moves the first sixteen into the vector, so that the span below
            // covers one unbroken run.
            if (count == inPlace.size()) spilled.assign(inPlace.begin(), inPlace.end());
            if (count < inPlace.size())
                inPlace[count] = token;
            else
                spilled.push_back(token);
            ++count;
        }
        // A NUL ends the text. Neither inner loop steps over it, so without this break the outer
        // loop would never end.
        if (i < field.size() && field[i] == '\0') break;
    }
    const std::span<const std::string_view> tokens =
        spilled.empty() ? std::span<const std::string_view>(inPlace.data(), count)
                        : std::span<const std::string_view>(spilled);
    DateParts d;
    bool dated = false, timed = false;
    for (std::size_t t = 0; t < tokens.size(); ++t) {
        const std::string_view tok = tokens[t];
        if (!timed && tok.find(':') != std::string_view::npos) {
            timed = ReadTime(tok, d);
            continue;
        }
        if (dated) continue;
        // "12-22-26": month, day, year.
        if (tok.size() >= 8 && tok[2] == '-' && tok[5] == '-' && AllDigits(tok.substr(0, 2)) &&
            AllDigits(tok.substr(3, 2)) && AllDigits(tok.substr(6))) {
            d.month = Number(tok.substr(0, 2));
            d.day = Number(tok.substr(3, 2));
            d.year = FullYear(tok.substr(6));
            dated = true;
            continue;
        }
        // "22 Dec 26": day, month, year.
        if (AllDigits(tok) && tok.size() <= 2 && t + 2 < tokens.size() &&
            MonthOf(tokens[t + 1]) > 0 && AllDigits(tokens[t + 2])) {
            d.day = Number(tok);
            d.month = MonthOf(tokens[t + 1]);
            d.year = FullYear(tokens[t + 2]);
            dated = true;
            t += 2;
        }
    }
    // Without a readable time the hour, minute and second stay 0: "22 Dec 26" gives
    // "20261222000000".
    if (!dated || d.year < 0 || d.month < 1 || d.month > 12 || d.day < 1 || d.day > 31) return {};
    return Format(d);
}

std::string SortableDateOfSeconds(long long localSeconds) {
    // Days since 1970 into a civil date (Howard Hinnant's algorithm).
    long long days = localSeconds / 86400;
    long long rest = localSeconds % 86400;
    // Division truncates toward zero, so times before 1970 need a borrow: -1 becomes day -1,
    // second 86399, which is 23:59:59 on 31 December 1969.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Day 0 moves to 1 March of year 0, which puts the leap day at the end of a counted year. Day
    // 0 of 1970 becomes 719468: era 4, doe 135080, yoe 369, doy 306, mp 10, hence 1 January 1970.
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long doe = days - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    DateParts d;
    d.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    d.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February close the March-based year, so they belong to the next calendar year.
    d.year = static_cast<int>(yoe + era * 400 + (d.month <= 2 ? 1 : 0));
    d.hour = static_cast<int>(rest / 3600);
    d.minute = static_cast<int>(rest / 60 % 60);
    d.second = static_cast<int>(rest % 60);
    // Format has four places for the year.
    if (d.year < 0 || d.year > 9999) return {};
    return Format(d);
}

// Tests the form and not the ranges, so month 99 passes; `out` is unchanged on false.
bool ParseSortableDate(std::string_view s, DateParts& out) {
    if (s.size() != 14 || !AllDigits(s)) return false;
    out.year = Number(s.substr(0, 4));
    out.month = Number(s.substr(4, 2));
    out.day = Number(s.substr(6, 2));
    out.hour = Number(s.substr(8, 2));
    out.minute = Number(s.substr(10, 2));
    out.second = Number(s.substr(12, 2));
    return true;
}

}  // namespace vm
