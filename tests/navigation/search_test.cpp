// Finding in the packet, the filter, reading on and reply chains, on packets unpacked from
// their archives as the program opens them.
#include "navigation/search.h"

#include <gtest/gtest.h>
#include <sched.h>

#include "formats/reply_records.h"
#include "formats/status_file.h"
#include "model/command_surface.h"
#include "model/keys.h"
#include "navigation/listings.h"
#include "navigation/packets_fixture.h"
#include "navigation/threads.h"
#include "reading/message_status.h"
#include "reading/viewer.h"
#include "replies/compose.h"
#include "session/find.h"
#include "session/read_on.h"
#include "session/session.h"

namespace vm::testing {
namespace {

// A message as a door stores it: kludge lines first, every line ended by a lone CR.
BuilderMessage Door(const std::string& from, const std::string& subject, const std::string& body,
                    const std::string& msgid = "", const std::string& reply = "") {
    BuilderMessage m;
    m.from = from;
    m.to = "All";
    m.subject = subject;
    m.zone = 2;
    m.net = 332;
    m.node = 7;
    if (!msgid.empty()) m.text += "\x01MSGID: " + msgid + "\r";
    if (!reply.empty()) m.text += "\x01REPLY: " + reply + "\r";
    m.text += body;
    return m;
}

PacketSpec ThreadPacket() {
    PacketSpec spec;
    spec.id = "MYBBS";
    spec.bbsName = "Fido BBS";
    BuilderArea a1;
    a1.number = "1";
    a1.echoTag = "GENERAL";
    a1.title = "General";
    a1.messages = {
        Door("Ann", "Modems", "Which modem?\r", "2:332/7 0000abcd"),
        Door("Bob", "Re: Modems", "A USRobotics.\rIt says ZMODEM\r", "2:332/8 00000001",
             "2:332/7 0000ABCD"),
        Door("Cid", "Weather", "Rain again.\r"),
    };
    BuilderArea a2;
    a2.number = "2";
    a2.echoTag = "LINUX";
    a2.title = "Linux";
    a2.messages = {
        Door("Dan", "Re: Modems", "Mine is a zyxel\r", "2:332/9 00000002", "2:332/7 0000abcd"),
        Door("Eve", "Re: Re: Modems", "Why zyxel?\r", "2:332/10 00000003", "2:332/9 00000002"),
    };
    spec.areas = {a1, a2};
    return spec;
}

struct SearchApp : NavApp {
    bool cancel = false;
    explicit SearchApp(const PacketSpec& spec = ThreadPacket()) {
        Register(spec);
        AddPacket(spec, "MYBBS.MO1", 60);
        StartBrowser(ctx);
        OpenNode(ctx, "MYBBS");
        Open("MYBBS.MO1");
    }
    void Open(const std::string& key) {
        browser.tree.selectedKey = key;
        OpenNode(ctx, key);
    }
    std::vector<std::string> Column(std::size_t c) const {
        std::vector<std::string> cells;
        for (const auto& row : browser.list.Rows()) cells.push_back(row.Cell(c));
        return cells;
    }
    std::string StatusFile() { return ReadFile(root / "Work" / "MYBBS.Exp"); }
};

using Strings = std::vector<std::string>;

// Letters match in either case in the packet's own code page: its accented, Greek or
// Cyrillic capitals are other bytes in each page, and a byte that is no letter matches itself.
TEST(TextMatcher, FindsWithoutRegardToCase) {
    struct Case {
        std::string hay, needle;
        const char* page;
        std::size_t at;
    };
    const std::size_t none = std::string::npos;
    for (const Case& c : std::vector<Case>{
             {"It says ZMODEM", "zmodem", "CP437", 8},
             {"abcabd", "abd", "CP437", 3},
             {"short", "longer text", "CP437", none},
             {"anything", "", "CP437", none},
             {"aaaa", "aaa", "CP437", 0},
             {"Caf\xC9 au lait", "caf\xE9", "CP1252", 0},    // É and é
             {"Caf\xC9 au lait", "caf\xE9", "CP437", none},  // ╔ and Θ: no letters
             {"CAF\x90 \x8E", "caf\x82 \x84", "CP437", 0},   // É é, Ä ä
             {"\x8F\xE0\xA8\xA2\xA5\xE2!", "\xAF\x90\x88\x82\x85\x92", "CP866", 0},  // Привет
             {"\xF0\xD2\xC9\xD7\xC5\xD4", "\xD0\xF2\xE9\xF7\xE5\xF4", "KOI8-R", 0},
             {"\xC4\xE0", "\xE4\xC0", "CP1251", 0},  // Да
             {"\xA9"
              "AK",
              "\xB9"
              "ak",
              "LATIN-2", 0},                              // Šak
             {"caf\xC3\xA9", "CAF\xC3\xA9", "UTF-8", 0},  // ASCII letters only
             // Longer texts, scanned many bytes at a time: the ends of a near miss fold right.
             {std::string(40, 'z') + "zmoxem zMoDeM", "zmodem", "CP437", 47},
             {std::string(64, '.') + "CAF\xC9", "caf\xE9", "CP1252", 64},
             {std::string(64, '.') + "\x9A" + "BER",
              "\x81"
              "ber",
              "CP437", 64},  // Über
             {std::string(100, 'a') + "b", "AB", "CP437", 99},
             {std::string(100, 'a'), "ab", "CP437", none},
         })
        EXPECT_EQ(TextMatcher(c.needle, c.page).Find(c.hay), c.at) << c.page << " " << c.needle;
}

TEST(PacketSearch, HeadersAndFullTextListTheirHits) {
    struct Case {
        SearchRequest request;
        Strings froms;
        Strings areas;
    };
    for (const Case& c : std::vector<Case>{
             // Hits name their areas by title.
             {{"modems", false, false},
              {"Ann", "Bob", "Dan", "Eve"},
              {"General", "General", "Linux", "Linux"}},
             {{"ZYXEL", false, false}, {}, {}},
             {{"ZYXEL", true, false}, {"Dan", "Eve"}, {"Linux", "Linux"}},
             {{"zmodem", true, false}, {"Bob"}, {"General"}},
         }) {
        SearchApp app;
        app.Open("MYBBS.MO1:1");
        const auto outcome = SearchPackets(app.ctx, c.request, app.cancel);
        EXPECT_EQ(outcome.hits, c.froms.size()) << c.request.text;
        if (c.froms.empty()) {
            EXPECT_EQ(app.browser.tree.selectedKey, "MYBBS.MO1:1");
            EXPECT_EQ(app.browser.statusText, "No message holds '" + c.request.text + "'");
            continue;
        }
        EXPECT_EQ(app.browser.tree.selectedKey, "MYBBS.MO1:Search");
        EXPECT_EQ(app.browser.tree.Selected()->text, "Search Results");
        EXPECT_EQ(app.browser.contentsCaption, "Search results for '" + c.request.text + "'");
        EXPECT_EQ(app.Column(2), c.froms) << c.request.text;
        EXPECT_EQ(app.Column(1), c.areas) << c.request.text;
        EXPECT_EQ(app.browser.countText, std::to_string(c.froms.size()) + " object(s)");
        // A reply to the last hit goes to its area, which the row names by title.
        app.browser.list.selected = static_cast<int>(app.browser.list.Size()) - 1;
        const auto form = OpenReply(app.ctx);
        ASSERT_TRUE(form);
        ASSERT_NE(form->SelectedArea(), nullptr);
        EXPECT_EQ(AreaEntryTitle(*form->SelectedArea()), c.areas.back());
    }
}

// The hits are message rows: showing one marks it Read in its own area, and a search itself
// leaves every mark as it was.
TEST(PacketSearch, HitsKeepTheirMarksAndReadLikeMessages) {
    SearchApp app;
    app.Open("MYBBS.MO1:2");
    app.browser.list.selected = 1;
    MarkSelectedMessage(app.ctx.browser, MarkCode::Replied);  // Eve's, not yet in the status file
    SearchPackets(app.ctx, {"zyxel", true, false}, app.cancel);
    ASSERT_EQ(app.Column(2), (Strings{"Dan", "Eve"}));
    EXPECT_EQ(app.browser.list.Rows()[0].kind, RowKind::UnreadMessage);
    EXPECT_EQ(app.browser.list.Rows()[1].kind, RowKind::RepliedMessage);

    app.browser.list.selected = 0;
    ShowListItem(app.ctx);
    EXPECT_TRUE(app.browser.Enabled(Command::Reply));  // reply
    EXPECT_TRUE(app.browser.Enabled(Command::AddToAddressBook));
    app.Open("MYBBS.MO1:2");
    EXPECT_EQ(app.browser.list.Rows()[0].kind, RowKind::ReadMessage);
    EXPECT_EQ(app.browser.list.Rows()[1].kind, RowKind::RepliedMessage);
    app.Open("MYBBS.MO1:1");
    for (const auto& row : app.browser.list.Rows()) EXPECT_EQ(row.kind, RowKind::UnreadMessage);
}

// Texts are streamed through a window of 1 MiB: a word that straddles its end is still found,
// and one beyond a long text too.
TEST(PacketSearch, FullTextFindsAcrossTheReadWindow) {
    PacketSpec spec = ThreadPacket();
    const std::size_t window = std::size_t{1} << 20;
    std::string longText(window - 4, 'x');
    longText += " needle ";
    spec.areas[0].messages[2].text = longText + std::string(3000, 'y') + "\r";
    spec.areas[1].messages[1].text += "last needle\r";
    SearchApp app(spec);
    const auto outcome = SearchPackets(app.ctx, {"NEEDLE", true, false}, app.cancel);
    EXPECT_EQ(outcome.hits, 2u);
    EXPECT_EQ(app.Column(2), (Strings{"Cid", "Eve"}));
    EXPECT_GT(app.events.processed, 0);
}

// A word with letters beyond ASCII, typed in the BBS's page, is found in that page whatever
// its case, and in the messages written in UTF-8 as their CHRS line says.
TEST(PacketSearch, FullTextFindsTheWordInTheBbsPageAndInUtf8) {
    PacketSpec spec = ThreadPacket();
    spec.areas[0].messages[0].text =
        "\x01"
        "CHRS: UTF-8 4\rGr\xc3\xbc\xc3\x9f"
        "e aus K\xc3\xb6ln\r";
    spec.areas[0].messages[2].text = "Rain in K\x99LN\r";  // CP437 capitals
    spec.areas[1].messages[0].text = "Koln, Kaln\r";
    SearchApp app(spec);
    const auto outcome = SearchPackets(app.ctx, {"k\x94ln", true, false}, app.cancel);
    EXPECT_EQ(outcome.hits, 2u);
    EXPECT_EQ(app.Column(2), (Strings{"Ann", "Cid"}));
}

TEST(PacketSearch, EveryPacketOfTheBbsGetsItsOwnResults) {
    SearchApp app;
    PacketSpec other = ThreadPacket();
    other.areas[1].messages[0].text = "zyxel here too\r";
    other.areas[1].messages[1].text = "nothing\r";
    app.AddPacket(other, "MYBBS.TU1", 30);
    app.Open("MYBBS");
    app.Open("MYBBS.MO1");
    const auto outcome = SearchPackets(app.ctx, {"zyxel", true, true}, app.cancel);
    EXPECT_EQ(outcome.hits, 3u);
    ASSERT_NE(app.browser.tree.Find("MYBBS.TU1:Search"), nullptr);
    ASSERT_NE(app.browser.tree.Find("MYBBS.MO1:Search"), nullptr);
    app.Open("MYBBS.TU1:Search");
    EXPECT_EQ(app.browser.openPacketMarker, "MYBBS.TU1");
    EXPECT_EQ(app.Column(2), Strings{"Dan"});
    app.Open("MYBBS.MO1:Search");
    EXPECT_EQ(app.browser.openPacketMarker, "MYBBS.MO1");
    EXPECT_EQ(app.Column(2), (Strings{"Dan", "Eve"}));
}

// Earlier searches and reply lists stay as nodes under Search Results, newest first, each
// captioned with its search and listing what it found; only the last few are kept.
TEST(PacketSearch, EarlierResultSetsStayUnderSearchResults) {
    SearchApp app;
    app.Open("MYBBS.MO1:1");
    SearchPackets(app.ctx, {"modems", false, false}, app.cancel);
    SearchPackets(app.ctx, {"zyxel", true, false}, app.cancel);
    const auto captions = [&] {
        Strings out;
        for (const TreeNode* n : app.browser.tree.Children("MYBBS.MO1:Search"))
            out.push_back(n->text);
        return out;
    };
    EXPECT_EQ(captions(), (Strings{"Search results for 'zyxel'", "Search results for 'modems'"}));
    EXPECT_EQ(app.Column(2), (Strings{"Dan", "Eve"}));  // the newest is shown
    const auto older = app.browser.tree.Children("MYBBS.MO1:Search").back()->key;
    app.Open(older);
    EXPECT_EQ(app.browser.contentsCaption, "Search results for 'modems'");
    EXPECT_EQ(app.Column(2), (Strings{"Ann", "Bob", "Dan", "Eve"}));
    // Replies of a message are a set of their own, in front.
    app.browser.list.selected = 0;
    ASSERT_TRUE(CollectReplies(app.ctx));
    EXPECT_EQ(captions().front(), "Replies to 'Modems'");
    for (int i = 0; i < 5; ++i) SearchPackets(app.ctx, {"modems", false, false}, app.cancel);
    EXPECT_EQ(captions().size(), SearchResults::kKept);
    EXPECT_EQ(app.browser.tree.Find(older), nullptr);
}

// Headers and texts laid out by hand where the scan of whole files could go wrong: a word
// that fills a field to its end, runs from one field or record into the next, lies past a
// field's NUL or in the date; index entries that continue an area, point past the file or
// before it; texts that overlap, run past the end of `.dat` or come in no order. Every search
// finds exactly what reading each header and each text on its own finds.
// The process runs on one core while it lives (when `pin`), as on a machine of one.
class OneCore {
  public:
    explicit OneCore(bool pin) {
        ::sched_getaffinity(0, sizeof before_, &before_);
        if (!pin) return;
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &before_)) {
                CPU_SET(cpu, &one);
                break;
            }
        ::sched_setaffinity(0, sizeof one, &one);
    }
    ~OneCore() { ::sched_setaffinity(0, sizeof before_, &before_); }
    OneCore(const OneCore&) = delete;
    OneCore& operator=(const OneCore&) = delete;

  private:
    cpu_set_t before_;
};

TEST(PacketSearch, ScanningWholeFilesFindsWhatEachHeaderAndTextHolds) {
    const auto put = [](std::string& at, std::size_t offset, std::string_view bytes) {
        at.replace(offset, bytes.size(), bytes);
    };
    const auto number = [](std::uint32_t v, std::size_t width) {
        std::string out;
        for (std::size_t i = 0; i < width; ++i) out += static_cast<char>(v >> (8 * i) & 0xff);
        return out;
    };
    std::string dat = "xx needle xx neeDLE yy nee|dle zz " + std::string(300, '.') + "NEEDLE";
    struct Header {
        std::string from, to, subject, date;
        std::uint32_t offset, length;
    };
    const std::vector<Header> heads = {
        {std::string(30, 'a') + "needle", "Bob", "Hi", "", 0, 3},   // fills From to its end
        {std::string(33, 'a') + "nee", "dle", "Hi", "", 0, 3},      // From into To
        {std::string("x\0needle", 8), "Bob", "Hi", "", 0, 3},       // past the NUL
        {"Ann", "Bob", "Hi", "needle", 0, 3},                       // in the date
        {"Ann", "Bob", std::string(66, 's') + "NEEDLE", "", 0, 3},  // fills Subject
        {"Ann", "Bob", "Hi", "", 0, 12},                            // text: "xx needle xx"
        {"Ann", "Bob", "Hi", "", 3, 5},                             // text: "needl", none
        {"Ann", "Bob", "Hi", "", 13, 6},                            // text: "neeDLE"
        {"Ann", "Bob", "Hi", "", 23, 7},                            // "nee|dle": none
        {"Ann", "Bob", "Hi", "", 3, 40},                            // overlaps the others
        {"Ann", "Bob", "Hi", "", static_cast<std::uint32_t>(dat.size()) - 6, 100},  // past the end
        {"Ann", "Bob", "Hi", "", 5000, 10},   // beyond the file
        {"Ann", "Bob", "Hi", "needl", 0, 0},  // "e" in the next record
        {"e", "Bob", "Hi", "", 40, 10},
    };
    for (const bool shuffled : {false, true}) {
        std::string fti;
        for (std::size_t k = 0; k < heads.size(); ++k) {
            const Header& h = heads[k];
            std::string r(kFtiRecordSize, '\0');
            put(r, 0, h.from.substr(0, 36));
            put(r, 36, h.to);
            put(r, 72, h.subject);
            put(r, 144, h.date);
            // Shuffled: the texts' offsets no longer ascend with the headers.
            const std::uint32_t offset = shuffled && k % 3 == 0 ? h.offset + 1 : h.offset;
            put(r, 170, number(offset, 4));
            put(r, 174, number(h.length, 4));
            if (k == 12) put(r, 180, "need");  // the last bytes of a record, then "e"
            fti += r;
        }
        const auto mix = [&](const char* area, std::uint32_t total, std::int32_t offset) {
            std::string r(6, '\0');
            put(r, 0, area);
            return r + number(total, 2) + number(0, 2) +
                   number(static_cast<std::uint32_t>(offset), 4);
        };
        // Area 1 in two entries, one entry past the file and one before it, area 2 last.
        const std::string index = mix("1", 5, 0) + mix("2", 3, -186) + mix("1", 4, 5 * 186) +
                                  mix("3", 2, 100000) + mix("2", 9, 9 * 186);
        SearchApp app;
        const auto work = app.root / "Work";
        NavApp::WriteFile(*FindNoCase(work, "MYBBS.FTI"), fti);
        NavApp::WriteFile(*FindNoCase(work, "MYBBS.MIX"), index);
        NavApp::WriteFile(*FindNoCase(work, "MYBBS.DAT"), dat);
        for (const char* word : {"needle", "e", "NEEDLE!", "nee"}) {
            for (const bool fullText : {false, true}) {
                const std::vector<TextMatcher> m = SearchMatchers(word, kDefaultCodePage);
                std::vector<std::tuple<long, long, std::uint64_t>> expected, got;
                ForEachPacketMessage(app.ctx, [&](const PacketMessage& pm) {
                    bool holds = m[0].In(pm.header.from) || m[0].In(pm.header.to) ||
                                 m[0].In(pm.header.subject);
                    if (fullText && pm.header.textOffset < static_cast<long>(dat.size()))
                        holds = holds || m[0].In(std::string_view(dat).substr(
                                             static_cast<std::size_t>(pm.header.textOffset),
                                             static_cast<std::size_t>(pm.header.textLength)));
                    if (holds)
                        expected.emplace_back(pm.place.area, pm.place.position, pm.place.ftiOffset);
                    return true;
                });
                // Every core reads the files in windows; one or two map them.
                for (const bool oneCore : {false, true}) {
                    const OneCore pinned(oneCore);
                    got.clear();
                    for (const FoundMessage& f :
                         SearchOpenPacket(app.ctx, {word, fullText, false}, app.cancel))
                        got.emplace_back(f.area, f.position, f.ftiOffset);
                    EXPECT_EQ(got, expected)
                        << word << (fullText ? " in the texts" : "")
                        << (shuffled ? ", shuffled" : "") << (oneCore ? ", on one core" : "");
                }
            }
        }
    }
}

TEST(PacketSearch, StopKeepsWhatWasFound) {
    SearchApp app;
    app.cancel = true;
    const auto outcome = SearchPackets(app.ctx, {"modems", false, false}, app.cancel);
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_LT(outcome.hits, 4u);
    EXPECT_EQ(app.browser.statusText.rfind("Search stopped: ", 0), 0u);
}

// A `.dat` of 3,000 texts of 4 KB and one of 2.5 MB, over several runs of texts and readers.
// The word is in some texts at their start, at their end or past the read window; in others it
// only straddles two texts, which is no hit.
struct DatFile {
    TempFolder temp;
    std::filesystem::path path = temp.Path() / "mybbs.dat";
    std::vector<TextSpan> spans;
    std::vector<std::uint32_t> holding;
    DatFile() {
        std::string dat;
        for (std::uint32_t k = 0; k < 3001; ++k) {
            std::string text(k == 1500 ? (std::size_t{5} << 19) : 4096, 'x');
            if (k % 7 == 0) text.replace(0, 6, "Needle");
            if (k % 11 == 0) text.replace(text.size() - 6, 6, "neeDLE");
            if (k % 13 == 0 && k % 11 != 0) text.replace(text.size() - 3, 3, "nee");  // "dle" next
            if (k % 13 == 1 && k % 7 != 0) text.replace(0, 3, "dle");
            if (k == 1500) text.replace((std::size_t{1} << 20) - 2, 6, "needle");
            if (k % 7 == 0 || k % 11 == 0 || k == 1500) holding.push_back(k);
            spans.push_back({dat.size(), text.size()});
            dat += text;
        }
        NavApp::WriteFile(path, dat);
    }
};

std::vector<std::uint32_t> SortedHits(const TextSearch& search) {
    auto hits = search.Hits();
    std::sort(hits.begin(), hits.end());
    return hits;
}

TEST(TextSearch, ReadersFindEveryTextHoldingTheWord) {
    const DatFile dat;
    const std::vector<TextMatcher> m{TextMatcher("needle", kDefaultCodePage)};
    for (std::size_t readers : {1, 3}) {
        TextSearch search(dat.path, m, readers);
        // Handed over from the last text back: each run is read in file order all the same.
        for (std::uint32_t k = 3001; k-- > 0;) search.Add(k, dat.spans[k]);
        std::uint64_t lastDone = 0, lastTotal = 0;
        EXPECT_TRUE(search.Finish([&](std::uint64_t done, std::uint64_t total) {
            EXPECT_GE(done, lastDone);
            lastDone = done;
            lastTotal = total;
            return true;
        }));
        EXPECT_EQ(SortedHits(search), dat.holding) << readers << " reader(s)";
        EXPECT_EQ(lastDone, lastTotal);
        EXPECT_EQ(lastTotal, dat.spans.back().offset + dat.spans.back().length);
    }
}

// A packet whose headers all name one long text reads it once for them all.
TEST(TextSearch, HeadersNamingTheSameTextShareOneRead) {
    const DatFile dat;
    const std::vector<TextMatcher> m{TextMatcher("needle", kDefaultCodePage)};
    TextSearch search(dat.path, m, 2);
    std::vector<std::uint32_t> holding;
    for (std::uint32_t id = 0; id < 2000; ++id) {
        search.Add(id, dat.spans[id < 1000 ? 1500 : 1]);
        if (id < 1000) holding.push_back(id);
    }
    std::uint64_t total = 0;
    EXPECT_TRUE(search.Finish([&](std::uint64_t, std::uint64_t all) {
        total = all;
        return true;
    }));
    EXPECT_EQ(SortedHits(search), holding);
    EXPECT_EQ(total, dat.spans[1500].length + dat.spans[1].length);
}

// Texts that overlap cost one pass over the bytes they share: 2,000 texts of 2 MB, each
// starting 1,000 bytes after the one before, in a file of 3 MB.
TEST(TextSearch, OverlappingTextsAreReadOnce) {
    TempFolder temp;
    const auto file = temp.Path() / "mybbs.dat";
    std::string dat(3'000'000, 'x');
    dat.replace(2'500'000, 6, "Needle");
    NavApp::WriteFile(file, dat);
    const std::vector<TextMatcher> m{TextMatcher("needle", kDefaultCodePage)};
    TextSearch search(file, m, 1);
    std::vector<std::uint32_t> holding;
    for (std::uint32_t k = 0; k < 2000; ++k) {
        search.Add(k, {k * 1000ull, 2'000'000});
        if (k * 1000 + 2'000'000 >= 2'500'006) holding.push_back(k);
    }
    EXPECT_TRUE(search.Finish([](std::uint64_t, std::uint64_t) { return true; }));
    EXPECT_EQ(SortedHits(search), holding);
    EXPECT_LT(search.BytesRead(), 3 * dat.size());
}

TEST(TextSearch, StopsWhenToldAndWithoutAFile) {
    const DatFile dat;
    const std::vector<TextMatcher> m{TextMatcher("needle", kDefaultCodePage)};
    {
        TextSearch search(dat.path, m, 2);
        for (std::uint32_t k = 0; k < 3001; ++k) search.Add(k, dat.spans[k]);
        int calls = 0;
        EXPECT_FALSE(search.Finish([&](std::uint64_t, std::uint64_t) { return ++calls > 1; }));
        EXPECT_EQ(calls, 1);
        for (std::uint32_t id : search.Hits())
            EXPECT_TRUE(std::binary_search(dat.holding.begin(), dat.holding.end(), id)) << id;
    }
    {
        // Left without Finish: the readers are stopped and joined.
        TextSearch search(dat.path, m, 2);
        for (std::uint32_t k = 0; k < 3001; ++k) search.Add(k, dat.spans[k]);
    }
    TextSearch search(dat.temp.Path() / "gone.dat", m, 2);
    for (std::uint32_t k = 0; k < 3001; ++k) search.Add(k, dat.spans[k]);
    EXPECT_TRUE(search.Finish([](std::uint64_t, std::uint64_t) { return true; }));
    EXPECT_TRUE(search.Hits().empty());
}

TEST(Filter, NarrowsToRowsHoldingTheText) {
    SearchApp app;
    app.Open("MYBBS.MO1:1");
    const auto& list = app.browser.list;
    struct Case {
        std::string text;
        std::vector<int> rows;
    };
    for (const Case& c : std::vector<Case>{
             {"", {0, 1, 2}}, {"modems", {0, 1}}, {"CID", {2}}, {"00002", {1}}, {"nobody", {}}})
        EXPECT_EQ(FilterRows(list, c.text, kDefaultCodePage), c.rows) << c.text;
    EXPECT_EQ(FilteredCount(2, 3, true), "2 of 3 object(s)");
    EXPECT_EQ(FilteredCount(3, 3, false), "3 object(s)");
}

// The view beside the filter combines with its text; the selected row stays in any view, and
// rows that are not messages are in every view.
TEST(Filter, ViewsShowUnreadOrMarkedMessagesOnly) {
    ContentsList list;
    list.SetColumns({{"ID", 0.5}, {"Subj", 0.5}});
    const auto add = [&](const char* key, const char* subject, std::optional<MarkCode> mark) {
        Row row{key, key, {subject}, RowKind::None, 4};
        if (mark) {
            MessageRef ref;
            ref.mark = *mark;
            row.ref = ref;
        }
        list.AddRow(std::move(row));
    };
    add("0", "modems", MarkCode::Unread);
    add("1", "modems", MarkCode::Read);
    add("2", "boats", MarkCode::Replied);
    add("3", "modems", MarkCode::Forwarded);
    add("4", "modems", std::nullopt);  // a waiting message
    struct Case {
        RowView view;
        const char* text;
        int keep;
        std::vector<int> rows;
    };
    for (const Case& c :
         {Case{RowView::All, "", -1, {0, 1, 2, 3, 4}}, Case{RowView::Unread, "", -1, {0, 4}},
          Case{RowView::Unread, "", 1, {0, 1, 4}}, Case{RowView::Marked, "", -1, {2, 3, 4}},
          Case{RowView::Marked, "modems", -1, {3, 4}}, Case{RowView::Unread, "boats", -1, {}}})
        EXPECT_EQ(FilterRows(list, c.text, kDefaultCodePage, c.view, c.keep), c.rows)
            << static_cast<int>(c.view) << " " << c.text;
}

TEST(ReadOn, NextUnreadGoesThroughTheAreaThenTheNextArea) {
    SearchApp app;
    app.Open("MYBBS.MO1:1");
    app.browser.list.selected = 0;
    ShowListItem(app.ctx);
    app.browser.list.selected = 2;
    MarkSelectedMessage(app.ctx.browser, MarkCode::Read);
    app.browser.list.selected = 0;

    ASSERT_TRUE(ShowNextUnread(app.ctx));
    EXPECT_EQ(app.browser.list.selected, 1);
    EXPECT_EQ(app.browser.list.Rows()[1].kind, RowKind::ReadMessage);
    ASSERT_TRUE(ShowNextUnread(app.ctx));  // message 3 is read: on to the Linux area
    EXPECT_EQ(app.browser.tree.selectedKey, "MYBBS.MO1:2");
    EXPECT_EQ(app.browser.list.selected, 0);
    ASSERT_TRUE(ShowNextUnread(app.ctx));
    EXPECT_EQ(app.browser.list.selected, 1);
    EXPECT_FALSE(ShowNextUnread(app.ctx));
    EXPECT_EQ(app.browser.statusText, "No unread message left in this packet");
    // The marks of both areas reached the status file.
    app.Open("MYBBS.MO1");
    EXPECT_EQ(UnreadCount(FindAreaMarks(app.StatusFile(), 1), 3), 0);
    EXPECT_EQ(UnreadCount(FindAreaMarks(app.StatusFile(), 2), 2), 0);
}

// From the hits of a packet opened only through its Search Results node, whose areas the tree
// does not show yet, reading on goes into that packet's areas.
TEST(ReadOn, NextUnreadFromTheHitsOfAnotherPacketGoesIntoItsAreas) {
    SearchApp app;
    app.AddPacket(ThreadPacket(), "MYBBS.TU1", 30);
    app.Open("MYBBS");
    app.Open("MYBBS.MO1");
    ASSERT_EQ(SearchPackets(app.ctx, {"zyxel", true, true}, app.cancel).hits, 4u);
    app.Open("MYBBS.TU1:Search");
    ASSERT_EQ(app.browser.openPacketMarker, "MYBBS.TU1");
    app.browser.list.selected = 1;  // the last hit
    ShowListItem(app.ctx);

    ASSERT_TRUE(ShowNextUnread(app.ctx));
    EXPECT_EQ(app.browser.tree.selectedKey, "MYBBS.TU1:1");
    EXPECT_EQ(app.browser.list.selected, 0);
    EXPECT_NE(app.browser.tree.Find("MYBBS.TU1:Search"), nullptr);
    // The hit read on the way keeps its mark: one of the Linux area's two is left unread.
    EXPECT_EQ(UnreadCount(FindAreaMarks(app.StatusFile(), 2), 2), 1);
}

TEST(Threads, ControlLinesOfTheText) {
    struct Case {
        std::string text, msgid, reply;
    };
    for (const Case& c : std::vector<Case>{
             {" \x01MSGID: 2:332/7 0000ABCD\r\x01REPLY: 1:2/3 00FF\rHi\r", "2:332/7 0000abcd",
              "1:2/3 00ff"},
             {" \x01MSGID:  1:1/1   aa \r\nText\r\n", "1:1/1 aa", ""},
             {" \x01MSGID: 1:1/1 1\nText\n\x01REPLY: 1:1/1 2\n", "1:1/1 1", ""},  // after text
             {" Plain text\r", "", ""},
         }) {
        const ThreadIds ids = ReadThreadIds(c.text);
        EXPECT_EQ(ids.msgid, c.msgid) << c.text;
        EXPECT_EQ(ids.reply, c.reply) << c.text;
    }
}

TEST(Threads, OriginalAndRepliesBothWays) {
    SearchApp app;
    app.Open("MYBBS.MO1:2");
    app.browser.list.selected = 1;  // Eve answers Dan
    ShowListItem(app.ctx);
    EXPECT_TRUE(app.browser.Enabled(Command::GoToOriginal));
    ASSERT_TRUE(GoToOriginal(app.ctx));
    EXPECT_EQ(app.browser.list.Selected()->Cell(1), "Dan");
    ASSERT_TRUE(GoToOriginal(app.ctx));  // Dan answers Ann, in the other area
    EXPECT_EQ(app.browser.tree.selectedKey, "MYBBS.MO1:1");
    EXPECT_EQ(app.browser.list.Selected()->Cell(1), "Ann");
    EXPECT_FALSE(GoToOriginal(app.ctx));
    EXPECT_EQ(app.browser.statusText, "This message answers no other message");

    ASSERT_TRUE(ListReplies(app.ctx));
    EXPECT_EQ(app.browser.contentsCaption, "Replies to 'Modems'");
    EXPECT_EQ(app.Column(2), (Strings{"Bob", "Dan"}));
    app.browser.list.selected = 0;
    ShowListItem(app.ctx);
    EXPECT_FALSE(ListReplies(app.ctx));
    EXPECT_EQ(app.browser.statusText, "No message of the packet answers this one");
}

// Waiting replies thread as the packet's messages do: by the MSGID their REPLY line names, or
// by the number and area they answer (a message without a MSGID).
TEST(Threads, WaitingRepliesAreRepliesAndLeadToTheirOriginal) {
    SearchApp app;
    UplRecord toAnn;
    toAnn.from = "John Reader";
    toAnn.to = "Ann";
    toAnn.subject = "Re: Modems";
    toAnn.fileName = "00001.msg";
    toAnn.echoTag = "GENERAL";
    toAnn.messageAttributes = kIsReplyFlag;
    toAnn.replyTo = 1;
    toAnn.netmailDestination = "REPLY: 2:332/7 0000ABCD";
    UplRecord toCid = toAnn;
    toCid.to = "Cid";
    toCid.subject = "Re: Weather";
    toCid.fileName = "00002.msg";
    toCid.replyTo = 3;
    toCid.netmailDestination.clear();
    NavApp::WriteFile(app.root / "Out" / "MYBBS.upl", SerializeUplHeader(MakeUplHeader({}, {})) +
                                                          SerializeUplRecord(toAnn) +
                                                          SerializeUplRecord(toCid));
    NavApp::WriteFile(app.root / "Out" / "00001.msg", "Mine too\r\n");
    NavApp::WriteFile(app.root / "Out" / "00002.msg", "Sunny here\r\n");

    app.Open("MYBBS.MO1:1");
    app.browser.list.selected = 0;  // Ann
    ShowListItem(app.ctx);
    ASSERT_TRUE(ListReplies(app.ctx));
    EXPECT_EQ(app.Column(2), (Strings{"Bob", "Dan", "John Reader"}));
    EXPECT_EQ(app.Column(1).back(), "OutBox");
    EXPECT_EQ(app.browser.list.Rows().back().kind, RowKind::Outbox);
    app.Open("MYBBS.MO1:1");
    app.browser.list.selected = 2;  // Cid: no MSGID, answered only in the outbox
    ShowListItem(app.ctx);
    ASSERT_TRUE(ListReplies(app.ctx));
    EXPECT_EQ(app.Column(3), (Strings{"Cid"}));
    EXPECT_EQ(app.Column(4), (Strings{"Re: Weather"}));

    for (const auto& [record, from] : {std::pair{0, "Ann"}, std::pair{1, "Cid"}}) {
        app.Open("MYBBS:outbox");
        app.browser.list.selected = record;
        ShowListItem(app.ctx);
        EXPECT_TRUE(app.browser.Enabled(Command::GoToOriginal));
        ASSERT_TRUE(GoToOriginal(app.ctx));
        EXPECT_EQ(app.browser.tree.selectedKey, "MYBBS.MO1:1");
        EXPECT_EQ(app.browser.list.Selected()->Cell(1), from);
    }
}

TEST(Threads, SortByThreadPutsRepliesUnderTheirOriginal) {
    SearchApp app;
    SearchPackets(app.ctx, {"e", false, false}, app.cancel);  // every message, all areas
    ASSERT_EQ(app.browser.list.Size(), 5u);
    app.browser.list.sortColumn = 2;
    app.browser.list.sortAscending = false;  // Eve, Dan, Cid, Bob, Ann
    app.browser.list.SortOnce();
    SortByThread(app.ctx);
    EXPECT_EQ(app.Column(2), (Strings{"Cid", "Ann", "Dan", "Eve", "Bob"}));
    std::vector<int> indents;
    for (const auto& row : app.browser.list.Rows()) indents.push_back(row.indent);
    EXPECT_EQ(indents, (std::vector<int>{0, 0, 1, 2, 1}));
    app.browser.list.SortOnce();
    for (const auto& row : app.browser.list.Rows()) EXPECT_EQ(row.indent, 0);
}

TEST(FindInMessage, SelectsTheNextMatchAndTellsOfAMiss) {
    SearchApp app;
    app.messagePane.plain = "Rain, rain again.\nRAIN";
    ASSERT_TRUE(FindInMessage(app.ctx, "rain"));
    EXPECT_EQ(app.messagePane.selectedRange, (std::pair<std::size_t, std::size_t>{0, 4}));
    ASSERT_TRUE(FindNextInMessage(app.ctx.browser, app.ctx.messagePane, app.ctx.codePage));
    EXPECT_EQ(app.messagePane.selectedRange.first, 6u);
    ASSERT_TRUE(FindNextInMessage(app.ctx.browser, app.ctx.messagePane, app.ctx.codePage));
    EXPECT_EQ(app.messagePane.selectedRange.first, 18u);
    ASSERT_TRUE(FindNextInMessage(app.ctx.browser, app.ctx.messagePane,
                                  app.ctx.codePage));  // round to the top
    EXPECT_EQ(app.messagePane.selectedRange.first, 0u);
    EXPECT_FALSE(FindInMessage(app.ctx, "snow"));
    EXPECT_EQ(app.browser.statusText, "'snow' not found in the message");
}

// The text is typed in the BBS's page (CP437 here) and found in a message shown in the page
// its CHRS line names; the selection counts letters, not bytes.
TEST(FindInMessage, FindsInTheMessagesOwnCodePage) {
    SearchApp app;
    app.messagePane.codePage = "UTF-8";
    app.messagePane.plain =
        "Gr\xc3\xbc\xc3\x9f"
        "e aus K\xc3\xb6ln";  // Grüße aus Köln
    ASSERT_TRUE(FindInMessage(app.ctx, "k\x94ln"));
    EXPECT_EQ(app.messagePane.selectedRange, (std::pair<std::size_t, std::size_t>{10, 4}));
}

TEST(CommandState, ReaderCommandsFollowTheSelection) {
    SearchApp app;
    struct Case {
        std::string node;
        bool search, nextUnread, threadSort;
    };
    for (const Case& c : std::vector<Case>{{"MyComputer", false, false, false},
                                           {"MYBBS", false, false, false},
                                           {"MYBBS.MO1", true, true, false},
                                           {"MYBBS.MO1:1", true, true, true},
                                           {"MYBBS.MO1:Personal", true, true, true}}) {
        app.Open(c.node);
        EXPECT_EQ(app.browser.Enabled(Command::SearchMessages), c.search) << c.node;
        EXPECT_EQ(app.browser.Enabled(Command::NextUnread), c.nextUnread) << c.node;
        EXPECT_EQ(app.browser.Enabled(Command::SortByThread), c.threadSort) << c.node;
        EXPECT_FALSE(app.browser.Enabled(Command::GoToOriginal)) << c.node;
        EXPECT_FALSE(app.browser.Enabled(Command::Find)) << c.node;
    }
    // The thread commands follow the message shown: Ann's opens a thread, Bob's answers it,
    // Cid's names neither.
    struct Shown {
        int row;
        bool original, replies;
    };
    app.Open("MYBBS.MO1:1");
    for (const Shown& c :
         std::vector<Shown>{{0, false, true}, {1, true, true}, {2, false, false}}) {
        app.browser.list.selected = c.row;
        ShowListItem(app.ctx);
        EXPECT_EQ(app.browser.Enabled(Command::GoToOriginal), c.original) << c.row;
        EXPECT_EQ(app.browser.Enabled(Command::ListReplies), c.replies) << c.row;
    }
    for (Command command : ReaderCommands()) {
        const std::string name = ObjectNameOf(command);
        const MenuItem* item = FindReaderItem(name);
        ASSERT_NE(item, nullptr) << name;
        EXPECT_FALSE(item->shortcut.empty()) << name;
        EXPECT_FALSE(item->helpText.empty()) << name;
    }
}

}  // namespace
}  // namespace vm::testing
