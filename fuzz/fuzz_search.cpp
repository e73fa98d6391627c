// The text search on any bytes: the matcher against a plain byte-by-byte search under the
// same case folding, in every code page, and the reader threads against the plain search, text
// by text, on a `.dat` cut into texts by the input, some of them overlapping, handed over and
// read in place in file order.
#include <algorithm>

#include "formats/code_page.h"
#include "fuzz_support.h"
#include "navigation/search.h"

using namespace vm;
using namespace vm::fuzz;

namespace {

std::size_t Plain(std::string_view hay, std::string_view needle, std::size_t from,
                  const std::array<unsigned char, 256>& fold) {
    if (needle.empty() || hay.size() < needle.size()) return std::string_view::npos;
    for (std::size_t i = from; i + needle.size() <= hay.size(); ++i) {
        std::size_t k = 0;
        while (k < needle.size() && fold[static_cast<unsigned char>(hay[i + k])] ==
                                        fold[static_cast<unsigned char>(needle[k])])
            ++k;
        if (k == needle.size()) return i;
    }
    return std::string_view::npos;
}

}  // namespace

// Input: a byte choosing the page, a byte giving the needle's length, the needle, then the
// haystack. Each haystack byte below 4 also ends a text of the `.dat`.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const auto& pages = KnownCodePages();
    const char* page = pages[data[0] % pages.size()];
    const std::size_t n = std::min<std::size_t>(data[1] % 24, size - 2);
    const std::string needle(reinterpret_cast<const char*>(data) + 2, n);
    const std::string hay(reinterpret_cast<const char*>(data) + 2 + n, size - 2 - n);
    const auto fold = CaseFolding(page);

    const TextMatcher m(needle, page);
    for (std::size_t from : {std::size_t{0}, hay.size() / 3, hay.size()}) {
        const std::size_t expected = Plain(hay, needle, from, fold);
        VM_FUZZ_CHECK(m.Find(hay, from) == expected);
    }

    auto& app = FreshApp();
    const fs::path dat = app.root / "Work" / "fuzz.dat";
    Put(dat, hay);
    std::vector<TextSpan> spans;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= hay.size(); ++i) {
        if (i == hay.size() || static_cast<unsigned char>(hay[i]) < 4) {
            spans.push_back({start, i - start});
            start = i + 1;
        }
    }
    // A text past the file's end holds nothing beyond it; texts that overlap, picked by the
    // needle's bytes, are answered from what the texts before them scanned.
    spans.push_back({hay.size() / 2, hay.size()});
    for (std::size_t k = 0; k < needle.size() && !hay.empty(); ++k) {
        const auto b = static_cast<unsigned char>(needle[k]);
        spans.push_back({(b * 7u + k) % hay.size(), (b * 13u) % (hay.size() + 1)});
    }
    const std::vector<TextMatcher> matchers{m};
    TextSearch search(dat, matchers, 1 + data[0] % 3);
    for (std::uint32_t id = 0; id < spans.size(); ++id) search.Add(id, spans[id]);
    VM_FUZZ_CHECK(search.Finish([](std::uint64_t, std::uint64_t) { return true; }));
    std::vector<std::uint32_t> hits = search.Hits();
    std::sort(hits.begin(), hits.end());
    std::vector<std::uint32_t> expected;
    for (std::uint32_t id = 0; id < spans.size(); ++id) {
        const std::string_view text = std::string_view(hay).substr(
            std::min<std::size_t>(spans[id].offset, hay.size()), spans[id].length);
        if (Plain(text, needle, 0, fold) != std::string_view::npos) expected.push_back(id);
    }
    VM_FUZZ_CHECK(hits == expected);

    // The same texts in file order, read from where they lie rather than handed over.
    std::vector<TextSpan> ordered = spans;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const TextSpan& a, const TextSpan& b) { return a.offset < b.offset; });
    std::uint64_t end = 0;
    for (const TextSpan& t : ordered) end = std::max(end, t.offset + t.length);
    TextSearch inPlace(dat, matchers, 1 + data[0] % 3);
    inPlace.UseOrderedTexts(
        ordered.size(), [&](std::size_t k) { return ordered[k]; },
        ordered.empty() ? 0 : ordered.front().offset, end);
    VM_FUZZ_CHECK(inPlace.Finish([](std::uint64_t, std::uint64_t) { return true; }));
    std::vector<std::uint32_t> found = inPlace.Hits();
    std::sort(found.begin(), found.end());
    std::vector<std::uint32_t> holding;
    for (std::uint32_t id = 0; id < ordered.size(); ++id) {
        const std::string_view text = std::string_view(hay).substr(
            std::min<std::size_t>(ordered[id].offset, hay.size()), ordered[id].length);
        if (Plain(text, needle, 0, fold) != std::string_view::npos) holding.push_back(id);
    }
    VM_FUZZ_CHECK(found == holding);
    return 0;
}
