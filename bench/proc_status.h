// A figure of this process as Linux keeps it in /proc/self/status ("VmRSS", "VmHWM", ...), in
// kilobytes; -1 when there is none.
#pragma once

#include <fstream>
#include <string>
#include <string_view>

inline long StatusKb(std::string_view field) {
    std::ifstream status("/proc/self/status");
    const std::string start = std::string(field) + ":";
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(start, 0) == 0) return std::stol(line.substr(start.size()));
    return -1;
}
