#include "model/ports.h"

#include <chrono>
#include <clocale>
#include <cstdio>

#include "formats/codecs.h"

namespace vm {

long long ToLocalSeconds(std::time_t t) {
    std::tm local{};
    localtime_r(&t, &local);
    std::tm asUtc = local;
    // timegm reads the broken-down local time as if it were UTC: the wall clock in seconds.
    return static_cast<long long>(timegm(&asUtc));
}

std::string SystemClock::GroupedNumber(std::uintmax_t value) const {
    // The locale the program runs in (Qt takes the user's at start).
    const std::lconv* numeric = std::localeconv();
    if (!numeric || !numeric->thousands_sep || !numeric->grouping) return std::to_string(value);
    return GroupDigits(value, numeric->thousands_sep, numeric->grouping);
}

long long SystemClock::NowLocalSeconds() const {
    return ToLocalSeconds(std::time(nullptr));
}

long long SystemClock::NowUtcSeconds() const {
    return static_cast<long long>(std::time(nullptr));
}

long long SystemClock::LocalFromUtc(long long utcSeconds) const {
    return ToLocalSeconds(static_cast<std::time_t>(utcSeconds));
}

long long SystemClock::UtcFromLocal(long long localSeconds) const {
    const std::time_t t = static_cast<std::time_t>(localSeconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    tm.tm_isdst = -1;  // the zone's own rule for that day
    return static_cast<long long>(std::mktime(&tm));
}

static std::string Format(long long localSeconds, const char* pattern) {
    std::time_t t = static_cast<std::time_t>(localSeconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[64];
    std::strftime(buf, sizeof buf, pattern, &tm);
    return buf;
}

// The date forms of the user's locale (the program sets it from the environment at start):
// the short date with hours and minutes, and the short date with the long time.
std::string SystemClock::ShortDateTime(long long localSeconds) const {
    return Format(localSeconds, "%x %H:%M");
}

std::string SystemClock::GeneralDateTime(long long localSeconds) const {
    return Format(localSeconds, "%x %X");
}

}  // namespace vm
