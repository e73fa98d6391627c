#include "shell/help_window.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QUrl>
#include <QWidget>

namespace vm::shell {
namespace {

TEST(HelpWindow, OpensAtTheGuidesContents) {
    QWidget main;
    ShowHelp(&main);
    auto* help = main.findChild<HelpWindow*>();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->Text()->documentTitle(), "Velmorinth Help");
    EXPECT_EQ(help->windowTitle(), "Velmorinth Help");
    EXPECT_TRUE(help->Text()->toPlainText().contains("Contents"));

    // A link leads to its page; asking for help again comes back to the contents, in the same
    // window.
    help->Text()->setSource(QUrl(QStringLiteral("options.html")));
    EXPECT_EQ(help->Text()->documentTitle(), "The options");
    EXPECT_EQ(help->windowTitle(), "The options");
    ShowHelp(&main);
    EXPECT_EQ(main.findChildren<HelpWindow*>().size(), 1);
    EXPECT_EQ(help->Text()->documentTitle(), "Velmorinth Help");
    help->close();
}

TEST(HelpWindow, EveryLinkOfTheGuideLeadsToOneOfItsPages) {
    const QRegularExpression href(QStringLiteral("href=\"([^\"#]*)(#[^\"]*)?\""));
    EnsureHelpPages();
    int pages = 0, links = 0;
    for (QDirIterator it(QStringLiteral(":/help")); it.hasNext();) {
        const QString path = it.next();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QString text = QString::fromUtf8(file.readAll());
        ++pages;
        // Colours come from the palette: a page that sets one is unreadable in some theme.
        EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("(color|background)\\s*:"))))
            << path.toStdString();
        for (auto m = href.globalMatch(text); m.hasNext();) {
            const QString target = m.next().captured(1);
            if (target.isEmpty()) continue;  // an anchor of the same page
            ++links;
            EXPECT_TRUE(QFile::exists(QStringLiteral(":/help/") + target))
                << path.toStdString() << " -> " << target.toStdString();
        }
    }
    EXPECT_GT(pages, 5);
    EXPECT_GT(links, pages);
}

}  // namespace
}  // namespace vm::shell
