// The window on today's desktops: it fits the screen, keeps its proportions, is ended from
// outside even with a dialog open, and its file choosers start where the packets are.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include "reading/outbox_editing.h"
#include "reading/viewer.h"
#include "session/session.h"
#include "shell/browser_view.h"
#include "shell/main_window.h"
#include "shell/qt_ports.h"
#include "shell/rich_text_pane.h"
#include "shell_fixture.h"
#include "store/archive.h"
#include "store/files.h"
#include "support/fakes.h"
#include "support/packet_builder.h"

namespace vm::shell {
namespace {

using vm::testing::FakePrompts;
using vm::testing::TempFolder;

TEST(WindowFit, FirstWindowFitsTheAvailableArea) {
    TempFolder temp;  // no settings file
    FakePrompts prompts;
    MainWindow main(temp.Path(), &prompts);
    main.Start();
    testing::Settle();
    // Under a window manager the frame comes a moment after the window shows.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return main.frameGeometry().size() != main.size(); }, 2000));
    }
    testing::Settle();
    const QRect avail = main.screen()->availableGeometry();
    EXPECT_TRUE(avail.contains(main.frameGeometry()))
        << main.frameGeometry().width() << "x" << main.frameGeometry().height() << " on "
        << avail.width() << "x" << avail.height();
}

TEST(WindowFit, SplittersKeepTheirShareThroughAResize) {
    TempFolder temp;
    FakePrompts prompts;
    MainWindow main(temp.Path(), &prompts);
    main.Start();
    main.resize(800, 600);
    testing::Settle();
    BrowserView* view = main.Browser();
    const double hor = view->HorRazio() / view->width();
    const double ver = view->VerRazio() / view->height();
    main.resize(1000, 500);
    testing::Settle();
    EXPECT_NEAR(view->HorRazio() / view->width(), hor, 1e-6);
    EXPECT_NEAR(view->VerRazio() / view->height(), ver, 1e-6);
    // The columns keep their share of the list as well.
    QTreeView* lista = view->Lista();
    lista->setColumnWidth(0, lista->viewport()->width() / 4);
    const double firstShare = double(lista->columnWidth(0)) / lista->viewport()->width();
    main.resize(700, 500);
    testing::Settle();
    EXPECT_NEAR(double(lista->columnWidth(0)) / lista->viewport()->width(), firstShare, 0.01);
    // The contents list fills its width with its last column; an empty message pane has no
    // scroll bar.
    EXPECT_TRUE(view->Lista()->header()->stretchLastSection());
    EXPECT_FALSE(view->Messaggio()->horizontalScrollBar()->isVisible());
}

// Maximised and back, as a window manager does it: the panes keep their share.
TEST(WindowFit, SplittersKeepTheirShareThroughMaximising) {
    TempFolder temp;
    // Shown at the size the settings give: no resize follows before the maximise.
    vm::WriteFileAtomically(temp.Path() / "Velmorinth.ini",
                            "[Velmorinth]\r\nWinX= 600\r\nWinY= 600\r\nWinHeight= 6000\r\n"
                            "WinWidth= 7500\r\nWinState= 0\r\nHorRazio= 1800\r\n"
                            "VerRazio= 2400\r\n");
    FakePrompts prompts;
    MainWindow main(temp.Path(), &prompts);
    main.Start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    QTest::qWait(700);
    BrowserView* view = main.Browser();
    const double hor = view->HorRazio() / (view->width() * view->Px());
    main.showMaximized();
    QTest::qWait(300);
    ASSERT_GT(view->width(), 600);
    EXPECT_NEAR(view->HorRazio() / (view->width() * view->Px()), hor, 0.01);
    main.showNormal();
    QTest::qWait(300);
    EXPECT_NEAR(view->HorRazio() / (view->width() * view->Px()), hor, 0.01);
}

// The message number beside its icon is not cut: a narrow column takes what its cells need.
TEST(WindowFit, NarrowColumnsShowTheirCellsWhole) {
    testing::DemoFolder demo;
    FakePrompts prompts;
    MainWindow main(demo.root, &prompts);
    main.resize(1000, 700);
    main.show();
    main.Start();
    for (const char* key : {"DEMO", "DEMO.MO1", "DEMO.MO1:1"}) vm::OpenNode(main.Context(), key);
    main.SyncViews();
    testing::Settle();
    QTreeView* lista = main.Browser()->Lista();
    ASSERT_GT(lista->model()->rowCount(), 0);
    const int shown = lista->columnWidth(0);
    lista->resizeColumnToContents(0);
    EXPECT_GE(shown, lista->columnWidth(0));
    EXPECT_FALSE(lista->horizontalScrollBar()->isVisible());
}

// A signal while a dialog is open: the dialog closes, the command ends, the closing sequence
// runs (the settings file is written) and the window closes.
TEST(WindowFit, EndingFromOutsideClosesAnOpenDialog) {
    TempFolder temp;
    FakePrompts prompts;
    bool dialogWasOpen = false;
    {
        MainWindow main(temp.Path(), &prompts);
        main.Start();
        QTimer::singleShot(200, &main, [&] {
            dialogWasOpen = QApplication::activeModalWidget() != nullptr;
            main.Terminate();
        });
        main.RunCommand(vm::Command::About);  // the About dialog, modal until closed
        for (int i = 0; i < 20 && main.isVisible(); ++i) {
            testing::Settle();
            QTest::qWait(20);
        }
        EXPECT_FALSE(main.isVisible());
    }
    EXPECT_TRUE(dialogWasOpen);
    EXPECT_TRUE(vm::ReadWholeFile(temp.Path() / "Velmorinth.ini").has_value());
}

// A signal while a Yes/No question is open over a dialog: the question ends as "No", which
// writes nothing; the dialog closes, and the closing sequence keeps the marks of the listing on
// screen and writes the settings.
TEST(WindowFit, EndingFromOutsideAnswersAnOpenQuestionWithTheHarmlessAnswer) {
    testing::DemoFolder demo;
    QString asked;
    {
        MainWindow main(demo.root);  // the program's own message boxes
        main.Start();
        vm::AppContext& ctx = main.Context();
        for (const char* key : {"DEMO", "DEMO.MO1", "DEMO.MO1:1"}) vm::OpenNode(ctx, key);
        ASSERT_GT(ctx.browser.list.Size(), 0u);
        ctx.browser.list.selected = 0;
        vm::ShowListItem(ctx);
        ASSERT_EQ(ctx.browser.list.Rows()[0].kind, vm::RowKind::ReadMessage);
        main.SyncViews();
        QTimer::singleShot(200, &main, [&] {
            auto* editor = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(editor, nullptr);
            editor->findChild<QLineEdit*>("txtNome")->setText("Unsaved");
            editor->findChild<QPlainTextEdit*>("txtTesto")->setPlainText("Typed, not saved");
            QTimer::singleShot(200, &main, [&] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                    asked = box->text();
                main.Terminate();
            });
            editor->findChild<QPushButton*>("Command5")->click();  // asks whether to save
        });
        main.RunCommand(vm::Command::SignatureEditor);  // the signature editor, modal until closed
        for (int i = 0; i < 20 && main.isVisible(); ++i) QTest::qWait(20);
        EXPECT_FALSE(main.isVisible());
    }
    EXPECT_TRUE(asked.startsWith("Signature modified.")) << asked.toStdString();
    EXPECT_TRUE(vm::ListFiles(demo.root / "Data", "*.sig").empty());
    EXPECT_TRUE(vm::ReadWholeFile(demo.root / "Velmorinth.ini").has_value());

    vm::testing::FakePrompts prompts;
    MainWindow again(demo.root, &prompts);
    again.Start();
    vm::AppContext& ctx = again.Context();
    for (const char* key : {"DEMO", "DEMO.MO1", "DEMO.MO1:1"}) vm::OpenNode(ctx, key);
    ASSERT_GT(ctx.browser.list.Size(), 0u);
    EXPECT_EQ(ctx.browser.list.Rows()[0].kind, vm::RowKind::ReadMessage);
}

// A signal while "Reply modified. Do you want save it?" is open: nobody answered No, so the
// edit is kept, and the closing sequence packs it into the reply packet.
TEST(WindowFit, EndingFromOutsideKeepsTheEditOfAReplyWhoseSaveQuestionIsOpen) {
    testing::DemoFolder demo;
    vm::testing::ReplySpec waiting;  // written by another reader
    vm::testing::BuilderReply reply;
    reply.from = "Demo User";
    reply.to = "All";
    reply.subject = "Draft";
    reply.echoTag = "GENERAL";
    reply.text = "First draft\r\n";
    waiting.replies.push_back(reply);
    vm::testing::WriteReplyPacket(waiting, demo.downloads / "demo.new");
    QString asked;
    {
        MainWindow main(demo.root);  // the program's own message boxes
        main.Start();
        vm::AppContext& ctx = main.Context();
        QTimer::singleShot(100, &main, [] {  // "Reply Packet found...": No loads it
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                box->button(QMessageBox::No)->click();
        });
        for (const char* key : {"DEMO", "DEMO:outbox"}) vm::OpenNode(ctx, key);
        ASSERT_EQ(ctx.browser.list.Size(), 1u);
        ctx.browser.list.selected = 0;
        vm::ShowListItem(ctx);
        main.SyncViews();
        if (!vm::EditMode(ctx.browser)) vm::ToggleBodyEditing(ctx);  // Edit Body
        main.SyncViews();
        ASSERT_TRUE(vm::EditMode(ctx.browser));
        auto* messaggio = main.findChild<RichTextPane*>("messaggio");
        messaggio->moveCursor(QTextCursor::End);
        messaggio->textCursor().insertText("Second thought");
        ASSERT_TRUE(ctx.browser.replyModified);
        QTimer::singleShot(200, &main, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                asked = box->text();
            main.Terminate();
        });
        main.RunCommand(vm::Command::GoBack);  // back to the BBS: asks whether to save the reply
        for (int i = 0; i < 20 && main.isVisible(); ++i) QTest::qWait(20);
        EXPECT_FALSE(main.isVisible());
    }
    EXPECT_EQ(asked, QStringLiteral("Reply modified. Do you want save it?"));
    const std::filesystem::path unpacked = demo.temp.Path() / "unpacked";
    std::filesystem::create_directories(unpacked);
    ASSERT_TRUE(vm::ExtractAll(demo.downloads / "demo.new", unpacked).ok);
    const auto files = vm::ListFiles(unpacked, "0*");
    ASSERT_EQ(files.size(), 1u);
    const std::string text = vm::ReadWholeFile(unpacked / files[0]).value_or("");
    EXPECT_NE(text.find("Second thought"), std::string::npos) << text;
}

TEST(FileChoosers, StartInTheDownloadFolderAndLeaveTheReplaceQuestionToTheProgram) {
    TempFolder temp;
    QWidget parent;
    QtPrompts prompts(&parent, nullptr);
    prompts.SetStartFolder([&] { return QString::fromStdString(temp.Path().string()); });
    bool confirms = true;
    QString folder;
    QTimer::singleShot(100, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        confirms = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
        folder = dialog->directory().absolutePath();
        dialog->reject();
    });
    EXPECT_FALSE(prompts.SaveFile("Save", "Text (*.txt)|*.txt", "txt").has_value());
    EXPECT_FALSE(confirms);
    EXPECT_EQ(folder, QString::fromStdString(temp.Path().string()));
}

}  // namespace
}  // namespace vm::shell
