#include "navigation/search.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <variant>

#if defined(__x86_64__)
#include <immintrin.h>
#endif
#if defined(__linux__)
#include <sched.h>
#endif

#include "formats/code_page.h"
#include "model/command_surface.h"
#include "navigation/listings.h"
#include "navigation/packets.h"
#include "reading/message_status.h"
#include "reading/unpacked_packet.h"
#include "store/files.h"

namespace vm {

namespace {

constexpr const char* kResultsNodeText = "Search Results";
// How much of a file one read takes: small enough that a reader scans what it read while it
// is still in the core's own cache.
constexpr std::size_t kTextWindow = std::size_t{1} << 18;
// At most this many reader threads; the window hears of their progress this often.
constexpr std::size_t kMostReaders = 8;
constexpr std::chrono::milliseconds kProgressEvery{40};

// The windows the readers read into, kept from one search to the next: a fresh window
// costs its pages' first touch, and giving it back costs every core a flush.
class KeptWindows {
  public:
    // A window and room for a needle's length past it.
    static constexpr std::size_t kSize = kTextWindow + 4096;
    static std::unique_ptr<char[]> Take() {
        {
            const std::lock_guard lock(Mutex());
            auto& kept = Kept();
            if (!kept.empty()) {
                auto window = std::move(kept.back());
                kept.pop_back();
                return window;
            }
        }
        return std::unique_ptr<char[]>(new char[kSize]);
    }
    static void Give(std::unique_ptr<char[]> window) {
        const std::lock_guard lock(Mutex());
        if (Kept().size() < kMostReaders) Kept().push_back(std::move(window));
    }

  private:
    static std::mutex& Mutex() {
        static std::mutex mutex;
        return mutex;
    }
    static std::vector<std::unique_ptr<char[]>>& Kept() {
        static std::vector<std::unique_ptr<char[]>> kept;
        return kept;
    }
};

// Progress in tenths; events run at each new tenth and whenever `often` says so. Returns false
// once the user asked to stop.
bool Step(AppContext& ctx, std::uint64_t done, std::uint64_t total, bool often,
          const bool& cancel) {
    const int tenth = total > 0 ? static_cast<int>(10 * done / total) : 0;
    if (ctx.browser.SetProgressTenth(tenth) || often) ctx.events.ProcessPending();
    return !cancel;
}

// A file a search reads: mapped where it can be, its bytes scanned where they lie, else read
// into each reader's window. The pages of the mapping go back behind the readers, so a search
// holds a few megabytes of a file however large it is.
class SearchedFile {
  public:
    // Mapped for one or two readers, read for more: a copy costs each reader its core's time
    // for every byte, while the kernel's work of mapping is shared among them, and grows
    // with their number.
    SearchedFile(const fs::path& file, std::size_t readers)
        : mapped_(readers <= kMostMappedReaders ? file : fs::path()) {
        if (!mapped_.Data()) read_.emplace(file);
    }
    std::uint64_t Size() const { return read_ ? read_->Size() : mapped_.Size(); }
    // How much of the file a reader takes at a time: what a window holds where the file is
    // read, and more where it is mapped, so that two readers seldom fault on the same table of
    // pages at once.
    std::uint64_t PieceBytes() const { return read_ ? kTextWindow : kMappedPiece; }
    // The pieces the readers take, by the offset each starts at. Once every piece before one
    // has been read, the pages before it go back; pieces not in ascending order keep their
    // pages until the end.
    void WillRead(std::vector<std::uint64_t> starts) {
        if (read_ || !std::is_sorted(starts.begin(), starts.end())) return;
        passed_.assign(starts.size(), 0);
        starts_ = std::move(starts);
    }
    // Runs scan(bytes) over up to `length` bytes from `offset` (fewer at the file's end), piece
    // `k` of those WillRead was told of. False, with scan stopped where it stood, when another
    // program shortened the file meanwhile.
    template <class Scan>
    bool Read(std::size_t k, std::uint64_t offset, std::size_t length, SearchWindow& window,
              Scan&& scan) {
        if (read_) {
            char* into = window.Data(length);
            scan(std::string_view(into, read_->ReadAt(offset, into, length)));
            return true;
        }
        const std::uint64_t size = mapped_.Size();
        const std::string_view bytes(mapped_.Data() + std::min(offset, size),
                                     static_cast<std::size_t>(std::min<std::uint64_t>(
                                         length, size - std::min(offset, size))));
        auto read = [&] { scan(bytes); };
        const bool whole = ReadMappedSafely(read);
        Passed(k);
        return whole;
    }

  private:
    static constexpr std::size_t kMostMappedReaders = 2;
    static constexpr std::uint64_t kMappedPiece = std::uint64_t{2} << 20;
    static constexpr std::uint64_t kGiveBackEvery = std::uint64_t{4} << 20;
    void Passed(std::size_t k) {
        if (k >= passed_.size()) return;
        const std::lock_guard lock(mutex_);
        passed_[k] = 1;
        while (lowest_ < passed_.size() && passed_[lowest_]) ++lowest_;
        // The rest goes with the mapping at the end.
        if (lowest_ == passed_.size()) return;
        if (starts_[lowest_] >= givenBack_ + kGiveBackEvery) {
            mapped_.Release(givenBack_, starts_[lowest_]);
            givenBack_ = starts_[lowest_];
        }
    }

    MappedFile mapped_;
    std::optional<SharedReadFile> read_;
    std::mutex mutex_;
    std::vector<std::uint64_t> starts_;
    std::vector<char> passed_;
    std::size_t lowest_ = 0;
    std::uint64_t givenBack_ = 0;
};

}  // namespace

char* SearchWindow::Data(std::size_t size) {
    if (size > KeptWindows::kSize) {
        // A needle longer than the room kept: a window of its own, not kept.
        if (!large_ || largeSize_ < size) large_.reset(new char[size]), largeSize_ = size;
        return large_.get();
    }
    if (!bytes_) bytes_ = KeptWindows::Take();
    return bytes_.get();
}

SearchWindow::~SearchWindow() {
    if (bytes_) KeptWindows::Give(std::move(bytes_));
}

TextMatcher::TextMatcher(std::string_view needle, const char* codePage) {
    const auto folding = CaseFolding(codePage);
    std::copy(folding.begin(), folding.end(), std::begin(fold_));
    needle_.reserve(needle.size());
    for (char c : needle) needle_ += static_cast<char>(fold_[static_cast<unsigned char>(c)]);
    // Horspool's shifts, over folded bytes: both cases of a letter shift alike.
    const std::size_t n = needle_.size();
    std::fill(std::begin(skip_), std::end(skip_), n);
    for (std::size_t i = 0; i + 1 < n; ++i)
        skip_[static_cast<unsigned char>(needle_[i])] = n - 1 - i;
    if (n < 2) return;
    const auto variants = [&](unsigned char folded, unsigned char(&out)[2]) {
        int count = 0;
        for (int c = 0; c < 256; ++c) {
            if (fold_[c] != folded) continue;
            if (count == 2) return false;
            out[count++] = static_cast<unsigned char>(c);
        }
        if (count == 1) out[1] = out[0];
        return count > 0;
    };
    wide_ = variants(static_cast<unsigned char>(needle_.front()), first_) &&
            variants(static_cast<unsigned char>(needle_.back()), last_);
}

bool TextMatcher::MatchesAt(const unsigned char* at) const {
    const auto* p = reinterpret_cast<const unsigned char*>(needle_.data());
    for (std::size_t k = 1; k + 1 < needle_.size(); ++k)
        if (fold_[at[k]] != p[k]) return false;
    return true;
}

std::size_t TextMatcher::Horspool(std::string_view hay, std::size_t from) const {
    const std::size_t n = needle_.size();
    const auto* h = reinterpret_cast<const unsigned char*>(hay.data());
    const auto* p = reinterpret_cast<const unsigned char*>(needle_.data());
    const unsigned char last = p[n - 1];
    for (std::size_t i = from; i + n <= hay.size();) {
        const unsigned char tail = fold_[h[i + n - 1]];
        if (tail == last) {
            std::size_t k = n - 1;
            while (k > 0 && fold_[h[i + k - 1]] == p[k - 1]) --k;
            if (k == 0) return i;
        }
        i += skip_[tail];
    }
    return std::string_view::npos;
}

#if defined(__x86_64__)
namespace {

// Candidates are the places whose first and last byte both fold right, 64 at a time: a text
// search then runs at about the speed the texts are read.
struct Ends {
    __m256i first0, first1, last0, last1;
};

// Where the 32 places from `at` on have their first and last byte right, a bit each.
__attribute__((target("avx2"), always_inline)) inline std::uint32_t Candidates(
    const unsigned char* at, std::size_t n, const Ends& e) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + n - 1));
    const __m256i ma =
        _mm256_or_si256(_mm256_cmpeq_epi8(a, e.first0), _mm256_cmpeq_epi8(a, e.first1));
    const __m256i mb =
        _mm256_or_si256(_mm256_cmpeq_epi8(b, e.last0), _mm256_cmpeq_epi8(b, e.last1));
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_and_si256(ma, mb)));
}

// From `i` on, the first block of places holding a candidate: its start, with `mask` telling
// which places; `size` (and no bits) once fewer than a block's bytes remain. Nothing is called
// here, so the four byte vectors stay in registers.
__attribute__((target("avx2"))) std::size_t NextCandidates(const unsigned char* h, std::size_t size,
                                                           std::size_t i, std::size_t n,
                                                           const Ends& ends, std::uint64_t& mask) {
    const Ends e = ends;
    // Two blocks a turn: most turns find no candidate and cost one test.
    for (; i + n - 1 + 64 <= size; i += 64) {
        mask = Candidates(h + i, n, e) | std::uint64_t{Candidates(h + i + 32, n, e)} << 32;
        if (mask != 0) return i;
    }
    for (; i + n - 1 + 32 <= size; i += 32) {
        mask = Candidates(h + i, n, e);
        if (mask != 0) return i;
    }
    mask = 0;
    return i;
}

__attribute__((target("avx2"))) std::size_t ScanAvx2(
    const unsigned char* h, std::size_t size, std::size_t from, std::size_t n,
    const unsigned char (&first)[2], const unsigned char (&last)[2], const TextMatcher& m,
    bool (*matches)(const TextMatcher&, const unsigned char*), std::size_t& stoppedAt) {
    const Ends e{_mm256_set1_epi8(static_cast<char>(first[0])),
                 _mm256_set1_epi8(static_cast<char>(first[1])),
                 _mm256_set1_epi8(static_cast<char>(last[0])),
                 _mm256_set1_epi8(static_cast<char>(last[1]))};
    std::size_t i = from;
    for (;;) {
        std::uint64_t mask = 0;
        i = NextCandidates(h, size, i, n, e, mask);
        if (mask == 0) break;
        for (; mask != 0; mask &= mask - 1) {
            const std::size_t at = i + static_cast<std::size_t>(__builtin_ctzll(mask));
            if (matches(m, h + at)) return at;
        }
        // Past the block whose candidates failed: 64 places, or 32 near the end.
        i += i + n - 1 + 64 <= size ? 64 : 32;
    }
    stoppedAt = i;
    return std::string_view::npos;
}

}  // namespace
#endif

std::size_t TextMatcher::Find(std::string_view hay, std::size_t from) const {
    const std::size_t n = needle_.size();
    if (n == 0 || hay.size() < n || from > hay.size() - n) return std::string_view::npos;
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (wide_ && avx2) {
        std::size_t rest = from;
        const auto at = ScanAvx2(
            reinterpret_cast<const unsigned char*>(hay.data()), hay.size(), from, n, first_, last_,
            *this, [](const TextMatcher& m, const unsigned char* p) { return m.MatchesAt(p); },
            rest);
        if (at != std::string_view::npos) return at;
        return Horspool(hay, rest);
    }
#endif
    return Horspool(hay, from);
}

namespace {

// Reader threads kept from one search to the next, parked until the next: starting a thread
// costs about as much as scanning a megabyte. Each runs a task where its caller may run.
class ReaderPool {
  public:
    static ReaderPool& Shared() {
        static ReaderPool pool;
        return pool;
    }
    ~ReaderPool() {
        {
            const std::lock_guard lock(mutex_);
            quitting_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_) t.join();
    }

    // Runs task(worker) for worker in [0, count) on threads of the pool, once each; the
    // number started, 0 when the pool is busy with another caller's or has no thread.
    std::size_t Start(std::size_t count, std::function<void(std::size_t)> task) {
        std::unique_lock lock(mutex_);
        if (running_ > 0) return 0;
        while (threads_.size() < count) {
            try {
                threads_.emplace_back([this, index = threads_.size()] { Park(index); });
            } catch (const std::system_error&) {
                break;  // no more threads to be had: those there do the work
            }
        }
        count = std::min(count, threads_.size());
        if (count == 0) return 0;
        task_ = std::move(task);
        wanted_ = count;
        running_ = count;
#if defined(__linux__)
        allowed_ok_ = ::sched_getaffinity(0, sizeof allowed_, &allowed_) == 0;
#endif
        ++generation_;
        lock.unlock();
        wake_.notify_all();
        return count;
    }
    // Waits up to `most` for the task to end on every thread; true once it has.
    bool WaitFor(std::chrono::milliseconds most) {
        std::unique_lock lock(mutex_);
        return ended_.wait_for(lock, most, [&] { return running_ == 0; });
    }

  private:
    void Park(std::size_t index) {
        std::uint64_t seen = 0;
        for (;;) {
            std::function<void(std::size_t)>* task = nullptr;
            // A search starts its texts right after its headers: a thread that waits on its
            // core a moment is there for them, where one woken anew may queue behind another.
            for (const auto until = std::chrono::steady_clock::now() + kSpinBeforeParking;
                 seen != 0 && generation_.load() == seen &&
                 std::chrono::steady_clock::now() < until;)
                std::this_thread::yield();
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return quitting_ || generation_ != seen; });
                if (quitting_) return;
                seen = generation_;
                if (index >= wanted_) continue;
                task = &task_;
#if defined(__linux__)
                if (allowed_ok_) ::sched_setaffinity(0, sizeof allowed_, &allowed_);
#endif
            }
            (*task)(index);
            const std::lock_guard lock(mutex_);
            if (--running_ == 0) ended_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, ended_;
    std::vector<std::thread> threads_;
    std::function<void(std::size_t)> task_;
    static constexpr std::chrono::microseconds kSpinBeforeParking{500};
    std::atomic<std::uint64_t> generation_{0};
    std::size_t wanted_ = 0, running_ = 0;
    bool quitting_ = false;
#if defined(__linux__)
    cpu_set_t allowed_{};
    bool allowed_ok_ = false;
#endif
};

// Runs job(worker, k) for every k in [0, jobs) on up to `threads` reader threads, each with a
// worker number of its own below `threads`, while the caller waits. `poll` is called on the
// caller's thread about every 40 ms and once at the end; false from it, or `stop` set, leaves
// the jobs not yet begun. Without a thread to be had, the caller runs the jobs. False once
// stopped.
bool RunJobs(std::size_t jobs, std::size_t threads, std::atomic<bool>& stop,
             const std::function<void(std::size_t, std::size_t)>& job,
             const std::function<bool()>& poll) {
    std::atomic<std::size_t> next{0};
    const auto work = [&](std::size_t worker) {
        while (!stop.load(std::memory_order_relaxed)) {
            const std::size_t k = next.fetch_add(1, std::memory_order_relaxed);
            if (k >= jobs) return;
            job(worker, k);
        }
    };
    // The caller is a reader too, between its looks at the window; the pool lends the rest.
    const std::size_t helpers = jobs == 0 ? 0 : std::min(threads, jobs) - 1;
    const std::size_t started =
        helpers == 0 ? 0 : ReaderPool::Shared().Start(helpers, [&](std::size_t w) { work(w + 1); });
    bool going = true;
    for (auto last = std::chrono::steady_clock::now(); !stop.load(std::memory_order_relaxed);) {
        const std::size_t k = next.fetch_add(1, std::memory_order_relaxed);
        if (k >= jobs) break;
        job(0, k);
        if (const auto now = std::chrono::steady_clock::now(); now - last >= kProgressEvery) {
            last = now;
            if (!poll()) going = false, stop = true;
        }
    }
    for (bool all = started == 0; going;) {
        if (started > 0) all = ReaderPool::Shared().WaitFor(kProgressEvery);
        if (stop.load() || !poll()) {
            going = false;
            stop = true;
        }
        if (all) break;
    }
    // Stopped: the jobs begun end first, for they use what the caller holds.
    while (started > 0 && !ReaderPool::Shared().WaitFor(kProgressEvery)) {
    }
    return going;
}

}  // namespace

// A piece of the bytes the texts cover: matches are looked for starting in [from, to), in the
// bytes up to `end` (the needles' length less one further, or the end of the covered run).
struct TextSearch::Piece {
    std::uint64_t from, to, end;
};

TextSearch::TextSearch(const fs::path& file, const std::vector<TextMatcher>& matchers,
                       std::size_t readers)
    : file_(file), matchers_(matchers), readers_(std::max<std::size_t>(1, readers)) {}

std::size_t TextSearch::DefaultReaders() {
    return std::clamp<std::size_t>(UsableCores(), 1, kMostReaders);
}

void TextSearch::Add(std::uint32_t id, TextSpan span) {
    // Headers that name the text just before them share its result: a packet whose every
    // header points at one long text keeps it once, not once per header.
    if (lastId_ && span.offset == lastSpan_.offset && span.length == lastSpan_.length) {
        sameText_.emplace_back(id, *lastId_);
        return;
    }
    lastId_ = id;
    lastSpan_ = span;
    texts_.push_back({span.offset,
                      static_cast<std::uint32_t>(std::min<std::uint64_t>(span.length, UINT32_MAX)),
                      id});
}

void TextSearch::UseOrderedTexts(std::size_t count, TextAt textAt, std::uint64_t from,
                                 std::uint64_t end) {
    ordered_ = std::move(textAt);
    orderedCount_ = count;
    orderedFrom_ = from;
    orderedEnd_ = end;
}

// The matches of each matcher in the piece, as (offset << 8 | matcher). After a match only the
// next text starting beyond it can want another: every text starting at or before the match
// either holds it whole or ends before a later one could end. So a piece finds at most one
// match per text, however often the word comes.
void TextSearch::ScanPiece(const Piece& piece, std::string_view bytes,
                           std::vector<std::uint64_t>& found) {
    bytesRead_.fetch_add(bytes.size(), std::memory_order_relaxed);
    const auto starts = static_cast<std::size_t>(piece.to - piece.from);
    const std::size_t count = Count();
    for (std::size_t k = 0; k < matchers_.size(); ++k) {
        std::size_t from = 0;
        std::optional<std::size_t> next;  // the first text starting past the last match
        for (;;) {
            const std::size_t at = matchers_[k].Find(bytes, from);
            if (at == std::string_view::npos || at >= starts) break;
            const std::uint64_t match = piece.from + at;
            found.push_back(match << 8 | k);
            if (!next) {
                // Found once by halving, then walked forward: the matches come in order.
                std::size_t low = 0, high = count;
                while (low < high) {
                    const std::size_t mid = low + (high - low) / 2;
                    if (At(mid).offset <= match)
                        low = mid + 1;
                    else
                        high = mid;
                }
                next = low;
            }
            while (*next < count && At(*next).offset <= match) ++*next;
            if (*next == count) break;
            const std::uint64_t start = At(*next).offset;
            if (start >= piece.to) break;
            from = static_cast<std::size_t>(start - piece.from);
        }
    }
    done_.fetch_add(starts, std::memory_order_relaxed);
}

bool TextSearch::Finish(const TextProgress& progress) {
    SearchedFile file(file_, readers_);
    const std::uint64_t fileSize = file.Size();
    std::size_t longest = 0;
    for (const TextMatcher& m : matchers_) longest = std::max(longest, m.Size());

    // The runs of bytes the texts cover, cut into pieces of a window each.
    std::vector<Piece> pieces;
    std::uint64_t total = 0;
    const std::uint64_t piece = file.PieceBytes();
    const auto cover = [&](std::uint64_t from, std::uint64_t end) {
        end = std::min(end, fileSize);
        if (end <= from) return;
        total += end - from;
        for (std::uint64_t at = from; at < end; at += piece)
            pieces.push_back(
                {at, std::min(end, at + piece), std::min(end, at + piece + longest - 1)});
    };
    if (ordered_) {
        cover(orderedFrom_, orderedEnd_);
    } else {
        // Texts as a door writes them are in file order already.
        const auto byOffset = [](const Text& a, const Text& b) { return a.offset < b.offset; };
        if (!std::is_sorted(texts_.begin(), texts_.end(), byOffset))
            std::stable_sort(texts_.begin(), texts_.end(), byOffset);
        std::uint64_t runFrom = 0, runEnd = 0;
        for (const Text& t : texts_) {
            if (t.offset >= fileSize) continue;
            const std::uint64_t end = std::min(fileSize, t.offset + t.length);
            if (t.offset > runEnd) {
                cover(runFrom, runEnd);
                runFrom = t.offset;
            }
            runEnd = std::max(runEnd, end);
        }
        cover(runFrom, runEnd);
    }

    std::vector<std::uint64_t> starts(pieces.size());
    for (std::size_t k = 0; k < pieces.size(); ++k) starts[k] = pieces[k].from;
    file.WillRead(std::move(starts));
    std::vector<std::vector<std::uint64_t>> found(pieces.size());
    std::vector<SearchWindow> windows(readers_);
    const bool going = RunJobs(
        longest == 0 ? 0 : pieces.size(), readers_, stop_,
        [&](std::size_t worker, std::size_t k) {
            const Piece& piece = pieces[k];
            file.Read(k, piece.from, static_cast<std::size_t>(piece.end - piece.from),
                      windows[worker],
                      [&](std::string_view bytes) { ScanPiece(piece, bytes, found[k]); });
        },
        [&] { return progress(Done(), total); });
    GiveMatches(found, fileSize);
    return going;
}

void TextSearch::GiveMatches(const std::vector<std::vector<std::uint64_t>>& found,
                             std::uint64_t fileSize) {
    // Each matcher's matches in ascending order: the pieces are, and so is each piece's list.
    std::vector<std::vector<std::uint64_t>> at(matchers_.size());
    bool any = false;
    for (const auto& piece : found)
        for (const std::uint64_t f : piece) {
            at[f & 0xff].push_back(f >> 8);
            any = true;
        }
    if (any) {
        // The texts in blocks, each found its first match by halving and then walked.
        constexpr std::size_t kBlock = std::size_t{1} << 16;
        const std::size_t count = Count();
        std::vector<std::vector<std::uint32_t>> hits((count + kBlock - 1) / kBlock);
        std::atomic<bool> never{false};
        RunJobs(
            hits.size(), readers_, never,
            [&](std::size_t, std::size_t block) {
                const std::size_t first = block * kBlock, last = std::min(count, first + kBlock);
                std::vector<std::size_t> next(matchers_.size());
                for (std::size_t k = 0; k < matchers_.size(); ++k)
                    next[k] = static_cast<std::size_t>(
                        std::lower_bound(at[k].begin(), at[k].end(), At(first).offset) -
                        at[k].begin());
                for (std::size_t t = first; t < last; ++t) {
                    const TextSpan text = At(t);
                    if (text.offset >= fileSize) continue;
                    const std::uint64_t end = std::min(fileSize, text.offset + text.length);
                    bool holds = false;
                    for (std::size_t k = 0; k < matchers_.size(); ++k) {
                        std::size_t& i = next[k];
                        while (i < at[k].size() && at[k][i] < text.offset) ++i;
                        // The first match from the text's start on: no later one ends sooner.
                        if (i < at[k].size() && at[k][i] + matchers_[k].Size() <= end) holds = true;
                    }
                    if (holds) hits[block].push_back(IdOf(t));
                }
            },
            [] { return true; });
        for (const auto& block : hits) hits_.insert(hits_.end(), block.begin(), block.end());
    }
    if (!sameText_.empty()) {
        std::sort(hits_.begin(), hits_.end());
        const std::size_t searched = hits_.size();
        for (const auto& [id, first] : sameText_)
            if (std::binary_search(hits_.begin(), hits_.begin() + searched, first))
                hits_.push_back(id);
    }
}

void TextSearch::Stop() {
    stop_ = true;
}

bool FindInMessage(AppContext& ctx, const std::string& text) {
    ctx.browser.find.text = text;
    ctx.browser.find.from = 0;
    return FindNextInMessage(ctx.browser, ctx.messagePane, ctx.codePage);
}

bool FindNextInMessage(Browser& browser, TextPane& messagePane, const char* codePage) {
    Browser& b = browser;
    if (b.find.text.empty()) return false;
    const std::string body = messagePane.PlainText();
    // The text is typed in the BBS's page; the message shown may be in the page it names.
    const char* page = messagePane.CodePage() ? messagePane.CodePage() : codePage;
    const std::string wanted =
        EqualsNoCase(page, codePage) ? b.find.text : Transcode(b.find.text, codePage, page);
    const TextMatcher m(wanted, page);
    auto at = m.Find(body, std::min(b.find.from, body.size()));
    // Past the last match the search starts over from the top, as editors do.
    if (at == std::string::npos && b.find.from > 0) at = m.Find(body);
    if (at == std::string::npos) {
        b.statusText = "'" + b.find.text + "' not found in the message";
        b.find.from = 0;
        return false;
    }
    b.statusText.clear();
    const bool utf8 = IsUtf8(page);
    const std::string_view text(body);
    messagePane.Select(CharacterCount(text.substr(0, at), utf8),
                       CharacterCount(text.substr(at, m.Size()), utf8));
    b.find.from = at + 1;
    return true;
}

std::vector<TextMatcher> SearchMatchers(const std::string& text, const char* codePage) {
    std::vector<TextMatcher> matchers{TextMatcher(text, codePage)};
    const bool ascii = std::all_of(text.begin(), text.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii && !IsUtf8(codePage)) {
        const std::string utf8 = Transcode(text, codePage, "UTF-8");
        if (utf8 != text) matchers.emplace_back(utf8, "UTF-8");
    }
    return matchers;
}

namespace {

struct HeaderPiece {
    std::uint64_t offset, records;
    std::uint64_t firstVisit;  // its first record's number among every record the runs visit
};

// Whether `n` bytes at `at` of a record lie in its From, To or Subject, before the field's
// first NUL: where a header's own text holds them.
bool InSearchedField(const char* record, std::size_t at, std::size_t n) {
    for (const auto& [start, end] : kFtiSearchedFields)
        if (at >= start && at < end)
            return at + n <= end && std::memchr(record + start, 0, at + n - start) == nullptr;
    return false;
}

// Where the texts of a piece of the FTI lie: whether their offsets ascend, the first and
// the last offset, and the furthest end.
struct PieceTexts {
    bool ascending = true;
    std::uint64_t first = 0, last = 0, end = 0;
};

// Where a header's text lies, as a header can hold it. Left unset when made: the readers
// set every one.
struct TextPlace {
    std::uint32_t offset, length;
};

// Scans one piece of the FTI as raw bytes: a match inside a searched field marks its record
// in `hit`. With `places`, where each record's text lies is kept there, and told of in
// `texts`.
void ScanHeaders(std::string_view bytes, const HeaderPiece& piece,
                 const std::vector<TextMatcher>& matchers, std::vector<char>& hit,
                 TextPlace* places, PieceTexts* texts) {
    bytes = bytes.substr(0, bytes.size() - bytes.size() % kFtiRecordSize);
    const std::size_t records = bytes.size() / kFtiRecordSize;
    PieceTexts told;
    // A block of records at a time, its texts' places read while the scan has just passed
    // them. A hit lies within one record, so no match crosses from one block to the next.
    constexpr std::size_t kBlockRecords = 64;
    for (std::size_t first = 0; first < records; first += kBlockRecords) {
        const std::size_t count = std::min(kBlockRecords, records - first);
        const std::string_view block = bytes.substr(first * kFtiRecordSize, count * kFtiRecordSize);
        for (const TextMatcher& m : matchers) {
            for (std::size_t from = 0;;) {
                const std::size_t at = m.Find(block, from);
                if (at == std::string_view::npos) break;
                const std::size_t record = at / kFtiRecordSize;
                if (InSearchedField(block.data() + record * kFtiRecordSize, at % kFtiRecordSize,
                                    m.Size())) {
                    hit[piece.firstVisit + first + record] = 1;
                    from = (record + 1) * kFtiRecordSize;
                } else {
                    from = at + 1;
                }
            }
        }
        if (!places) continue;
        for (std::size_t r = first; r < first + count; ++r) {
            const FtiTextPlace place =
                FtiTextPlaceOf(bytes.substr(r * kFtiRecordSize, kFtiRecordSize));
            const TextPlace t{static_cast<std::uint32_t>(std::max(0, place.offset)),
                              static_cast<std::uint32_t>(std::max(0, place.length))};
            places[piece.firstVisit + r] = t;
            if (r == 0)
                told.first = t.offset;
            else if (t.offset < told.last)
                told.ascending = false;
            told.last = t.offset;
            told.end = std::max<std::uint64_t>(told.end, std::uint64_t{t.offset} + t.length);
        }
    }
    if (!places) return;
    // Records the file no longer holds have no text.
    for (std::size_t r = records; r < piece.records; ++r) places[piece.firstVisit + r] = {0, 0};
    *texts = told;
}

}  // namespace

std::vector<FoundMessage> SearchOpenPacket(AppContext& ctx, const SearchRequest& request,
                                           const bool& cancel) {
    const std::vector<TextMatcher> m = SearchMatchers(request.text, ctx.codePage);
    const std::string base = ctx.browser.CurrentBbsId();
    const std::vector<HeaderRun> runs = PacketHeaderRuns(ctx);  // once the headers are there
    const std::size_t readers = TextSearch::DefaultReaders();
    SearchedFile fti(ctx.folder.WorkFile(base + ".fti"), readers);
    std::vector<HeaderPiece> pieces;
    std::uint64_t visits = 0;
    // Runs that follow each other in the file, as a door writes them, are read as one, in
    // pieces of whole records.
    const std::uint64_t pieceRecords = fti.PieceBytes() / kFtiRecordSize;
    std::uint64_t segmentFrom = 0, segmentRecords = 0, segmentVisit = 0;
    const auto cut = [&] {
        for (std::uint64_t r = 0; r < segmentRecords; r += pieceRecords)
            pieces.push_back({segmentFrom + r * kFtiRecordSize,
                              std::min(pieceRecords, segmentRecords - r), segmentVisit + r});
    };
    for (const HeaderRun& run : runs) {
        if (run.count == 0) continue;
        if (segmentRecords == 0 || run.ftiOffset != segmentFrom + segmentRecords * kFtiRecordSize) {
            cut();
            segmentFrom = run.ftiOffset;
            segmentRecords = 0;
            segmentVisit = visits;
        }
        segmentRecords += run.count;
        visits += run.count;
    }
    cut();
    const std::uint64_t headerBytes = visits * kFtiRecordSize;
    const auto dat = request.fullText && AwaitWorkFile(ctx, base + ".dat")
                         ? FindNoCase(ctx.folder.Work(), base + ".dat")
                         : std::nullopt;
    std::error_code error;
    const std::uint64_t datBytes = dat ? fs::file_size(*dat, error) : std::uint64_t{0};
    const std::uint64_t total = headerBytes + (error ? 0 : datBytes);

    // The headers first, every reader on pieces of its own: the records whose fields hold the
    // text, and (for a full-text search) where their texts lie.
    std::vector<std::uint64_t> starts(pieces.size());
    for (std::size_t k = 0; k < pieces.size(); ++k) starts[k] = pieces[k].offset;
    fti.WillRead(std::move(starts));
    std::vector<char> hit(visits, 0);
    const std::unique_ptr<TextPlace[]> places(dat ? new TextPlace[visits] : nullptr);
    std::vector<PieceTexts> texts(dat ? pieces.size() : 0);
    std::atomic<bool> stop{cancel};  // Stop may have been pressed already
    std::atomic<std::uint64_t> headersDone{0};
    std::vector<SearchWindow> blocks(readers);
    bool going = RunJobs(
        pieces.size(), readers, stop,
        [&](std::size_t worker, std::size_t k) {
            const HeaderPiece& piece = pieces[k];
            const auto scan = [&](std::string_view bytes) {
                ScanHeaders(bytes, piece, m, hit, places.get(), dat ? &texts[k] : nullptr);
            };
            const auto length = static_cast<std::size_t>(piece.records * kFtiRecordSize);
            // Headers cut off while they were read have no text, and the texts are told
            // of in no order.
            if (!fti.Read(k, piece.offset, length, blocks[worker], scan) && places) {
                scan(std::string_view());
                texts[k] = PieceTexts{false, 0, 0, 0};
            }
            headersDone.fetch_add(pieces[k].records * kFtiRecordSize, std::memory_order_relaxed);
        },
        [&] { return Step(ctx, headersDone.load(), total, true, cancel); });

    // Then the texts. Where the headers name them in file order, as doors write them, the
    // readers take each from where the headers put it; else they are handed over in order.
    if (going && dat) {
        const auto textOf = [&](std::size_t k) {
            return TextSpan{places[k].offset, places[k].length};
        };
        bool ordered = true;
        std::uint64_t from = texts.empty() ? 0 : texts.front().first, end = 0;
        for (std::size_t k = 0; k < texts.size(); ++k) {
            ordered =
                ordered && texts[k].ascending && (k == 0 || texts[k].first >= texts[k - 1].last);
            end = std::max(end, texts[k].end);
        }
        TextSearch search(*dat, m, readers);
        if (ordered) {
            search.UseOrderedTexts(static_cast<std::size_t>(visits), textOf, from, end);
        } else {
            search.Reserve(static_cast<std::size_t>(visits));
            for (std::uint64_t k = 0; k < visits; ++k)
                if (!hit[k]) search.Add(static_cast<std::uint32_t>(k), textOf(k));
        }
        search.Finish([&](std::uint64_t done, std::uint64_t) {
            return Step(ctx, headerBytes + std::min(done, datBytes), total, true, cancel);
        });
        for (std::uint32_t id : search.Hits()) hit[id] = 1;
    }

    std::vector<FoundMessage> found;
    std::uint64_t visit = 0;
    for (const HeaderRun& run : runs) {
        // From hit to hit: most records are none.
        const char* first = hit.data() + visit;
        for (const char* at = first;
             (at = static_cast<const char*>(std::memchr(
                  at, 1,
                  static_cast<std::size_t>(run.count) - static_cast<std::size_t>(at - first))));
             ++at) {
            const auto r = static_cast<std::uint64_t>(at - first);
            found.push_back({run.area, run.firstPosition + static_cast<long>(r),
                             run.ftiOffset + r * kFtiRecordSize});
        }
        visit += run.count;
    }
    return found;
}

std::optional<SearchOutcome> CollectSearchResults(AppContext& ctx, const SearchRequest& request,
                                                  const bool& cancel) {
    Browser& b = ctx.browser;
    SearchOutcome outcome;
    if (request.text.empty() || !b.PacketOpen()) return std::nullopt;
    const std::string openPacket = b.openPacketMarker;
    const TreeNode* packetNode = b.tree.Find(openPacket);
    if (!packetNode) return std::nullopt;
    const std::string bbsId = packetNode->parentKey;
    const std::string shown = b.tree.selectedKey;

    std::vector<std::string> packets{openPacket};
    if (request.allPackets) {
        // Other packets are unpacked over Work: the marks of the listing on screen go into the
        // open packet first, and the listing is dropped so nothing writes them again elsewhere.
        SaveMessageStatus(ctx);
        StoreStatusInPacket(ctx);
        b.list.Clear();
        for (const TreeNode* n : b.tree.Children(bbsId))
            if (n->kind == NodeKind::Packet && n->key != openPacket) packets.push_back(n->key);
    }

    ResultSet set;
    set.caption = "Search results for '" + request.text + "'";
    b.statusText = "Searching messages...";
    ctx.events.ProcessPending();
    std::string first;
    for (const std::string& packet : packets) {
        if (!UnpackPacket(ctx, bbsId, packet, true)) continue;
        b.statusText = "Searching messages...";
        auto hits = SearchOpenPacket(ctx, request, cancel);
        outcome.cancelled = cancel;
        if (!hits.empty()) {
            outcome.hits += hits.size();
            set.messages[packet] = std::move(hits);
            if (first.empty()) first = SearchResultsNodeKey(packet);
        }
        if (outcome.cancelled) break;
    }
    if (!set.messages.empty()) {
        ResultSet& kept = b.results.Begin(std::move(set.caption));
        kept.messages = std::move(set.messages);
        ShowResultSets(b);
    }

    outcome.open = !first.empty() ? first : request.allPackets ? shown : std::string();
    return outcome;
}

void ShowResultSets(Browser& b) {
    // Every packet node of the tree: its Search Results node while a kept set found something
    // in it, with a node of each such set under it, newest first.
    std::vector<std::string> packets;
    for (const TreeNode& node : b.tree.Nodes())
        if (node.kind == NodeKind::Packet) packets.push_back(node.key);
    for (const std::string& packet : packets) {
        const std::string key = SearchResultsNodeKey(packet);
        // A node whose sets all went stays, and lists nothing.
        if (!b.results.Find(packet, 0)) {
            b.tree.RemoveChildren(key);
            continue;
        }
        b.tree.Add(packet, key, kResultsNodeText, NodeKind::SearchResults);
        b.tree.RemoveChildren(key);
        for (const ResultSet& set : b.results.sets)
            if (set.Holds(packet))
                b.tree.Add(key, SearchResultsNodeKey(packet, set.serial), set.caption,
                           NodeKind::SearchResults);
    }
}

void ReportSearch(Browser& b, const SearchOutcome& outcome, const SearchRequest& request) {
    if (outcome.cancelled)
        b.statusText = "Search stopped: " + std::to_string(outcome.hits) + " message(s) found";
    else if (outcome.hits == 0)
        b.statusText = "No message holds '" + request.text + "'";
    b.progress = 10;
    b.progressTenth = 10;
}

std::vector<int> FilterRows(const ContentsList& list, std::string_view text, const char* codePage,
                            RowView view, int keep) {
    std::vector<int> shown;
    shown.reserve(list.Size());
    const auto inView = [&](std::size_t i) {
        if (view == RowView::All) return true;
        const auto marked = list.MarkedAt(i);
        if (!marked) return true;
        if (view == RowView::Unread) return marked->mark == MarkCode::Unread;
        return marked->mark == MarkCode::Replied || marked->mark == MarkCode::Forwarded;
    };
    const std::optional<TextMatcher> m =
        text.empty() ? std::nullopt : std::optional<TextMatcher>(std::in_place, text, codePage);
    const std::size_t columns = std::max<std::size_t>(1, list.Columns().size());
    // The cells are read in the order of the headers, each once; the rows go out in theirs.
    // The ID and Date cells of a message row hold digits alone: only a text of digits can be
    // in one, so they are not even made for another.
    std::uint32_t wanted = ~0u;
    if (std::any_of(text.begin(), text.end(), [](char c) { return c < '0' || c > '9'; }))
        wanted &= ~list.DigitColumns();
    std::vector<bool> holding(list.Size(), !m);
    if (m)
        list.VisitCells(
            [&](std::size_t i, const std::vector<std::string>& cells) {
                for (std::size_t c = 0; !holding[i] && c < columns && c < cells.size(); ++c)
                    holding[i] = m->In(cells[c]);
            },
            wanted);
    for (std::size_t i = 0; i < list.Size(); ++i) {
        if (static_cast<int>(i) == keep) {
            shown.push_back(static_cast<int>(i));
            continue;
        }
        if (inView(i) && holding[i]) shown.push_back(static_cast<int>(i));
    }
    return shown;
}

std::string FilteredCount(std::size_t shown, std::size_t total, bool narrowed) {
    if (!narrowed) return std::to_string(total) + " object(s)";
    return std::to_string(shown) + " of " + std::to_string(total) + " object(s)";
}

}  // namespace vm
