/*
 * Runs the extraction of deferred entries on a worker thread while other threads ask what is still
 * to come. `written_` splits `entries_`: the indices below it are in the folder, those from it on
 * are pending. Start joins an earlier worker before it refills the shared fields, and Run moves
 * `written_` and `state_` on under the mutex from the callbacks of ExtractDeferred, waking
 * WaitFor.
 */
#include "store/background_unpacking.h"

#include "store/files.h"

namespace vm {

BackgroundUnpacking::~BackgroundUnpacking() {
    Stop();
}

void BackgroundUnpacking::Start(const std::filesystem::path& archive,
                                const std::filesystem::path& folder,
                                std::vector<DeferredEntry> entries) {
    // Joined before the mutex is taken: the old worker's callbacks need it to finish.
    Stop();
    const std::lock_guard lock(mutex_);
    archive_ = archive;
    folder_ = folder;
    entries_ = std::move(entries);
    written_ = 0;
    state_ = State{};
    for (const DeferredEntry& e : entries_) state_.total += e.size;
    stop_ = false;
    if (entries_.empty()) return;
    running_ = true;
    try {
        thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        running_ = false;
        state_.failed = true;
        state_.error = "no thread to unpack with";
    }
}

void BackgroundUnpacking::Run() {
    std::uint64_t before = 0;  // bytes of the entries written
    const ArchiveResult result = ExtractDeferred(
        archive_, folder_, entries_,
        [&](std::size_t entry, std::uint64_t bytes) {
            const std::lock_guard lock(mutex_);
            // `bytes` counts within the entry: 20 bytes into the second entry after a first of 100
            // gives 120.
            state_.done = before + bytes;
            state_.writing = entries_[entry].name;
        },
        [&](std::size_t entry) {
            // Whole under its name: readers waiting for it go on.
            const std::lock_guard lock(mutex_);
            before += entries_[entry].size;
            written_ = entry + 1;
            changed_.notify_all();
        },
        stop_);
    const std::lock_guard lock(mutex_);
    // The result decides: bytes of an entry begun but dropped leave `done` again, 120 falling back
    // to 100.
    written_ = result.written.size();
    state_.done = 0;
    for (std::size_t k = 0; k < written_; ++k) state_.done += entries_[k].size;
    // A stop leaves `ok` true, so the count of entries has to show it.
    if (!result.ok || written_ < entries_.size()) {
        state_.failed = true;
        state_.folderFailed = result.folderFailed;
        state_.error = result.ok ? "stopped" : result.error;
    }
    state_.writing.clear();
    running_ = false;
    changed_.notify_all();
}

void BackgroundUnpacking::Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

bool BackgroundUnpacking::PendingLocked(std::string_view name) const {
    // What a failed or stopped unpacking never wrote stays pending: nothing may read it as if
    // it were there.
    for (std::size_t k = written_; k < entries_.size(); ++k)
        if (EqualsNoCase(entries_[k].name, name)) return true;
    return false;
}

bool BackgroundUnpacking::Pending(std::string_view name) const {
    const std::lock_guard lock(mutex_);
    return PendingLocked(name);
}

std::optional<std::uint64_t> BackgroundUnpacking::PendingSize(std::string_view name) const {
    const std::lock_guard lock(mutex_);
    for (std::size_t k = written_; k < entries_.size(); ++k)
        if (EqualsNoCase(entries_[k].name, name)) return entries_[k].size;
    return std::nullopt;
}

bool BackgroundUnpacking::Busy() const {
    const std::lock_guard lock(mutex_);
    return running_;
}

bool BackgroundUnpacking::WaitFor(std::string_view name, std::chrono::milliseconds most) {
    std::unique_lock lock(mutex_);
    // A failed or stopped run also ends the wait with true, so true alone does not prove that the
    // file is there. A timeout gives false.
    return changed_.wait_for(lock, most,
                             [&] { return !running_ || (!name.empty() && !PendingLocked(name)); });
}

BackgroundUnpacking::State BackgroundUnpacking::Now() const {
    const std::lock_guard lock(mutex_);
    return state_;
}

}  // namespace vm
