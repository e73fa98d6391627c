#include "model/ports.h"

#include <chrono>
#include <cstdio>

namespace vm {

long long ToLocalSeconds(std::time_t t) {
    std::tm local{};
    localtime_r(&t, &local);
    std::tm asUtc = local;
    // timegm reads the broken-down local time as if it were UTC: the wall clock in seconds.
    return static_cast<long long>(timegm(&asUtc));
}

long long SystemClock::NowLocalSeconds() const {
    return ToLocalSeconds(std::time(nullptr));
}

static std::string Format(long long localSeconds, const char* pattern) {
    std::time_t t = static_cast<std::time_t>(localSeconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[64];
    std::strftime(buf, sizeof buf, pattern, &tm);
    return buf;
}

std::string SystemClock::ShortDateTime(long long localSeconds) const {
    return Format(localSeconds, "%d/%m/%Y %H:%M");
}

std::string SystemClock::GeneralDateTime(long long localSeconds) const {
    return Format(localSeconds, "%d/%m/%Y %H:%M:%S");
}

}  // namespace vm
