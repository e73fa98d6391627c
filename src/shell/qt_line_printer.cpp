/*
 * Draws lines of text onto a QPrinter through one QPainter per job. The first line printed opens
 * the painter, later lines move y_ down the page, and End closes the painter, which hands the job
 * over. A refusal by the printer stays in ok_, after which no new job starts on that object.
 * RunPrint and RunPrintSetup work on the one printer that SharedPrinter makes, so choices accepted
 * in either dialog carry over to the other.
 */
#include "shell/qt_line_printer.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <memory>

#include "reading/print_save.h"

namespace vm::shell {

namespace {

QPrinter* sharedPrinter = nullptr;

void DeleteSharedPrinter() {
    delete sharedPrinter;
    sharedPrinter = nullptr;
}

// Listings are laid out in 79 columns and boxed with "=": a fixed-pitch face keeps the box
// square, at the size a printer's own default face has.
QFont ListingFont(QPrinter& printer) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(10);
    // Tied to the printer, the point size follows its resolution: 10 points at 1200 dots per inch
    // are 10 / 72 * 1200, about 167 dots.
    return QFont(font, &printer);
}

}  // namespace

QtLinePrinter::QtLinePrinter(QPrinter& printer, QWidget* parent, Dialog dialog)
    : printer_(printer), parent_(parent), dialog_(dialog) {}

QtLinePrinter::~QtLinePrinter() {
    End();
}

// The dialog writes the user's choices into printer_ itself. No painter is opened yet, so a job
// without lines never reaches the printer.
bool QtLinePrinter::Begin() {
    if (dialog_ == Dialog::Skip) return true;
    QPrintDialog dialog(&printer_, parent_);
    return dialog.exec() == QDialog::Accepted;
}

bool QtLinePrinter::StartJob() {
    if (painter_) return true;
    if (!ok_) return false;
    auto painter = std::make_unique<QPainter>();
    if (!painter->begin(&printer_)) {
        ok_ = false;
        return false;
    }
    painter->setFont(ListingFont(printer_));
    painter->setPen(Qt::black);
    // From here the painter is a plain owned pointer that End deletes; until now a failed begin
    // freed it by itself.
    painter_ = painter.release();
    y_ = 0;
    pages_ = 1;
    return true;
}

void QtLinePrinter::PrintLine(const std::string& line) {
    // Colour 0 is opaque black, because QColor ignores the alpha part of a QRgb.
    PrintColouredLine({{line, 0}});
}

void QtLinePrinter::PrintColouredLine(const std::vector<ColouredPiece>& pieces) {
    if (!StartJob()) return;
    const QFontMetricsF metrics(painter_->font(), &printer_);
    const double pageHeight = printer_.pageRect(QPrinter::DevicePixel).height();
    // With a page of 1000 dots, a height of 48 and a spacing of 50, the 20th line starts at 950
    // and still fits; the 21st opens a new page. The test for y_ > 0 keeps a line taller than the
    // page from leaving a blank page before it.
    if (y_ > 0 && y_ + metrics.height() > pageHeight) {
        if (!printer_.newPage()) {
            ok_ = false;
            End();
            return;
        }
        ++pages_;
        y_ = 0;
    }
    double x = 0;
    for (const ColouredPiece& piece : pieces) {
        const QString text = QString::fromStdString(piece.text);
        painter_->setPen(QColor(QRgb(piece.rgb)));
        // drawText places the baseline, so the ascent is added to the line's top.
        painter_->drawText(QPointF(x, y_ + metrics.ascent()), text);
        x += metrics.horizontalAdvance(text);
    }
    painter_->setPen(Qt::black);
    y_ += metrics.lineSpacing();
    ++lines_;
}

// Does nothing without an open job, so the destructor may call it again.
void QtLinePrinter::End() {
    if (!painter_) return;
    if (!painter_->end()) ok_ = false;
    delete painter_;
    painter_ = nullptr;
}

QPrinter& SharedPrinter() {
    if (!sharedPrinter) {
        sharedPrinter = new QPrinter(QPrinter::HighResolution);
        // Printers cannot print to the paper's edge: text keeps clear of it.
        sharedPrinter->setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        // A QPrinter must go before the application that its print system belongs to.
        qAddPostRoutine(DeleteSharedPrinter);
    }
    return *sharedPrinter;
}

int RunPrint(vm::AppContext& ctx, QWidget* parent) {
    QtLinePrinter printer(SharedPrinter(), parent, QtLinePrinter::Dialog::Show);
    vm::PrintListItem(ctx, printer);
    // The job ends before Ok is read, since closing the painter can itself fail.
    printer.End();
    if (!printer.Ok())
        ctx.prompts.Message("The printer did not accept the print job: nothing more was printed.",
                            "Velmorinth", vm::Icon::Exclamation);
    return printer.Ok() ? printer.LinesPrinted() : 0;
}

void RunPrintSetup(QWidget* parent) {
    QPrintDialog dialog(&SharedPrinter(), parent);
    // Qt's dialog reads as a print job; here it only chooses the printer.
    dialog.setWindowTitle(QStringLiteral("Print Setup"));
    if (auto* buttons = dialog.findChild<QDialogButtonBox*>())
        if (QPushButton* ok = buttons->button(QDialogButtonBox::Ok))
            ok->setText(QStringLiteral("&OK"));
    dialog.exec();
}

}  // namespace vm::shell
