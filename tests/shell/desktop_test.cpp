// The window as a desktop program: a packet file dropped on it opens, the lock-key indicators
// follow the system, and the panes take their colours from the palette, so a dark theme stays
// readable.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColorSpace>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QPalette>
#include <QTest>
#include <QTextBlock>
#include <QTreeView>
#include <QUrl>

#include "model/command_surface.h"
#include "session/session.h"
#include "shell/icons.h"
#include "shell/key_state.h"
#include "shell/main_window.h"
#include "shell/rich_text_pane.h"
#include "shell_fixture.h"
#include "store/store.h"
#include "support/fakes.h"
#include "support/packet_builder.h"

namespace vm::shell {
namespace {

using testing::ClickIndex;
using testing::DemoFolder;
using testing::Settle;

// A packet of a BBS the program does not know, dropped from a file manager: the BBS is
// registered from the packet's folder and the packet opens with its areas in sight.
// Every toolbar button has a picture of our own where the desktop has no icon theme.
// Each comes at the tool bar's size as drawn, with no scaling when it is painted, and at the
// size drawn for a screen of twice the density.
TEST(ToolbarIcons, EveryButtonHasABundledPicture) {
    for (const auto* buttons : {&vm::ToolbarButtons(), &vm::ReaderToolbarButtons()})
        for (const vm::ToolbarButton& b : *buttons)
            if (!b.icon.empty()) {
                const QIcon icon = BundledIcon(b.icon);
                EXPECT_EQ(icon.availableSizes(), (QList<QSize>{{32, 32}, {16, 16}}))
                    << b.tooltip << ": " << b.icon;
                // Painted as the file shows it (painting takes no notice of the colour space
                // a file may name).
                QImage file(
                    QStringLiteral("%1/resources/icons/%2.png")
                        .arg(QStringLiteral(VM_SOURCE_DIR), QString::fromStdString(b.icon)));
                file.setColorSpace(QColorSpace());
                EXPECT_EQ(icon.pixmap(32, 32).toImage(),
                          file.convertToFormat(QImage::Format_ARGB32_Premultiplied))
                    << b.icon;
            }
    EXPECT_TRUE(BundledIcon("no such picture").isNull());
    EXPECT_EQ(ProgramIcon().availableSizes(), (QList<QSize>{{48, 48}, {16, 16}}));
}

TEST(DroppedPacket, RegistersItsBbsAndOpensIt) {
    vm::testing::TempFolder temp;
    const std::filesystem::path downloads = temp.Path() / "downloads";
    std::filesystem::create_directories(downloads);
    const std::filesystem::path packet = downloads / "demo.we1";
    vm::testing::WritePacket(vm::testing::DemoPacket(), packet);
    vm::testing::FakePrompts prompts;
    MainWindow main(temp.Path() / "program", &prompts);
    main.show();
    main.Start();
    Settle();

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(packet.string()))});
    const QPoint at = main.rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&main, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&main, &drop);
    for (int i = 0; i < 20 && main.Context().browser.tree.selectedKey != "demo.we1"; ++i)
        QTest::qWait(20);

    vm::ProgramFolder folder(temp.Path() / "program");
    EXPECT_EQ(vm::ReadBbsFolder(folder, "DEMO"), downloads.string() + "/");
    EXPECT_EQ(main.Context().browser.tree.selectedKey, "demo.we1");
    EXPECT_EQ(main.Context().browser.contentsCaption, "Area listing");
    EXPECT_TRUE(prompts.Messages().empty());
}

TEST(KeyStates, LabelsStartAndFollowTheSystemsLockState) {
    unsigned mask = kX11LockMask;
    SetLockMaskReader([&mask]() -> std::optional<unsigned> { return mask; });
    {
        vm::testing::TempFolder temp;
        vm::testing::FakePrompts prompts;
        MainWindow main(temp.Path(), &prompts);
        auto* caps = main.findChild<QLabel*>("CAPS");
        auto* num = main.findChild<QLabel*>("NUM");
        auto* ins = main.findChild<QLabel*>("INS");
        EXPECT_TRUE(caps->isEnabled());
        EXPECT_FALSE(num->isEnabled());
        EXPECT_FALSE(ins->isEnabled());

        // Changed while another program had the keyboard: seen when the program is active again.
        mask = kX11NumLockMask;
        QEvent activate(QEvent::ApplicationActivate);
        QApplication::sendEvent(qApp, &activate);
        EXPECT_FALSE(caps->isEnabled());
        EXPECT_TRUE(num->isEnabled());
    }
    SetLockMaskReader({});
}

bool Dark(const QColor& c) {
    return c.lightness() < 100;
}

TEST(Palette, PanesFollowADarkPalette) {
    const QPalette before = QApplication::palette();
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(40, 40, 40));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    dark.setColor(QPalette::Base, QColor(25, 25, 25));
    dark.setColor(QPalette::Text, QColor(235, 235, 235));
    dark.setColor(QPalette::Button, QColor(50, 50, 50));
    dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    QApplication::setPalette(dark);
    {
        DemoFolder demo;
        vm::testing::FakePrompts prompts;
        MainWindow main(demo.root, &prompts);
        main.resize(1000, 700);
        main.show();
        main.Start();
        Settle();
        // The message of General chat with a quote and a tagline, in the extended view.
        vm::Browser& b = main.Context().browser;
        vm::OpenNode(main.Context(), "DEMO");
        vm::OpenNode(main.Context(), "DEMO.MO1");
        std::string area;
        for (const auto& node : b.tree.Nodes())
            if (node.kind == vm::NodeKind::Area && node.text == "General chat") area = node.key;
        ASSERT_FALSE(area.empty());
        vm::OpenNode(main.Context(), area);
        main.SyncViews();
        auto* lista = main.findChild<QTreeView*>("Lista");
        ClickIndex(lista, lista->model()->index(1, 0));
        ASSERT_TRUE(b.itemShown);
        ASSERT_TRUE(main.findChild<RichTextPane*>("messaggio")->toPlainText().contains("JR>"));

        for (const char* name : {"Packets", "Lista", "Info", "messaggio"}) {
            auto* pane = main.findChild<QWidget*>(name);
            ASSERT_NE(pane, nullptr) << name;
            EXPECT_TRUE(Dark(pane->palette().color(QPalette::Base))) << name;
            EXPECT_FALSE(Dark(pane->palette().color(QPalette::Text))) << name;
        }
        // No run of the documents brings a colour of its own: the text takes the palette's.
        for (const char* name : {"Info", "messaggio"}) {
            auto* pane = main.findChild<RichTextPane*>(name);
            ASSERT_FALSE(pane->toPlainText().isEmpty()) << name;
            for (QTextBlock block = pane->document()->begin(); block.isValid();
                 block = block.next())
                for (auto it = block.begin(); !it.atEnd(); ++it) {
                    const QTextCharFormat f = it.fragment().charFormat();
                    EXPECT_FALSE(f.hasProperty(QTextFormat::ForegroundBrush)) << name;
                    EXPECT_FALSE(f.hasProperty(QTextFormat::BackgroundBrush)) << name;
                }
        }
    }
    QApplication::setPalette(before);
}

}  // namespace
}  // namespace vm::shell
