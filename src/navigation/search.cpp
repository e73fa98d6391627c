#include "navigation/search.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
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

#include "formats/code_page.h"
#include "model/command_surface.h"
#include "navigation/listings.h"
#include "navigation/packets.h"
#include "reading/message_status.h"
#include "store/files.h"

namespace vm {

namespace {

constexpr const char* kResultsNodeText = "Search Results";
// How much of `.dat` one read takes: the texts of a packet are streamed through this window.
constexpr std::size_t kTextWindow = std::size_t{1} << 20;
// Texts go to the reader threads in runs of about this many bytes, to at most this many
// threads; the window hears of their progress this often.
constexpr std::uint64_t kBatchBytes = std::uint64_t{4} << 20;
constexpr std::size_t kMostReaders = 4;
constexpr std::chrono::milliseconds kProgressEvery{40};
// Header scans let pending events run this often, so the window repaints and Stop is heard.
constexpr std::uint64_t kHeadersBetweenEvents = 4096;

// Progress in tenths; events run at each new tenth and whenever `often` says so. Returns false
// once the user asked to stop.
bool Step(AppContext& ctx, std::uint64_t done, std::uint64_t total, bool often,
          const bool& cancel) {
    const int tenth = total > 0 ? static_cast<int>(10 * done / total) : 0;
    if (ctx.browser.SetProgressTenth(tenth) || often) ctx.events.ProcessPending();
    return !cancel;
}

bool HeaderMatches(const std::vector<TextMatcher>& matchers, const FtiView& h) {
    return std::any_of(matchers.begin(), matchers.end(), [&](const TextMatcher& m) {
        return m.In(h.from) || m.In(h.to) || m.In(h.subject);
    });
}

}  // namespace

// The texts of `.dat` read in ascending order of offset through one window of kTextWindow
// bytes; a text longer than the window is searched in pieces that overlap by the needle's
// length less one, so no match across a piece's end is missed. What one text's scan found
// answers the texts after it that start inside what it scanned: texts that overlap, or many
// headers naming one text, cost one pass over the bytes they share.
class TextSearch::Stream {
  public:
    explicit Stream(const fs::path& file) : in_(file, std::ios::binary) {
        in_.rdbuf()->pubsetbuf(nullptr, 0);
        window_.resize(kTextWindow);
    }
    bool Open() const { return in_.is_open(); }
    std::uint64_t BytesRead() const { return bytesRead_; }

    bool Holds(const TextMatcher& m, std::uint64_t offset, std::uint64_t length) {
        const std::size_t n = m.Size();
        if (n == 0 || length < n) return false;
        const std::uint64_t end = offset + length;
        Scan& s = ScanOf(m);
        std::uint64_t from = offset;
        if (s.valid && offset >= s.from) {
            if (s.match != kNone && s.match >= offset) return s.match + n <= end;
            if (s.match == kNone) {
                if (end <= s.to) return false;
                // No match lies wholly before s.to: the scan goes on from there.
                const std::uint64_t resume = s.to - std::min<std::uint64_t>(s.to, n - 1);
                if (offset <= resume) from = resume;
            }
        }
        if (from == offset) s.from = offset;
        s.valid = true;
        s.match = FirstMatch(m, from, end);
        s.to = s.match == kNone ? end : s.match + n;
        return s.match != kNone;
    }

  private:
    static constexpr std::uint64_t kNone = ~std::uint64_t{0};
    // From `from` on, the first match starts at `match` (kNone: none lies wholly in
    // [from, to)).
    struct Scan {
        bool valid = false;
        std::uint64_t from = 0, to = 0, match = kNone;
    };
    Scan& ScanOf(const TextMatcher& m) {
        for (auto& [matcher, scan] : scans_)
            if (matcher == &m) return scan;
        return scans_.emplace_back(&m, Scan{}).second;
    }

    // The first place in [from, end) where a match lies wholly; kNone when there is none (or
    // the file ends first).
    std::uint64_t FirstMatch(const TextMatcher& m, std::uint64_t from, std::uint64_t end) {
        const std::size_t n = m.Size();
        std::uint64_t pos = from;
        while (pos < end) {
            if (pos < start_ || pos >= start_ + filled_ ||
                (start_ + filled_ < end && start_ + filled_ - pos < n)) {
                if (!Fill(pos)) return kNone;
            }
            const std::uint64_t stop = std::min(end, start_ + filled_);
            const std::string_view piece(window_.data() + (pos - start_),
                                         static_cast<std::size_t>(stop - pos));
            if (const std::size_t at = m.Find(piece); at != std::string_view::npos) return pos + at;
            if (stop == end || piece.size() < n) return kNone;
            pos = stop - (n - 1);
        }
        return kNone;
    }

  private:
    bool Fill(std::uint64_t at) {
        if (at != next_) {
            in_.clear();
            in_.seekg(static_cast<std::streamoff>(at));
        }
        in_.read(window_.data(), static_cast<std::streamsize>(window_.size()));
        filled_ = static_cast<std::uint64_t>(in_.gcount());
        start_ = at;
        next_ = at + filled_;
        bytesRead_ += filled_;
        return filled_ > 0;
    }

    std::ifstream in_;
    std::string window_;
    std::uint64_t start_ = 0, filled_ = 0, next_ = 0, bytesRead_ = 0;
    std::vector<std::pair<const TextMatcher*, Scan>> scans_;
};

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

struct TextSearch::Batch {
    struct Text {
        TextSpan span;
        std::uint32_t id;
    };
    std::vector<Text> texts;
    std::vector<std::uint32_t> hits;
    std::uint64_t bytes = 0;
};

TextSearch::TextSearch(const fs::path& file, const std::vector<TextMatcher>& matchers,
                       std::size_t readers)
    : file_(file), matchers_(matchers), readers_(std::max<std::size_t>(1, readers)) {}

TextSearch::~TextSearch() {
    Stop();
    Close();
}

std::size_t TextSearch::DefaultReaders() {
    return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, kMostReaders);
}

void TextSearch::Add(std::uint32_t id, TextSpan span) {
    // Headers that name the text just before them share its result: a packet whose every
    // header points at one long text has it read once, not once per header.
    if (lastId_ && span.offset == lastSpan_.offset && span.length == lastSpan_.length) {
        sameText_.emplace_back(id, *lastId_);
        return;
    }
    lastId_ = id;
    lastSpan_ = span;
    if (!filling_) filling_ = std::make_unique<Batch>();
    filling_->texts.push_back({span, id});
    filling_->bytes += span.length;
    if (filling_->bytes >= kBatchBytes) Hand();
}

void TextSearch::Hand() {
    if (!filling_) return;
    std::unique_ptr<Batch> batch = std::move(filling_);
    // In file order, so each reader goes through its part of `.dat` forward. Hits are
    // reserved here: a reader never allocates.
    std::stable_sort(batch->texts.begin(), batch->texts.end(),
                     [](const auto& a, const auto& b) { return a.span.offset < b.span.offset; });
    batch->hits.reserve(batch->texts.size());
    queued_ += batch->bytes;
    {
        const std::lock_guard lock(mutex_);
        batches_.push_back(std::move(batch));
        waiting_.push_back(batches_.back().get());
    }
    work_.notify_one();
    if (pool_.size() < readers_ && pool_.size() < batches_.size()) {
        try {
            streams_.push_back(std::make_unique<Stream>(file_));
            pool_.emplace_back([this, stream = streams_.back().get()] { Read(*stream); });
        } catch (const std::system_error&) {
            // No more threads to be had: those running, or Finish itself, read the rest.
        }
    }
}

void TextSearch::Read(Stream& texts) {
    for (;;) {
        Batch* batch = nullptr;
        {
            std::unique_lock lock(mutex_);
            work_.wait(lock, [&] { return !waiting_.empty() || closing_; });
            if (waiting_.empty()) return;
            batch = waiting_.front();
            waiting_.pop_front();
        }
        Search(texts, *batch);
        {
            const std::lock_guard lock(mutex_);
            ++searched_;
        }
        ended_.notify_all();
    }
}

void TextSearch::Search(Stream& texts, Batch& batch) {
    std::uint64_t mine = 0;
    for (const Batch::Text& text : batch.texts) {
        if (stop_.load(std::memory_order_relaxed)) break;
        const TextSpan& s = text.span;
        // A second form of the text reads the same window again, not the file.
        const bool holds =
            texts.Open() && std::any_of(matchers_.begin(), matchers_.end(), [&](const auto& m) {
                return texts.Holds(m, s.offset, s.length);
            });
        if (holds) batch.hits.push_back(text.id);
        mine += s.length;
        if (mine >= kTextWindow) {
            done_.fetch_add(mine, std::memory_order_relaxed);
            mine = 0;
        }
    }
    done_.fetch_add(mine, std::memory_order_relaxed);
}

bool TextSearch::Finish(const TextProgress& progress) {
    Hand();
    if (pool_.empty() && !batches_.empty()) {
        // Not one reader thread: this thread reads every batch itself.
        Stream texts(file_);
        for (;;) {
            Batch* batch = nullptr;
            {
                const std::lock_guard lock(mutex_);
                if (waiting_.empty()) break;
                batch = waiting_.front();
                waiting_.pop_front();
            }
            Search(texts, *batch);
            ++searched_;
            if (!progress(done_.load(), queued_)) Stop();
        }
        bytesRead_ += texts.BytesRead();
    }
    bool going = !stop_;
    for (;;) {
        std::unique_lock lock(mutex_);
        const bool all =
            ended_.wait_for(lock, kProgressEvery, [&] { return searched_ == batches_.size(); });
        lock.unlock();
        if (going && !progress(done_.load(), queued_)) {
            going = false;
            Stop();
        }
        if (all) break;
    }
    Close();
    for (const auto& stream : streams_) bytesRead_ += stream->BytesRead();
    for (const auto& batch : batches_)
        hits_.insert(hits_.end(), batch->hits.begin(), batch->hits.end());
    if (!sameText_.empty()) {
        std::sort(hits_.begin(), hits_.end());
        const std::size_t searched = hits_.size();
        for (const auto& [id, first] : sameText_)
            if (std::binary_search(hits_.begin(), hits_.begin() + searched, first))
                hits_.push_back(id);
    }
    return going;
}

void TextSearch::Stop() {
    stop_ = true;
}

void TextSearch::Close() {
    {
        const std::lock_guard lock(mutex_);
        closing_ = true;
    }
    work_.notify_all();
    for (std::thread& t : pool_)
        if (t.joinable()) t.join();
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

std::vector<FoundMessage> SearchOpenPacket(AppContext& ctx, const SearchRequest& request,
                                           const bool& cancel) {
    const std::vector<TextMatcher> m = SearchMatchers(request.text, ctx.codePage);
    std::vector<FoundMessage> found;
    if (!request.fullText) {
        ForEachPacketMessage(ctx, [&](const PacketMessage& pm) {
            if (HeaderMatches(m, pm.header)) found.push_back(pm.place);
            return Step(ctx, pm.done, pm.total, pm.done % kHeadersBetweenEvents == 0, cancel);
        });
        return found;
    }

    // The texts are searched by reader threads while the headers are still being read.
    const auto dat = FindNoCase(ctx.folder.Work(), ctx.browser.CurrentBbsId() + ".dat");
    std::error_code error;
    const std::uint64_t datBytes = dat ? fs::file_size(*dat, error) : 0;
    TextSearch texts(dat.value_or(fs::path()), m, TextSearch::DefaultReaders());
    std::vector<FoundMessage> all;
    std::vector<char> hit;
    bool going = true;
    ForEachPacketMessage(ctx, [&](const PacketMessage& pm) {
        const auto id = static_cast<std::uint32_t>(all.size());
        all.push_back(pm.place);
        hit.push_back(HeaderMatches(m, pm.header) ? 1 : 0);
        if (!hit.back())
            texts.Add(id, {static_cast<std::uint64_t>(std::max(0L, pm.header.textOffset)),
                           static_cast<std::uint64_t>(std::max(0L, pm.header.textLength))});
        going = Step(ctx, std::min(texts.Done(), datBytes), datBytes,
                     pm.done % kHeadersBetweenEvents == 0, cancel);
        return going;
    });
    if (!going) texts.Stop();
    texts.Finish([&](std::uint64_t done, std::uint64_t total) {
        return Step(ctx, done, total, true, cancel);
    });
    for (std::uint32_t id : texts.Hits()) hit[id] = 1;
    for (std::size_t k = 0; k < all.size(); ++k)
        if (hit[k]) found.push_back(all[k]);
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
    const auto& rows = list.Rows();
    shown.reserve(rows.size());
    const auto inView = [view](const Row& row) {
        const auto* ref = std::get_if<MessageRef>(&row.ref);
        if (!ref || view == RowView::All) return true;
        if (view == RowView::Unread) return ref->mark == MarkCode::Unread;
        return ref->mark == MarkCode::Replied || ref->mark == MarkCode::Forwarded;
    };
    const std::optional<TextMatcher> m =
        text.empty() ? std::nullopt : std::optional<TextMatcher>(std::in_place, text, codePage);
    const std::size_t columns = std::max<std::size_t>(1, list.Columns().size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        if (static_cast<int>(i) == keep) {
            shown.push_back(static_cast<int>(i));
            continue;
        }
        if (!inView(row)) continue;
        bool holds = !m;
        for (std::size_t c = 0; !holds && c < columns; ++c) holds = m->In(row.Cell(c));
        if (holds) shown.push_back(static_cast<int>(i));
    }
    return shown;
}

std::string FilteredCount(std::size_t shown, std::size_t total, bool narrowed) {
    if (!narrowed) return std::to_string(total) + " object(s)";
    return std::to_string(shown) + " of " + std::to_string(total) + " object(s)";
}

}  // namespace vm
