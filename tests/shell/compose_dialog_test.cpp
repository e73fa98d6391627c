/*
 * Tests the message form in two ways: alone, filled from a hand-made ComposeForm and read through
 * its named controls, and through RunComposeCommand, which opens it over the browser's selection
 * and writes the message. The first kind needs no BBS, because an area is just a line of text with
 * its flags at the end. The second calls ChatBbs for a BBS with one area. It also sets a timer
 * before the command starts, because the command does not return until something closes the
 * dialog.
 */
#include "shell/compose_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "formats/codecs.h"
#include "formats/reply_records.h"
#include "shell/layout.h"
#include "store/files.h"
#include "support/fakes.h"
#include "support/packet_builder.h"

namespace vm::shell {
namespace {

using vm::testing::TestApp;

// Builds one line of the area list: number, title, 100 blanks that push the rest out of sight,
// then the tag and the flags. Entry("Private", 130) ends in "|TAG^130". The number and the tag are
// the same for each entry, so the tests tell areas apart by row.
std::string Entry(const std::string& title, unsigned flags) {
    return "0001  " + title + std::string(100, ' ') + "|TAG^" + std::to_string(flags);
}

// The two areas differ in their flags: 32 + 16 + 4 = 52 for the first and 128 + 2 = 130 for the
// second. The first is selected, so a test that moves to row 1 sees the controls change.
ComposeForm TwoAreaForm() {
    ComposeForm form;
    form.caption = "New Message";
    form.loginName = "John Reader";
    form.aliasName = "Johnny";
    form.signatures = {"<none>", "Work"};
    form.signatureSelected = 1;
    form.areas = {Entry("Netmail", 32 | 16 | 4), Entry("Private", 128 | 2)};
    form.SelectArea(0);
    form.subject.text = "Re: " + std::string(72, 's');  // longer than a user may type
    return form;
}

// A missing control, or one of another type, is recorded as a failure and comes back as null. The
// function returns a value, so it cannot use ASSERT to stop the test.
template <typename W>
W* Find(const QWidget& dialog, const char* name) {
    W* w = dialog.findChild<W*>(QString::fromUtf8(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

TEST(ComposeDialog, ControlsAreNamedPlacedAndLimited) {
    TestApp app;
    ComposeDialog dialog(app.ctx, TwoAreaForm(), nullptr);
    EXPECT_EQ(dialog.objectName(), "frmMessaggio");
    EXPECT_EQ(dialog.windowTitle(), "New Message");
    const double px = TwipsPerPixel(&dialog);
    // The layout is given in twips, 1440 to the inch. At 96 dots per inch a pixel is 15 twips, so
    // 6180 x 4605 becomes 412 x 307.
    EXPECT_EQ(dialog.size(), QSize(qRound(6180 / px), qRound(4605 / px)));
    // Equal limits mean that the user cannot resize the dialog.
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());

    EXPECT_EQ(Find<QLineEdit>(dialog, "txtFrom")->maxLength(), 36);
    EXPECT_EQ(Find<QLineEdit>(dialog, "txtTo")->maxLength(), 36);
    EXPECT_EQ(Find<QLineEdit>(dialog, "txtAdd")->maxLength(), 12);
    auto* subject = Find<QLineEdit>(dialog, "txtSubj");
    // "Re: " and 72 letters make 76. QLineEdit cuts its text to its maximum length, so the limit
    // in force while this text is shown must be at least 76.
    EXPECT_EQ(subject->text().size(), 76);  // the program's text is not cut to the limit
    EXPECT_EQ(subject->geometry(),
              QRect(qRound(975 / px), qRound(900 / px), qRound(5115 / px), qRound(315 / px)));

    auto* ok = Find<QPushButton>(dialog, "cmdOK");
    EXPECT_EQ(ok->text(), "&OK");
    EXPECT_TRUE(ok->isDefault());
    EXPECT_EQ(Find<QPushButton>(dialog, "cmdCancel")->text(), "&Cancel");
    EXPECT_EQ(Find<QPushButton>(dialog, "Command1")->text(), "...");
    auto* signature = Find<QComboBox>(dialog, "cmbFirma");
    EXPECT_FALSE(signature->isEditable());
    EXPECT_EQ(signature->currentText(), "Work");
    EXPECT_EQ(Find<QListWidget>(dialog, "lstAree")->count(), 2);
    // The result is not used: the lookup itself is the check that the box exists.
    Find<QCheckBox>(dialog, "chkPVT");
}

// The dialog's caption font is bold, its controls' is not; a label shows its whole text, also
// in a font wider than the design's, and never reaches into the box beside it.
TEST(ComposeDialog, ControlsAreRegularAndLabelsWhole) {
    TestApp app;
    ComposeDialog dialog(app.ctx, TwoAreaForm(), nullptr);
    EXPECT_TRUE(dialog.font().bold());
    EXPECT_FALSE(Find<QLineEdit>(dialog, "txtTo")->font().bold());
    EXPECT_FALSE(Find<QListWidget>(dialog, "lstAree")->font().bold());
    const auto labels = dialog.findChildren<QLabel*>();
    // The fixed count keeps the loops below from passing on an empty list.
    ASSERT_EQ(labels.size(), 7);
    for (const QLabel* label : labels) {
        SCOPED_TRACE(label->text().toStdString());
        EXPECT_FALSE(label->font().bold());
        EXPECT_GE(label->width(), label->sizeHint().width());
    }
    // A label is matched to a box by an equal top edge and a start beyond the left third of the
    // dialog, which leaves out the labels at the left margin of the same row.
    for (const char* box : {"txtAdd", "cmbFirma"})
        for (const QLabel* label : labels)
            if (label->geometry().top() == Find<QWidget>(dialog, box)->geometry().top() &&
                label->geometry().left() > dialog.width() / 3) {
                EXPECT_LE(label->geometry().right(), Find<QWidget>(dialog, box)->geometry().left())
                    << box;
            }
}

TEST(ComposeDialog, AreaClickAppliesTheAreaFlags) {
    TestApp app;
    ComposeDialog dialog(app.ctx, TwoAreaForm(), nullptr);
    auto* from = Find<QLineEdit>(dialog, "txtFrom");
    auto* address = Find<QLineEdit>(dialog, "txtAdd");
    auto* pvt = Find<QCheckBox>(dialog, "chkPVT");
    auto* ok = Find<QPushButton>(dialog, "cmdOK");
    EXPECT_TRUE(from->isEnabled());
    EXPECT_TRUE(address->isEnabled());
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_FALSE(pvt->isChecked());

    // Typed before the area changes, to show that disabling the box keeps its text.
    address->setText("2:332/7");
    // Changing the row in code sends the same selection signal as a user's choice, so the new
    // area's flags are applied at once.
    Find<QListWidget>(dialog, "lstAree")->setCurrentRow(1);
    EXPECT_EQ(from->text(), "Johnny");
    EXPECT_FALSE(from->isEnabled());
    EXPECT_FALSE(address->isEnabled());
    EXPECT_EQ(address->text(), "2:332/7");
    EXPECT_TRUE(pvt->isChecked());
    EXPECT_FALSE(pvt->isEnabled());
    // The second area's 130 does not contain 32, the flag ChatBbs sets for an area open to
    // posting, so OK goes off.
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_EQ(dialog.Form().areaSelected, 1);
}

TEST(ComposeDialog, LeavingTheAddressBoxChecksIt) {
    TestApp app;
    ComposeDialog dialog(app.ctx, TwoAreaForm(), nullptr);
    auto* address = Find<QLineEdit>(dialog, "txtAdd");
    address->setText("1:234");
    // The dialog is never shown, so no real focus can move. A hand-made event sent straight to the
    // box runs its leave handling before sendEvent returns.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(address, &out);
    EXPECT_EQ(app.prompts.Messages(),
              std::vector<std::string>{
                  "Invalid Fidonet Address. The form is zone:net/node[.point], e.g. 2:335/107."});
    EXPECT_EQ(address->text(), "");

    address->setText("1:234/56");
    QApplication::sendEvent(address, &out);
    // The prompts keep earlier messages, so a count still at 1 means the valid address raised
    // none.
    EXPECT_EQ(app.prompts.Messages().size(), 1u);
    EXPECT_EQ(address->text(), "1:234/56");
}

TEST(ComposeDialog, TheChooserFillsToAndAddress) {
    TestApp app;
    ComposeDialog dialog(app.ctx, TwoAreaForm(), nullptr);
    // Stands in for the real address book window, so the click on Command1 returns a fixed name
    // and address without opening anything.
    dialog.SetAddressBookChooser([](AppContext&, QWidget*) {
        return std::optional<std::pair<std::string, std::string>>{{"Alpha Beta", "1:234/56"}};
    });
    Find<QPushButton>(dialog, "Command1")->click();
    EXPECT_EQ(Find<QLineEdit>(dialog, "txtTo")->text(), "Alpha Beta");
    EXPECT_EQ(Find<QLineEdit>(dialog, "txtAdd")->text(), "1:234/56");
    // The form must hold the new name as well as the box, since the form is what the dialog hands
    // back.
    EXPECT_EQ(dialog.Form().to.text, "Alpha Beta");
}

// A BBS with one area open to posting, the browser at its outbox.
void ChatBbs(TestApp& app) {
    testing::PacketSpec spec;
    testing::BuilderArea area;
    area.number = "1";
    area.echoTag = "CHAT";
    area.title = "Chat";
    area.flags = 0x20;
    area.inIndex = false;
    spec.areas = {area};
    const auto files = testing::BuildPacketFiles(spec);
    // Of the built packet only the descriptor is written, under the same name as the BBS's key in
    // the tree. A failure here leaves this helper, not the calling test.
    ASSERT_TRUE(WriteFileAtomically(app.folder.Data() / "DEMO.inf", files.inf));
    app.browser.openPacketMarker = "DEMO.mik";
    // Parents are added before their children, each child naming its parent's key first. The
    // selected outbox lies under DEMO, which ties the command to that BBS.
    app.browser.tree.Add("", "MyComputer", "My Computer", NodeKind::Computer);
    app.browser.tree.Add("MyComputer", "DEMO", "Demo", NodeKind::Bbs);
    app.browser.tree.Add("DEMO", "DEMO:outbox", "OutBox", NodeKind::Outbox);
    app.browser.tree.selectedKey = "DEMO:outbox";
}

// The whole command: the dialog opens over the browser's selection and its OK writes.
TEST(RunComposeCommand, OkWritesTheMessageAndCancelWritesNothing) {
    TestApp app;
    ChatBbs(app);

    QWidget main;
    // Cancel goes first, so anything it wrote would still be there when the files are listed after
    // both turns.
    for (const char* button : {"cmdCancel", "cmdOK"}) {
        // Set before the command is called: the timer fires inside the dialog's own event loop,
        // when the dialog is already the active modal window. Without it the command would wait
        // forever.
        QTimer::singleShot(0, [button] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->objectName(), "frmMessaggio");
            dialog->findChild<QPushButton*>(QString::fromUtf8(button))->click();
        });
        app.prompts.answers = {Answer::Yes};  // no subject: written all the same
        const bool written = RunComposeCommand(app.ctx, &main, ComposeMode::NewMessage);
        EXPECT_EQ(written, std::string(button) == "cmdOK");
    }
    // One message file and one record file after two runs, so only the OK turn wrote.
    EXPECT_EQ(ListFiles(app.folder.Out()), (std::vector<std::string>{"00001.msg", "DEMO.upl"}));
    EXPECT_EQ(app.browser.list.Size(), 1u);
}

// Letters the BBS's code page lacks, typed into To and Subject, are named to the user when the
// message is written, also when a click on an area read the boxes before.
TEST(RunComposeCommand, LettersTheCodePageLacksAreToldOnWriting) {
    TestApp app;
    ChatBbs(app);
    QWidget main;
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QLineEdit*>(QStringLiteral("txtTo"))->setText(QStringLiteral("Žofia"));
        // The only area may already be current, and setting the same row again sends no signal.
        // Clearing the row first makes sure that the second call counts as a new choice and the
        // boxes are read.
        dialog->findChild<QListWidget*>(QStringLiteral("lstAree"))->setCurrentRow(-1);
        dialog->findChild<QListWidget*>(QStringLiteral("lstAree"))->setCurrentRow(0);
        // Typed after the area click, so one odd letter was read early and the other is met only
        // at OK.
        dialog->findChild<QLineEdit*>(QStringLiteral("txtSubj"))->setText(QStringLiteral("5 €"));
        dialog->findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
    });
    ASSERT_TRUE(RunComposeCommand(app.ctx, &main, ComposeMode::NewMessage));
    // Both letters must be named in a single message, not one message for each box.
    ASSERT_EQ(app.prompts.Messages().size(), 1u);
    const std::string told = app.prompts.Messages()[0];
    EXPECT_NE(told.find("\xc5\xbd"), std::string::npos) << told;      // Ž
    EXPECT_NE(told.find("\xe2\x82\xac"), std::string::npos) << told;  // €
    const auto records = ReadUplRecords(*ReadWholeFile(app.folder.Out() / "DEMO.upl"));
    ASSERT_EQ(records.size(), 1u);
    // The letter the page lacks is stored as its plain form, Z, and the rest of the name is
    // unchanged.
    EXPECT_EQ(FieldText(records[0].to), "Zofia");
}

}  // namespace
}  // namespace vm::shell
