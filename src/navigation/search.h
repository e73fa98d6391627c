// Finding text: in the message shown (Find, Find Next), in the packet's headers or texts (the
// search form, whose hits the Search Results node lists), and the filter that narrows the
// contents list as the user types.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/app_context.h"
#include "store/files.h"

namespace vm {

// A case-insensitive search for one text in bytes of a code page: the letters of that page
// (accented, Greek, Cyrillic) match in either case.
class TextMatcher {
  public:
    TextMatcher(std::string_view needle, const char* codePage);
    // The first match at or after `from`; npos when none (and for an empty needle).
    std::size_t Find(std::string_view haystack, std::size_t from = 0) const;
    bool In(std::string_view haystack) const { return Find(haystack) != std::string_view::npos; }
    std::size_t Size() const { return needle_.size(); }

  private:
    std::size_t Horspool(std::string_view hay, std::size_t from) const;
    bool MatchesAt(const unsigned char* at) const;

    unsigned char fold_[256];
    std::string needle_;  // folded
    std::size_t skip_[256];
    // The bytes that fold to the needle's first and last byte (twice the same when only one
    // does); `wide_` when each has at most two, so a vector scan can find the candidates.
    unsigned char first_[2] = {0, 0}, last_[2] = {0, 0};
    bool wide_ = false;
};

// A text of `.dat`: where it starts and how many bytes it takes.
struct TextSpan {
    std::uint64_t offset = 0, length = 0;
};
// Told how many bytes of how many handed over are searched; false stops the search.
using TextProgress = std::function<bool(std::uint64_t done, std::uint64_t total)>;

// The bytes a reader thread reads into for the length of a search, taken from those the
// searches before left.
class SearchWindow {
  public:
    SearchWindow() = default;
    SearchWindow(SearchWindow&&) = default;
    ~SearchWindow();
    // Room for `size` bytes.
    char* Data(std::size_t size);

  private:
    std::unique_ptr<char[]> bytes_, large_;
    std::size_t largeSize_ = 0;
};

// The texts of one `.dat` searched for a text. The bytes the texts cover are scanned once,
// in pieces that reader threads share out, and each match is given to the texts
// that hold it whole: the cost is that of reading the bytes, however short the texts. Without
// a thread to be had, Finish scans them itself.
class TextSearch {
  public:
    // A text holds the search's text when any of `matchers` finds it; they are kept by
    // reference and must outlive the search.
    TextSearch(const fs::path& file, const std::vector<TextMatcher>& matchers, std::size_t readers);
    TextSearch(const TextSearch&) = delete;
    TextSearch& operator=(const TextSearch&) = delete;

    // As many readers as the process has cores to run on, up to eight.
    static std::size_t DefaultReaders();
    // Room for `texts` texts, which a caller knowing their number saves growing for.
    void Reserve(std::size_t texts) { texts_.reserve(texts); }
    // Text `id` is to be searched; its bytes are [span.offset, span.offset + span.length).
    void Add(std::uint32_t id, TextSpan span);
    // In place of Add: `count` texts in ascending order of offset, the k-th (id k) told by
    // `textAt`, which the readers call from their threads until Finish returns; the texts are
    // never copied. They lie within [from, end), where the search looks.
    using TextAt = std::function<TextSpan(std::size_t)>;
    void UseOrderedTexts(std::size_t count, TextAt textAt, std::uint64_t from, std::uint64_t end);
    // Bytes scanned so far, from any thread.
    std::uint64_t Done() const { return done_.load(std::memory_order_relaxed); }
    // Scans the texts handed over, or until the search is stopped. `progress` (bytes scanned
    // of the bytes the texts cover) is called on this thread about every 40 ms and once at
    // the end. False once stopped.
    bool Finish(const TextProgress& progress);
    // No more bytes are scanned; Finish then returns soon.
    void Stop();
    // The ids of the texts that hold the text, in no order; complete once Finish returned.
    const std::vector<std::uint32_t>& Hits() const { return hits_; }
    // The bytes of the file the readers read, once Finish returned.
    std::uint64_t BytesRead() const { return bytesRead_; }

  private:
    struct Text {
        std::uint64_t offset;
        std::uint32_t length;  // as far as a 32-bit length reaches, which is what headers hold
        std::uint32_t id;
    };
    struct Piece;
    void ScanPiece(const Piece& piece, std::string_view bytes, std::vector<std::uint64_t>& found);
    void GiveMatches(const std::vector<std::vector<std::uint64_t>>& found, std::uint64_t fileSize);
    std::size_t Count() const { return ordered_ ? orderedCount_ : texts_.size(); }
    TextSpan At(std::size_t k) const {
        return ordered_ ? ordered_(k) : TextSpan{texts_[k].offset, texts_[k].length};
    }
    std::uint32_t IdOf(std::size_t k) const {
        return ordered_ ? static_cast<std::uint32_t>(k) : texts_[k].id;
    }

    const fs::path file_;
    const std::vector<TextMatcher>& matchers_;
    const std::size_t readers_;
    std::vector<Text> texts_;
    TextAt ordered_;
    std::size_t orderedCount_ = 0;
    std::uint64_t orderedFrom_ = 0, orderedEnd_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<std::uint64_t> done_{0}, bytesRead_{0};
    std::vector<std::uint32_t> hits_;
    std::optional<std::uint32_t> lastId_;
    TextSpan lastSpan_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> sameText_;  // id, id of the same text
};

// "&Find...": looks for `text` in `messaggio` from its start and selects the match.
// "Find &Next": the same text again after the last match. A miss is told in `Secondo`.
bool FindInMessage(AppContext& ctx, const std::string& text);
bool FindNextInMessage(Browser& browser, TextPane& messagePane, const char* codePage);

struct SearchRequest {
    std::string text;
    bool fullText = false;    // the texts as well as From, To and Subject
    bool allPackets = false;  // every packet of the BBS, not only the open one
};

struct SearchOutcome {
    std::size_t hits = 0;
    bool cancelled = false;
    // The node to open: the first Search Results node, else (every packet searched) the node
    // that was shown before.
    std::string open;
};

// The search form's Find up to opening what it found: searches the open packet (or every packet
// of its BBS) and keeps the hits of each packet for its Search Results node. Marks are left as
// they were. `cancel` is read after each time pending events ran: the form's Stop sets it.
// Nothing when nothing was searched: no packet is open or the text is empty.
std::optional<SearchOutcome> CollectSearchResults(AppContext& ctx, const SearchRequest& request,
                                                  const bool& cancel);
// The status line and progress once the found node is open.
void ReportSearch(Browser& b, const SearchOutcome& outcome, const SearchRequest& request);
// The kept result sets in the tree: each packet's "Search Results" node, with a node for each
// set that found something in it, newest first, captioned with its search.
void ShowResultSets(Browser& b);

// The forms a packet search looks for: `text` (bytes in the BBS's `codePage`) and, when it
// holds letters beyond ASCII, its UTF-8 form as well, in which messages whose CHRS line names
// UTF-8 are written.
std::vector<TextMatcher> SearchMatchers(const std::string& text, const char* codePage);

// The messages of the open packet matching the request, in index order. The FTI is scanned
// as raw records by reader threads, then (for a full-text search) `.dat` by a TextSearch, so
// the search costs about one read of the files and memory stays flat.
std::vector<FoundMessage> SearchOpenPacket(AppContext& ctx, const SearchRequest& request,
                                           const bool& cancel);

// Which rows of a message listing the view beside the filter box shows.
enum class RowView {
    All,
    Unread,  // messages not yet read
    Marked,  // messages replied to or forwarded
};
inline constexpr const char* kRowViewNames[] = {"All", "Unread", "Replied/Forwarded"};

// The filter box: the indices of the rows any of whose cells holds `text` (every row when it
// is empty) and that the view shows, in list order. Rows that are not messages (areas,
// waiting messages, entries) are in every view; so is the row at `keep` (the one selected:
// a message read in the Unread view stays until the user moves on).
std::vector<int> FilterRows(const ContentsList& list, std::string_view text, const char* codePage,
                            RowView view = RowView::All, int keep = -1);
// "N of M object(s)" for a narrowed listing, the plain count otherwise.
std::string FilteredCount(std::size_t shown, std::size_t total, bool narrowed);

}  // namespace vm
