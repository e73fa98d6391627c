// The large files of a packet unpacked into Work behind the window: the area list shows as soon
// as the small files are there, while a thread of its own writes the headers and texts. Each
// file appears whole under its name or not at all, so a reader that waits for its name never
// sees half of one.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "store/archive.h"

namespace vm {

class BackgroundUnpacking {
  public:
    BackgroundUnpacking() = default;
    BackgroundUnpacking(const BackgroundUnpacking&) = delete;
    BackgroundUnpacking& operator=(const BackgroundUnpacking&) = delete;
    ~BackgroundUnpacking();

    // Writes `entries` of `archive` into `folder`, in their order, on a thread of its own. One
    // unpacking at a time: a running one is stopped first.
    void Start(const std::filesystem::path& archive, const std::filesystem::path& folder,
               std::vector<DeferredEntry> entries);
    // Stops the writing (the file begun is not left behind) and waits for the thread. What it
    // had not written stays unwritten: Failed() then tells so.
    void Stop();

    // Whether a file of that name (in any case) is still to be written.
    bool Pending(std::string_view name) const;
    // Its size as the archive declares it, while it is pending.
    std::optional<std::uint64_t> PendingSize(std::string_view name) const;
    // Whether anything is still to be written.
    bool Busy() const;
    // Waits up to `most` until `name` is written, or everything is when it is empty; true once
    // nothing is left to wait for (written, failed or stopped).
    bool WaitFor(std::string_view name, std::chrono::milliseconds most);

    struct State {
        std::uint64_t done = 0, total = 0;  // bytes
        std::string writing;                // the name being written
        bool failed = false;                // an entry could not be written, or it was stopped
        bool folderFailed = false;          // Work refused a file (as against the archive)
        std::string error;
    };
    State Now() const;

  private:
    void Run();
    bool PendingLocked(std::string_view name) const;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::filesystem::path archive_, folder_;
    std::vector<DeferredEntry> entries_;
    std::size_t written_ = 0;  // entries written, in order
    bool running_ = false;
    State state_;
};

}  // namespace vm
