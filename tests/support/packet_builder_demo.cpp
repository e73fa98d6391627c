// The demo packet shipped with the build and the generated packets of the benchmarks.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "support/packet_builder.h"

namespace vm::testing {

namespace {

// Builds PacketSpec values in memory and writes no files itself. DemoPacket puts a fixed set of
// areas together from literal texts through the small helpers, while GeneratedPacket fills its
// areas with random names, dates and texts of requested sizes. One Random is passed along by
// reference for a whole generated packet, so adding, removing or moving a draw changes the values
// drawn after it. Lines are ended with CR LF, the one form that DoorText later turns into the
// packet's own line ends.
constexpr char kKludge = '\x01';

// An empty string in the list gives a blank line. The list holds views, some of them onto
// temporaries made by kludge(); those live until the calling expression ends, and the result is a
// copy that outlives them.
std::string lines(std::initializer_list<std::string_view> list) {
    std::string out;
    for (std::string_view line : list) {
        out += line;
        out += "\r\n";
    }
    return out;
}

std::string kludge(std::string_view text) {
    // The control byte is added on its own because a hex escape inside a literal takes in any hex
    // digits that follow it.
    return std::string(1, kKludge) + std::string(text);
}

BuilderMessage message(std::string from, std::string to, std::string subject, std::string date,
                       unsigned zone, unsigned net, unsigned node, std::string text) {
    // The number stays 0, so BuildPacketFiles numbers these messages by their place in the area.
    BuilderMessage m;
    m.from = std::move(from);
    m.to = std::move(to);
    m.subject = std::move(subject);
    m.date = std::move(date);
    m.zone = zone;
    m.net = net;
    m.node = node;
    m.text = std::move(text);
    return m;
}

BuilderArea area(std::string number, std::string tag, std::string title, unsigned flags) {
    // personalOverride stays unset, so the index's personal count is worked out from the messages'
    // "to" names.
    BuilderArea a;
    a.number = std::move(number);
    a.echoTag = std::move(tag);
    a.title = std::move(title);
    a.flags = flags;
    return a;
}

// A small deterministic generator, so generated packets are the same on every platform.
class Random {
  public:
    // A xorshift state of 0 would yield 0 forever. The seed is an unsigned and changes only the
    // low 32 bits where that type has 32, so the upper half of the constant keeps the state
    // nonzero.
    explicit Random(unsigned seed) : state_(0x9E3779B97F4A7C15ull ^ seed) {}
    std::uint64_t Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return state_;
    }
    // Gives 0 to bound - 1. A bound of 0 gives 0 without a division and without using up a draw.
    unsigned Below(unsigned bound) { return bound ? static_cast<unsigned>(Next() % bound) : 0; }

  private:
    std::uint64_t state_;
};

constexpr const char* kWords[] = {
    "packet", "mail",   "echo", "node",    "modem",  "reply", "door", "sysop",  "point",
    "net",    "origin", "area", "offline", "reader", "zone",  "baud", "tosser", "hub",
    "the",    "a",      "and",  "of",      "to",     "is",    "in",   "that",   "it"};
constexpr const char* kNames[] = {"Anna Berg",   "Piet de Vries", "Marta Rossi", "Olaf Lund",
                                  "Karin Weiss", "Tomas Novak",   "Ines Duarte", "Leo Virtanen"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Returns exactly `target` bytes: a MSGID line if it fits, random lines while they fit, then
// filler. The serial goes into the MSGID, so messages of one packet get different ones.
std::string generatedText(Random& rng, unsigned target, unsigned zone, unsigned net, unsigned node,
                          unsigned serial) {
    std::string text;
    char msgid[64];
    std::snprintf(msgid, sizeof msgid, "%cMSGID: %u:%u/%u %08x\r\n", kKludge, zone, net, node,
                  serial);
    if (std::string(msgid).size() <= target) text = msgid;
    while (true) {
        // About one line in six starts as a quote.
        std::string line = rng.Below(6) == 0 ? " XX> " : "";
        // The width is 30 to 74 and is the point at which no further word is added, so the last
        // word may run past it.
        const unsigned width = 30 + rng.Below(45);
        while (line.size() < width) {
            if (!line.empty() && line.back() != ' ') line += ' ';
            line += kWords[rng.Below(std::size(kWords))];
        }
        // The 2 is for CR LF. Stopping before the target is passed keeps the text no longer than
        // `target`, so the subtraction below cannot wrap round.
        if (text.size() + line.size() + 2 > target) break;
        text += line + "\r\n";
    }
    // Filled up to the exact length, so the sizes asked for are the sizes written.
    const std::size_t rest = target - text.size();
    // A filler line needs one letter and CR LF, hence 3. With 10 bytes left it is eight letters
    // and the line end.
    if (rest >= 3) {
        text += std::string(rest - 2, 'z') + "\r\n";
    } else if (text.size() >= 2) {
        // One or two bytes cannot form a line, so they go in before the last CR LF and the text
        // still ends with a line end. With nothing left this inserts nothing.
        text.insert(text.size() - 2, rest, 'z');
    } else {
        // Reached only with an empty text and a target below 3: a target of 2 gives "zz", without
        // a line end.
        text.append(rest, 'z');
    }
    return text;
}

}  // namespace

PacketSpec DemoPacket() {
    PacketSpec spec;
    spec.id = "DEMO";
    spec.bbsName = "Velmorinth Demo BBS";
    spec.sysop = "Sam Sysop";
    spec.login = "John Reader";
    spec.alias = "Johnny";
    spec.zone = 2;
    spec.net = 332;
    spec.node = 100;

    BuilderArea netmail = area("0", "NETMAIL", "Netmail", kAreaScanning | kAreaNetmail | kAreaPost);
    // Addressed to the login name, so it counts as personal; the next one, to the sysop, does not.
    netmail.messages.push_back(message(
        "Anna Berg", "John Reader", "Your point application", "20 Dec 26  09:14:02", 2, 332, 5,
        lines({kludge("INTL 2:332/100 2:332/5"), kludge("MSGID: 2:332/5 5f3a9c01"),
               kludge("PID: GoldED+ 1.1.5"), "Hello John,", "",
               "your point number 2:332/5.7 is ready. Set it in your mailer and call",
               "any night after 22:00.", "", "Regards,", "Anna", "",
               "... A point is a node that keeps its modem off during the day."})));
    netmail.messages.push_back(
        message("Olaf Lund", "Sam Sysop", "Link to 2:332/100", "21 Dec 26  23:55:40", 2, 332, 9,
                lines({kludge("MSGID: 2:332/9 0badcafe"), "Sam,", "",
                       "the new link polls every hour from tonight.", "", "Olaf"})));

    BuilderArea general =
        area("1", "GENERAL", "General chat", kAreaScanning | kAreaEcho | kAreaPost);
    // The adjacent literals without a comma between them join into one long line, which gives
    // readers something to wrap.
    general.messages.push_back(message(
        "Piet de Vries", "All", "Welcome to GENERAL", "18 Dec 26  20:01:13", 2, 280, 1,
        lines({kludge("MSGID: 2:280/1 62b1e0aa"), "Hello all,", "",
               "this echo is for anything that fits nowhere else. Be kind, quote little and "
               "keep your signatures short, please: a line or two will do for everyone.",
               "", "Piet", "", "--- GoldED+/LNX 1.1.5", " * Origin: Lowlands Point (2:280/1)",
               "SEEN-BY: 280/1 332/5 100", kludge("PATH: 280/1 332/5")})));
    // Addressed to the alias, which counts as personal just as the login does. The doubled
    // backslashes are C++ escapes; the text holds single ones.
    general.messages.push_back(message(
        "Marta Rossi", "Johnny", "Re: Offline readers", "19 Dec 26  11:30:00", 2, 332, 12,
        lines({kludge("MSGID: 2:332/12 7c00ffee"), kludge("REPLY: 2:332/100 1a2b3c4d"),
               "Hi Johnny,", "", "JR> Which offline reader do you use for Blue Wave packets?",
               "JR> I want one that keeps my marks between runs.", "",
               "I read them offline every evening; the marks travel inside the packet.",
               "Paths like C:\\BW\\DOWN and {braces} show just as typed.", "", "Marta", "",
               "... Tagline: Quoting is an art, not a copy.", "--- MultiMail/Linux",
               " * Origin: Via della Posta BBS (2:332/12)", "SEEN-BY: 332/5 12 100",
               kludge("PATH: 332/12 5")})));
    // The lower-case login name still counts, because personalCount ignores case. That brings this
    // area's personal count to 2.
    general.messages.push_back(message(
        "Anna Berg", "john reader", "Meeting on Saturday", "21 Dec 26  17:45:30", 2, 332, 5,
        lines({kludge("MSGID: 2:332/5 5f3a9c07"), "John,", "",
               "the point meeting is on Saturday at the usual place. Bring your modem.", "", "Anna",
               "", "--- GoldED+/LNX 1.1.5", " * Origin: Harbour Light BBS, Hamburg (2:332/5)",
               "SEEN-BY: 332/5 100", kludge("PATH: 332/5")})));

    BuilderArea local = area("2", "LOCAL", "Local talk", kAreaScanning | kAreaPost);
    local.messages.push_back(
        message("Sam Sysop", "All", "Door hours", "17 Dec 26  08:00:00", 0, 0, 0,
                lines({"The mail door runs all day, except between 03:00 and 03:30 when the BBS "
                       "packs its message bases and tosses the incoming echomail from the hub.",
                       "", "Sam"})));

    // This area and the next hold no messages, so they get an INF record but no index entry. This
    // one lacks the posting bit, the next one the subscribed bit.
    BuilderArea announce = area("3", "ANNOUNCE", "Announcements", kAreaScanning);
    BuilderArea sysop = area("4", "SYSOPS", "Sysop chat", kAreaEcho);

    // Sets the order of the INF records. The local areas are moved from here and must not be used
    // afterwards.
    spec.areas = {std::move(netmail), std::move(general), std::move(local), std::move(announce),
                  std::move(sysop)};
    spec.newFiles = lines({"New files at Velmorinth Demo BBS since 15 Dec 26", "",
                           "Area 3: Mail readers", "BWAVE300.ZIP  412k  Blue Wave reader 3.00",
                           "MMAIL049.ZIP  388k  MultiMail offline reader", "", "Area 7: Nodelists",
                           "NODELIST.Z51  290k  Nodelist, day 351"});
    return spec;
}

PacketSpec GeneratedPacket(unsigned totalMessages, unsigned areas, unsigned bigArea,
                           unsigned minBytes, unsigned maxBytes, unsigned personalPercent,
                           unsigned seed) {
    PacketSpec spec;
    spec.id = "BENCH";
    spec.bbsName = "Benchmark BBS";
    // At least one area and a maximum not below the minimum are enforced, so the size range
    // further down cannot be negative.
    areas = std::max(areas, 1u);
    maxBytes = std::max(minBytes, maxBytes);
    Random rng(seed);

    // A single area takes all messages, whatever bigArea says. Otherwise bigArea is capped by the
    // total: 500 wanted of 100 gives 100 and leaves the other areas empty.
    const unsigned first = areas == 1 ? totalMessages : std::min(bigArea, totalMessages);
    const unsigned rest = totalMessages - first;
    unsigned serial = 0;
    for (unsigned a = 0; a < areas; ++a) {
        unsigned count = first;
        // The first areas after the big one take one extra message each until the remainder is
        // used up: 50 messages over three areas give 17, 17 and 16. With one area this line is not
        // reached, so areas - 1 is not 0 here.
        if (a > 0) count = rest / (areas - 1) + (a - 1 < rest % (areas - 1) ? 1 : 0);
        char tag[32];
        std::snprintf(tag, sizeof tag, "AREA%u", a + 1);
        BuilderArea ar = area(std::to_string(a + 1), tag, std::string("Generated area ") + tag,
                              kAreaScanning | kAreaEcho | kAreaPost);
        ar.messages.reserve(count);
        for (unsigned i = 0; i < count; ++i) {
            BuilderMessage m;
            m.from = kNames[rng.Below(std::size(kNames))];
            // Drawn for each message, so the share is a chance and not an exact count; 0 gives
            // none and 100 gives all.
            m.to = rng.Below(100) < personalPercent ? spec.login : "All";
            m.subject = std::string("About the ") + kWords[rng.Below(std::size(kWords))] + " " +
                        std::to_string(i + 1);
            char date[32];
            // Days stop at 28 so that every month has them. The result is 19 characters long and
            // fits the 20-byte date field.
            std::snprintf(date, sizeof date, "%02u %s 26  %02u:%02u:%02u", 1 + rng.Below(28),
                          kMonths[rng.Below(12)], rng.Below(24), rng.Below(60), rng.Below(60));
            m.date = date;
            m.zone = 2;
            m.net = 300 + rng.Below(100);
            m.node = 1 + rng.Below(500);
            // The + 1 makes maxBytes itself a possible size.
            m.text = generatedText(rng, minBytes + rng.Below(maxBytes - minBytes + 1), m.zone,
                                   m.net, m.node, ++serial);
            ar.messages.push_back(std::move(m));
        }
        spec.areas.push_back(std::move(ar));
    }
    return spec;
}

}  // namespace vm::testing
