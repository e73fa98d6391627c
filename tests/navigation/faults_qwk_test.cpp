// A QWK BBS whose run is killed just before any of its file operations: the replies of its
// REP (another reader's), a reply written in the run, and the marks of its packet survive.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "formats/codecs.h"
#include "formats/qwk.h"
#include "formats/reply_records.h"
#include "navigation/packets_fixture.h"
#include "reading/message_status.h"
#include "replies/compose.h"
#include "replies/reply_packet.h"
#include "session/add_bbs.h"
#include "session/session.h"
#include "store/archive.h"
#include "store/files.h"
#include "support/compose_ok.h"
#include "support/file_operations.h"
#include "support/qwk_fixture.h"

namespace vm::testing {
namespace {

namespace fs = std::filesystem;
using namespace qwk_fixture;

// The subjects of the waiting messages in Out, by their records.
std::vector<std::string> WaitingSubjects(const fs::path& out) {
    std::vector<std::string> subjects;
    const auto upl = FindNoCase(out, "VELM.upl");
    // With no record file the list is empty, which the caller's ASSERT_FALSE turns into a failure
    // before it reads subjects[0].
    if (!upl) return subjects;
    for (const UplRecord& r : ReadUplRecords(ReadWholeFile(*upl).value_or("")))
        subjects.push_back(TrimTrailingBlanks(FieldText(r.subject)));
    return subjects;
}

// Each round forks a child that does the reader's work and is to be killed at operation n, then
// the parent reopens the same folder and checks what is left. n grows by one until a child gets
// through to its own exit.
TEST(QwkFaults, KilledBeforeAnyFileOperationEveryReplyAndMarkIsKept) {
    bool finished = false;
    for (long n = 1; !finished && n < 300; ++n) {
        SCOPED_TRACE("killed before file operation " + std::to_string(n));
        // A new app each round, so no round starts from files that an earlier kill left behind.
        NavApp app;
        StartBrowser(app.ctx);
        WriteZip(app.downloads / "VELM.QWK", {{"CONTROL.DAT", kExampleControl},
                                              {"MESSAGES.DAT", ExampleMessages()},
                                              {"DOOR.ID", kExampleDoorId}});
        app.prompts.files.push_back((app.downloads / "VELM.QWK").string());
        ASSERT_TRUE(AddBbs(app.ctx).done);
        std::string msg = TextBlocks("VELM");
        msg += Header(' ', " 1001", "12-31-26", "21:32", "Bj\x94rn M\x81ller", "Test User",
                      "Theirs", " 201", "2", 1001);
        msg += TextBlocks("Thanks.\xE3");
        WriteZip(app.downloads / "velm.rep", {{"VELM.MSG", msg}});

        // Each value travels through the pipe as one byte and must stay in the order the steps
        // run, since the checks below compare with >=.
        enum Step { kLoaded, kMarked, kWritten, kPacked, kClosed };
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            const auto done = [&](char step) { (void)!::write(fds[1], &step, 1); };
            // Called in the child only, so the parent's reopening further down runs to its end.
            KillBeforeFileOperation(n);
            OpenNode(app.ctx, "VELM");
            done(kLoaded);
            OpenNode(app.ctx, "VELM.QWK");
            OpenNode(app.ctx, "VELM.QWK:1001");
            app.browser.list.selected = 0;
            MarkSelectedMessage(app.ctx.browser, MarkCode::Forwarded);
            // Opening another area leaves area 1001, so kMarked is reported only after that.
            OpenNode(app.ctx, "VELM.QWK:0");
            done(kMarked);
            auto form = OpenNewMessage(app.ctx);
            // Codes 2 and 3 tell which compose step failed; the parent's assert on the status
            // prints them.
            if (!form || !form->SelectAreaNumber(1001)) ::_exit(2);
            form->to.text = "All";
            form->subject.text = "Ours";
            if (!ComposeOk(app.ctx, *form)) ::_exit(3);
            done(kWritten);
            OpenNode(app.ctx, "MyComputer");  // packs the outbox into the REP and clears it
            done(kPacked);
            CloseBrowser(app.ctx);
            done(kClosed);
            ::_exit(0);
        }
        ::close(fds[1]);
        int reached = -1;
        // Bytes already in the pipe outlive the killed child. The loop ends at end of file, which
        // needs the parent's own write end closed first; the last byte read is the furthest step,
        // and -1 means none was completed.
        for (char step; ::read(fds[0], &step, 1) == 1;) reached = step;
        ::close(fds[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        finished = WIFEXITED(status);
        // Either a clean exit with 0 or a death by SIGKILL; a crash by another signal or a code of
        // 2 or 3 stops the test.
        ASSERT_TRUE(finished ? WEXITSTATUS(status) == 0
                             : WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << status;

        // The next run: the BBS opened loads whatever holds the replies.
        app.browser = Browser{};
        app.prompts = FakePrompts{};
        StartBrowser(app.ctx);
        OpenNode(app.ctx, "VELM");
        std::vector<std::string> subjects = WaitingSubjects(app.root / "Out");
        ASSERT_FALSE(subjects.empty());
        EXPECT_EQ(subjects[0], "Theirs");
        // A kill between saving the reply and reporting kWritten leaves reached at kMarked, so
        // "Ours" may be there or not and is not demanded.
        if (reached >= kWritten) {
            EXPECT_EQ(subjects, (std::vector<std::string>{"Theirs", "Ours"}));
        }
        // Holds at every kill point: a reply loaded twice, say from both the outbox and the REP,
        // would make three or more.
        EXPECT_LE(subjects.size(), 2u);
        // The mark counts once the area was left.
        OpenNode(app.ctx, "VELM.QWK");
        OpenNode(app.ctx, "VELM.QWK:1001");
        ASSERT_EQ(app.browser.list.Size(), 1u);
        if (reached >= kMarked) {
            EXPECT_EQ(MessageOf(app.browser.list.Rows()[0])->mark, MarkCode::Forwarded);
        }
    }
    // If the loop stopped at 300 with each child killed, the later operations would have gone
    // untried.
    EXPECT_TRUE(finished) << "the run never ended before the limit of file operations";
}

}  // namespace
}  // namespace vm::testing
