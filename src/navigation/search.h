// Finding text: in the message shown (Find, Find Next), in the packet's headers or texts (the
// search form, whose hits the Search Results node lists), and the filter that narrows the
// contents list as the user types.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/app_context.h"

namespace vm {

// A case-insensitive search for one text in bytes of the packet's code page.
class TextMatcher {
  public:
    TextMatcher(std::string_view needle, bool cp1252);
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

// True when the packet's texts are Windows-1252, whose letters fold beyond ASCII.
bool FoldsCp1252(const AppContext& ctx);

// "&Find...": looks for `text` in `messaggio` from its start and selects the match.
// "Find &Next": the same text again after the last match. A miss is told in `Secondo`.
bool FindInMessage(AppContext& ctx, const std::string& text);
bool FindNextInMessage(AppContext& ctx);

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

// The messages of the open packet matching the request, in index order. The texts are read
// from `.dat` in order of their offsets, a window at a time, so memory stays flat whatever
// the packet's size.
std::vector<FoundMessage> SearchOpenPacket(AppContext& ctx, const SearchRequest& request,
                                           const bool& cancel);

// The filter box: the indices of the rows any of whose cells holds `text` (every row when it
// is empty), in list order.
std::vector<int> FilterRows(const ContentsList& list, std::string_view text, bool cp1252);
// "N of M object(s)" for a narrowed listing, the plain count otherwise.
std::string FilteredCount(std::size_t shown, std::size_t total, bool narrowed);

}  // namespace vm
