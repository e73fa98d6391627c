// A packet's whole life and its reply packet's, through the operations a user runs: the BBS
// added from the packet, opened (its earlier reply packet loaded into Out), the packet unpacked,
// areas listed and marked, waiting messages edited, everything left, the program started again
// and all of it opened once more. At a fuzzed step every file write fails past a fuzzed size,
// as on a full disk, or the process is killed there. Whatever happens, no waiting message is
// lost, a replaced reply packet stays within reach, and the marks come back unless the user was
// told they are lost.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "formats/codecs.h"
#include "formats/reply_records.h"
#include "fuzz_support.h"
#include "model/keys.h"
#include "reading/message_status.h"
#include "reading/message_text.h"
#include "reading/outbox_editing.h"
#include "reading/viewer.h"
#include "replies/compose.h"
#include "replies/reply_packet.h"
#include "replies/write_reply.h"
#include "session/add_bbs.h"
#include "session/refresh.h"
#include "session/session.h"
#include "store/archive.h"
#include "store/files.h"
#include "support/compose_ok.h"
#include "support/file_operations.h"
#include "support/packet_builder.h"

using namespace vm;
using namespace vm::fuzz;

namespace {

constexpr std::size_t kAreasMarked = 4;
constexpr std::size_t kRowsMarked = 16;

// The soft file-size limit of the process; lifted again before anything else writes (a finding
// must still reach its artifact file).
rlimit savedLimit{};
bool limited = false;

void LiftLimit() {
    if (limited) ::setrlimit(RLIMIT_FSIZE, &savedLimit);
    limited = false;
}

void LimitFileSize(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &savedLimit);
    rlimit r = savedLimit;
    r.rlim_cur = std::min<rlim_t>(bytes, savedLimit.rlim_max);
    limited = ::setrlimit(RLIMIT_FSIZE, &r) == 0;
}

struct Control {
    std::size_t faultStep = 0;  // 0: no fault
    rlim_t limit = 0;
    bool killed = false;  // the process dies at the write that fails
    long killBefore = 0;  // or just before this file operation of the step (a remove, a rename)
    bool lowerCaseNames = false;  // packet entries named as some doors name them
    bool replaceReplies = false;  // "Yes" to the reply packet question
    std::string marks;            // one per marked row
};

Control ReadControl(const std::string& bytes) {
    auto at = [&](std::size_t i) -> unsigned {
        return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0;
    };
    Control c;
    c.faultStep = at(0) % 13;
    c.limit = static_cast<rlim_t>(at(1)) * 64 + (at(2) & 63);
    c.killed = (at(3) & 1) != 0;
    c.lowerCaseNames = (at(3) & 2) != 0;
    c.replaceReplies = (at(3) & 4) != 0;
    if (c.killed && (at(3) & 8) != 0) c.killBefore = static_cast<long>(at(2) % 48) + 1;
    for (std::size_t i = 4; i < bytes.size() && c.marks.size() < kAreasMarked * kRowsMarked; ++i)
        c.marks += bytes[i];
    return c;
}

std::string Lower(std::string s) {
    for (char& ch : s)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return s;
}

bool Told(const testing::FakePrompts& prompts, const std::string& part) {
    for (const auto& m : prompts.Messages())
        if (m.find(part) != std::string::npos) return true;
    return false;
}

// The program closed and started again on the same folders: only the files are left.
void Restart(testing::TestApp& app) {
    app.browser = Browser{};
    app.settings = Settings{};
    app.window = WindowState{};
    app.info.Clear();
    app.messagePane.Clear();
    StartBrowser(app.ctx);
}

bool Has(const Browser& b, const std::string& key) {
    return b.tree.Find(key) != nullptr;
}

void Open(testing::TestApp& app, const std::string& key) {
    if (Has(app.browser, key)) OpenNode(app.ctx, key);
}

std::vector<std::string> AreaKeys(const Browser& b) {
    std::vector<std::string> keys;
    for (const TreeNode* node : b.tree.Children(kPacket))
        if (node->kind == NodeKind::Area && keys.size() < kAreasMarked) keys.push_back(node->key);
    return keys;
}

std::vector<RowKind> MessageKinds(const ContentsList& list) {
    std::vector<RowKind> kinds;
    for (const Row& row : list.Rows())
        if (IsMessage(row)) kinds.push_back(row.kind);
    return kinds;
}

// The message files the records of Out name, by content (a file that two records name
// counts once).
std::multiset<std::string> MessageTexts(const fs::path& out) {
    std::set<std::string> names;
    const auto upl = ReadWholeFile(out / (std::string(kBbs) + ".upl"));
    for (const UplRecord& r : ReadUplRecords(upl.value_or(""))) {
        const std::string name = FieldText(r.fileName);
        if (IsPlainName(name))
            if (const auto file = FindNoCase(out, name)) names.insert(file->filename().string());
    }
    std::multiset<std::string> texts;
    for (const auto& name : names)
        if (const auto bytes = ReadWholeFile(out / name)) texts.insert(*bytes);
    return texts;
}

// The waiting messages a reply packet brings back: its records' files, by content.
std::multiset<std::string> RepliesIn(const fs::path& replyPacket, const fs::path& scratch) {
    fs::create_directories(scratch);
    EmptyTree(scratch);
    if (!fs::exists(replyPacket) || !ExtractAll(replyPacket, scratch).ok) return {};
    return MessageTexts(scratch);
}

}  // namespace

extern "C" void __asan_on_error() {
    LiftLimit();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool once = [] {
        ::signal(SIGXFSZ, SIG_IGN);
        beforeBroken = LiftLimit;
        return true;
    }();
    (void)once;
    auto parts = SplitParts(std::string_view(reinterpret_cast<const char*>(data), size), 9);
    const Control control = ReadControl(parts[8]);
    auto& app = FreshApp();
    Browser& b = app.browser;
    const std::string id = kBbs;

    // The packet as the door wrote it, and the reply packet an earlier session left.
    auto name = [&](const std::string& n) { return control.lowerCaseNames ? Lower(n) : n; };
    std::vector<std::pair<std::string, std::string>> entries = {{name(id + ".INF"), parts[0]},
                                                                {name(id + ".MIX"), parts[1]},
                                                                {name(id + ".FTI"), parts[2]},
                                                                {name(id + ".DAT"), parts[3]}};
    if (!parts[4].empty()) entries.emplace_back(id + ".Exp", parts[4]);
    const fs::path packet = app.downloads / kPacket;
    testing::WriteZip(packet, entries);
    const fs::path replyPacket = app.downloads / (id + ".new");
    std::string replyBytes;
    if (!parts[5].empty()) {
        testing::WriteZip(
            replyPacket,
            {{id + ".upl", parts[5]}, {"00001.msg", parts[6]}, {"00002.msg", parts[7]}});
        replyBytes = *ReadWholeFile(replyPacket);
    }

    // The waiting messages as the user leaves them: those the reply packet holds, one of them
    // with a new body once that is saved.
    const std::multiset<std::string> waiting = RepliesIn(replyPacket, app.temp.Path() / "check");
    std::multiset<std::string> edited = waiting;

    // Every step of the first session; the fault strikes at one of them.
    std::map<std::string, std::vector<RowKind>> listed, marked;  // by area: as found, as left
    std::map<std::string, std::size_t> markedAt;                 // the step that marked it
    std::set<std::size_t> leavingSteps;  // the steps that opened another node, leaving a listing
    std::size_t step = 0;
    std::size_t markAt = 0;
    auto markArea = [&](const std::string& key) {
        Open(app, key);
        leavingSteps.insert(step);
        auto& list = b.list;
        listed[key] = MessageKinds(list);
        for (std::size_t i = 0; i < list.Size() && i < kRowsMarked; ++i) {
            if (!IsMessage(list.Rows()[i]) || markAt >= control.marks.size()) continue;
            list.selected = static_cast<int>(i);
            MarkSelectedMessage(app.ctx.browser,
                                static_cast<MarkCode>('0' + (control.marks[markAt++] & 3)));
        }
        marked[key] = MessageKinds(list);
        markedAt[key] = step;
    };
    auto editOutbox = [&] {
        Open(app, id + ":outbox");
        leavingSteps.insert(step);
        if (b.list.Empty()) return;
        const fs::path upl = app.root / "Out" / (id + ".upl");
        const auto records = ReadUplRecords(ReadWholeFile(upl).value_or(""));
        // The first waiting message gets a new body.
        b.list.selected = 0;
        ShowListItem(app.ctx);
        const auto before = ReadWholeFile(app.root / "Out" / b.shownReplyFile);
        EnterEditMode(app.ctx.browser, app.ctx.messagePane);
        app.messagePane.plain = "An edited body\n";
        b.replyModified = true;
        // A record whose file is missing gets one.
        if (SaveEditedReply(app.ctx)) {
            if (before && edited.count(*before)) edited.erase(edited.find(*before));
            const auto after = ReadWholeFile(app.root / "Out" / b.shownReplyFile);
            VM_FUZZ_CHECK(after.has_value());
            // The new body, and every control line the pane hid, in the order they had.
            std::vector<std::string> hidden, kept;
            for (const std::string& line : SplitLines(before.value_or("")))
                if (IsControlLine(line)) hidden.push_back(line);
            for (const std::string& line : SplitLines(after.value_or("")))
                if (IsControlLine(line)) kept.push_back(line);
            VM_FUZZ_CHECK(!app.window.viewExtended || kept == hidden);
            VM_FUZZ_CHECK(after->find("An edited body\r\n") != std::string::npos);
            edited.insert(*after);
        }
        LeaveEditMode(app.ctx.browser, app.ctx.messagePane);
        // The last one a new subject through "Edit Header": nothing else of the records changes.
        b.list.selected = static_cast<int>(b.list.Size() - 1);
        ShowListItem(app.ctx);
        auto form = OpenEditHeader(app.ctx);
        if (!form) return;
        // The row's own record takes the edit; another record naming the same file is another
        // row and keeps its bytes.
        const auto rowKey = WaitingOf(*b.list.Selected());
        VM_FUZZ_CHECK(rowKey.has_value());
        const auto own = static_cast<std::size_t>(
            LeadingNumber(std::string_view(rowKey->recordNumber).substr(1)) - 1);
        form->subject.text = "A new subject";
        // An area that forbids or demands privacy rules the flag, as the dialog shows it.
        const bool areaRulesPrivate = !form->privateEnabled;
        const bool ruledPrivate = form->isPrivate;
        if (!ComposeOk(app.ctx, *form)) return;
        const auto now = ReadUplRecords(ReadWholeFile(upl).value_or(""));
        VM_FUZZ_CHECK(now.size() == records.size());
        for (std::size_t i = 0; i < now.size(); ++i) {
            const UplRecord& was = records[i];
            const UplRecord& is = now[i];
            if (i != own) {
                VM_FUZZ_CHECK(SerializeUplRecord(is) == SerializeUplRecord(was));
                continue;
            }
            VM_FUZZ_CHECK(FieldText(is.subject) == "A new subject");
            // The netmail flag follows the area the dialog selects, and so does the private
            // flag where the area rules it; every other flag stays.
            const unsigned followsArea = kNetmailFlag | (areaRulesPrivate ? kPrivateFlag : 0u);
            VM_FUZZ_CHECK((is.messageAttributes | followsArea) ==
                          (was.messageAttributes | followsArea));
            if (areaRulesPrivate)
                VM_FUZZ_CHECK(((is.messageAttributes & kPrivateFlag) != 0) == ruledPrivate);
            VM_FUZZ_CHECK(is.netmailAttributes == was.netmailAttributes);
            VM_FUZZ_CHECK(is.replyTo == was.replyTo);
            VM_FUZZ_CHECK(FieldText(is.userArea) == FieldText(was.userArea));
            VM_FUZZ_CHECK(FieldText(is.netmailDestination) == FieldText(was.netmailDestination));
        }
    };

    // A new message, written as the user writes one, where the packet has an area for it.
    std::multiset<std::string> written;
    auto writeNew = [&] {
        Open(app, id + ":outbox");
        leavingSteps.insert(step);
        auto form = OpenNewMessage(app.ctx);
        if (!form || !form->okEnabled) return;
        form->to.text = "A Reader";
        form->subject.text = "A new message";
        if (!ComposeOk(app.ctx, *form)) return;
        const auto text = ReadWholeFile(app.root / "Out" / b.shownReplyFile);
        VM_FUZZ_CHECK(text.has_value());
        edited.insert(*text);
        written.insert(*text);
    };

    std::vector<std::function<void()>> steps = {
        [&] { StartBrowser(app.ctx); },
        [&] {
            app.prompts.files.push_back(packet.string());
            AddBbs(app.ctx);
        },
        [&] {
            app.prompts.answers = {control.replaceReplies ? Answer::Yes : Answer::No};
            Open(app, id);
        },
        [&] { Open(app, kPacket); },
    };
    // The areas are known once the packet is open; each is marked in a step of its own.
    for (std::size_t i = 0; i < kAreasMarked; ++i)
        steps.push_back([&, i] {
            const auto keys = AreaKeys(b);
            if (i < keys.size()) markArea(keys[i]);
        });
    steps.push_back(editOutbox);
    const std::size_t editStep = steps.size() - 1;
    steps.push_back(writeNew);
    const std::size_t newStep = steps.size() - 1;
    steps.push_back([&] {  // marks into the packet, replies packed
        Open(app, "MyComputer");
        leavingSteps.insert(step);
    });
    steps.push_back([&] {
        CloseBrowser(app.ctx);
        leavingSteps.insert(step);
    });

    bool killed = false;
    bool packetOpened = false;
    std::multiset<std::string> beforeFault = edited;  // what waited when the fault struck
    for (step = 0; step < steps.size(); ++step) {
        const bool fault = control.faultStep == step + 1;
        beforeFault = edited;
        if (!fault) {
            steps[step]();
        } else if (!control.killed) {
            LimitFileSize(control.limit);
            steps[step]();
            LiftLimit();
            // Told what failed, the user tries adding the BBS again with room on the disk.
            if (step == 1 && !Has(b, id)) {
                VM_FUZZ_CHECK(!app.prompts.Messages().empty());
                steps[step]();
            }
        } else {
            // The step runs in a child that dies at its first write past the limit; this
            // process then starts again from the files as the child left them.
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::signal(SIGXFSZ, SIG_DFL);
                if (control.killBefore > 0)
                    testing::KillBeforeFileOperation(control.killBefore);
                else
                    LimitFileSize(control.limit);
                steps[step]();
                ::_exit(0);
            }
            int status = 0;
            ::waitpid(pid, &status, 0);
            VM_FUZZ_CHECK((WIFEXITED(status) && WEXITSTATUS(status) == 0) ||
                          (WIFSIGNALED(status) &&
                           (WTERMSIG(status) == SIGXFSZ || WTERMSIG(status) == SIGKILL)));
            killed = true;
            break;
        }
        if (step == 1 && !Has(b, id)) return 0;  // not a packet a BBS can be added from
        if (step == 3) packetOpened = b.openPacketMarker == kPacket;
    }
    const std::size_t lastStep = step;
    const bool repliesAsked =
        !app.prompts.Questions().empty() || (killed && control.faultStep == 3);

    // The second session: the BBS (keeping its reply packet), the packet and its areas again.
    Restart(app);
    if (!Has(b, id)) return 0;  // killed while the BBS was being added
    app.prompts.answers = {Answer::No};
    Open(app, id);
    Open(app, kPacket);
    const bool marksLost = Told(app.prompts, "lost");
    // A packet that opened once opens again: the marks stored into it never spoil it.
    if (packetOpened) VM_FUZZ_CHECK(b.openPacketMarker == kPacket);
    if (b.openPacketMarker == kPacket && !marksLost) {
        for (const auto& [key, kinds] : marked) {
            if (!Has(b, key)) continue;
            Open(app, key);
            const auto now = MessageKinds(b.list);
            // Marks are saved when their listing is left, by a later step that opens another
            // node (a packet of fewer areas than the steps that mark them leaves the last one
            // open); a kill before that may cost them.
            const auto leftAt = leavingSteps.upper_bound(markedAt[key]);
            const bool saved = !killed || (leftAt != leavingSteps.end() && *leftAt < lastStep);
            VM_FUZZ_CHECK(now == kinds || (!saved && now == listed[key]));
        }
    }

    // Every waiting message is in the outbox again, as the user left it; "Yes" to the question
    // keeps the replaced reply packet in Data (or leaves it where it was).
    if (control.replaceReplies && repliesAsked) {
        if (replyBytes.empty()) return 0;
        bool kept = ReadWholeFile(replyPacket) == std::optional(replyBytes);
        for (const auto& n : ListFiles(app.root / "Data", "*"))
            kept = kept || ReadWholeFile(app.root / "Data" / n) == std::optional(replyBytes);
        VM_FUZZ_CHECK(kept);
        return 0;
    }
    const auto texts = MessageTexts(app.root / "Out");
    if (!killed) {
        std::multiset<std::string> unedited = waiting;
        unedited.insert(written.begin(), written.end());
        VM_FUZZ_CHECK(texts == edited || (control.faultStep != 0 && texts == unedited));
        return 0;
    }
    // Killed: what waited before the step is all there, the step's own work done or not (the
    // body being saved old or new, the message being written there or not).
    std::size_t lost = 0;
    std::multiset<std::string> left = texts;
    for (const auto& text : beforeFault) {
        const auto it = left.find(text);
        if (it == left.end())
            ++lost;
        else
            left.erase(it);
    }
    if (lost > (step == editStep ? 1u : 0u) || left.size() > lost + (step == newStep ? 1u : 0u)) {
        // What a finding needs to be understood when it does not come back on its own: where
        // the kill struck, what waited then, and what the second session found.
        LiftLimit();
        std::fprintf(stderr, "killed at step %zu, before file operation %ld (limit %lu)\n", step,
                     control.killBefore, static_cast<unsigned long>(control.limit));
        for (const auto& text : beforeFault)
            std::fprintf(stderr, "waited: %zu bytes: %.40s\n", text.size(), text.c_str());
        for (const auto& text : texts)
            std::fprintf(stderr, "in Out: %zu bytes: %.40s\n", text.size(), text.c_str());
        for (const auto& name : ListFiles(app.root / "Out", "*"))
            std::fprintf(stderr, "Out file: %s\n", name.c_str());
        for (const auto& name : ListFiles(app.downloads, "*"))
            std::fprintf(stderr, "download: %s\n", name.c_str());
        for (const auto& message : app.prompts.Messages())
            std::fprintf(stderr, "told: %.160s\n", message.c_str());
    }
    VM_FUZZ_CHECK(lost <= (step == editStep ? 1u : 0u));
    VM_FUZZ_CHECK(left.size() <= lost + (step == newStep ? 1u : 0u));
    return 0;
}
