/*
 * Prints lines to PDF files in a temporary folder and checks the printer's own counts against the
 * pages found in the file. A job runs from Begin through PrintLine to End, and the results are
 * read after End, when the file is complete.
 */
#include "shell/qt_line_printer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>

namespace vm::shell {
namespace {

// The pages of a PDF as Qt writes it: one "/Type /Page" object per page.
int PdfPages(const QString& file) {
    QFile pdf(file);
    // Minus one keeps an unreadable file apart from a file with no pages.
    if (!pdf.open(QIODevice::ReadOnly)) return -1;
    const QByteArray bytes = pdf.readAll();
    // The character after "Page" is part of each pattern so that "/Type /Pages", the node of the
    // page tree, is not counted.
    return static_cast<int>(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") +
                            bytes.count("/Type /Page/") + bytes.count("/Type /Page>"));
}

class QtLinePrinterTest : public ::testing::Test {
  protected:
    // Declared first because the file path below is built from it.
    QTemporaryDir dir;
    QString file = dir.filePath("job.pdf");
    QPrinter printer{QPrinter::HighResolution};

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
    }
};

TEST_F(QtLinePrinterTest, BreaksPagesWhenAPageIsFullInOneJob) {
    QtLinePrinter lines(printer, nullptr, QtLinePrinter::Dialog::Skip);
    ASSERT_TRUE(lines.Begin());
    for (int i = 0; i < 200; ++i) lines.PrintLine("Line " + std::to_string(i));
    lines.End();

    EXPECT_TRUE(lines.Ok());
    EXPECT_EQ(lines.LinesPrinted(), 200);
    // A second job on the same page set-up shows how many lines a page holds: the lines of
    // the first job fill whole pages before each new one.
    QPrinter measure(QPrinter::HighResolution);
    measure.setOutputFormat(QPrinter::PdfFormat);
    measure.setOutputFileName(dir.filePath("measure.pdf"));
    QtLinePrinter probe(measure, nullptr, QtLinePrinter::Dialog::Skip);
    int perPage = 0;
    // The line that opens page two is not counted, so perPage ends as the capacity of page one.
    // The limit of 1000 ends the loop if a second page never comes.
    while (probe.Pages() < 2 && perPage < 1000) {
        probe.PrintLine("x");
        if (probe.Pages() < 2) ++perPage;
    }
    probe.End();
    EXPECT_GE(perPage, 30);
    // Division rounded up: with 60 lines to a page, 200 lines give 259 / 60 = 4 pages, the last
    // one partly filled.
    EXPECT_EQ(lines.Pages(), (200 + perPage - 1) / perPage);
    EXPECT_EQ(PdfPages(file), lines.Pages());
}

TEST_F(QtLinePrinterTest, AJobWithoutLinesPrintsNoPage) {
    QtLinePrinter lines(printer, nullptr, QtLinePrinter::Dialog::Skip);
    // Begin succeeds without creating the file.
    ASSERT_TRUE(lines.Begin());
    lines.End();
    EXPECT_TRUE(lines.Ok());
    EXPECT_EQ(lines.Pages(), 0);
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(QtLinePrinterTest, APrinterThatRefusesTheJobIsReported) {
    printer.setOutputFileName(dir.filePath("no-such-folder/job.pdf"));
    QtLinePrinter lines(printer, nullptr, QtLinePrinter::Dialog::Skip);
    // Begin still succeeds here; the missing folder shows only later, through Ok and a line count
    // of zero.
    ASSERT_TRUE(lines.Begin());
    lines.PrintLine("never on paper");
    lines.End();
    EXPECT_FALSE(lines.Ok());
    EXPECT_EQ(lines.LinesPrinted(), 0);
}

}  // namespace
}  // namespace vm::shell
