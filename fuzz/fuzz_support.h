// What every fuzz target shares: one program folder reused by every run, reset between runs,
// and the framing that packs several files into one input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/fakes.h"

namespace vm::fuzz {

namespace fs = std::filesystem;

// Inputs that stand for several files hold them one after the other, split by this line. A
// mutation that damages a separator merges two files, which is one more hostile case.
inline constexpr std::string_view kSeparator = "\n=VMFUZZ=\n";

// Exactly `count` parts: missing ones are empty, and the last one keeps any further separators.
inline std::vector<std::string> SplitParts(std::string_view data, std::size_t count) {
    std::vector<std::string> parts;
    while (parts.size() + 1 < count) {
        const auto at = data.find(kSeparator);
        if (at == std::string_view::npos) break;
        parts.emplace_back(data.substr(0, at));
        data.remove_prefix(at + kSeparator.size());
    }
    parts.emplace_back(data);
    parts.resize(count);
    return parts;
}

inline std::string JoinParts(const std::vector<std::string>& parts) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += kSeparator;
        out += parts[i];
    }
    return out;
}

inline void Put(const fs::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The BBS every target works on; its download folder is the test app's.
inline constexpr const char* kBbs = "FZ";
inline constexpr const char* kPacket = "FZ.MO1";

// A program folder made once per process (a fresh one per run would cost more than the run),
// with every folder and the model emptied before each run.
inline vm::testing::TestApp& App() {
    static vm::testing::TestApp app;
    return app;
}

inline void EmptyTree(const fs::path& folder) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) fs::remove_all(entry.path(), ec);
}

inline vm::testing::TestApp& FreshApp() {
    auto& app = App();
    for (const auto& folder : {app.root, app.downloads}) {
        EmptyTree(folder);
    }
    for (const char* name : {"Data", "Work", "Out"}) fs::create_directories(app.root / name);
    app.browser = Browser{};
    app.settings = Settings{};
    app.window = WindowState{};
    app.prompts.shown.clear();
    app.prompts.answers.clear();
    app.prompts.files.clear();
    app.prompts.fallback = Answer::No;
    app.info.Clear();
    app.messagePane.Clear();
    return app;
}

// Run before a broken promise ends the process: a target that limits what may be written
// lifts the limit here, so that the finding reaches its artifact file.
inline void (*beforeBroken)() = nullptr;

// Fails the run loudly: a broken promise of the code is a finding like a crash.
[[noreturn]] inline void Broken(const char* what) {
    if (beforeBroken) beforeBroken();
    std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
    std::abort();
}
#define VM_FUZZ_CHECK(condition)                          \
    do {                                                  \
        if (!(condition)) ::vm::fuzz::Broken(#condition); \
    } while (0)

}  // namespace vm::fuzz
