// What a command did, for the shell to present: whether it was done, the file it wrote (or
// removed), and the line for the status bar. The core says it; the shell never works it out
// from the disk.
#pragma once

#include <filesystem>
#include <string>

namespace vm {

struct Outcome {
    bool done = false;
    std::filesystem::path file;  // the file written or removed; empty when none
    std::string notice;          // for the status bar; empty when there is nothing to say

    explicit operator bool() const { return done; }
};

}  // namespace vm
