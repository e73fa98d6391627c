// Printing on Qt: a line printer over QPrinter (one job, the printer's default font, a new page
// whenever a page is full) and the printer that "&Print" and "P&rint Setup" share, so the
// printer chosen in either dialog stays chosen for later jobs.
#pragma once

#include <string>

#include "formats/code_page.h"
#include "model/app_context.h"
#include "model/ports.h"

class QPainter;
class QPrinter;
class QWidget;

namespace vm::shell {

class QtLinePrinter : public vm::LinePrinter {
  public:
    enum class Dialog { Show, Skip };  // Skip: print straight to the printer as configured

    // Lines come in UTF-8. The printer must outlive this object.
    QtLinePrinter(QPrinter& printer, QWidget* parent, Dialog dialog = Dialog::Show);
    ~QtLinePrinter() override;
    QtLinePrinter(const QtLinePrinter&) = delete;
    QtLinePrinter& operator=(const QtLinePrinter&) = delete;

    // Shows the print dialog (unless skipped); false when the user cancels it.
    bool Begin() override;
    void PrintLine(const std::string& line) override;
    void PrintColouredLine(const std::vector<ColouredPiece>& pieces) override;
    // Ends the job and sends it to the printer. A job without a line prints no blank page.
    void End() override;

    // False once the printer refused the job or a new page.
    bool Ok() const { return ok_; }
    int Pages() const { return pages_; }
    int LinesPrinted() const { return lines_; }

  private:
    bool StartJob();

    QPrinter& printer_;
    QWidget* parent_;
    Dialog dialog_;
    QPainter* painter_ = nullptr;
    double y_ = 0;
    int pages_ = 0;
    int lines_ = 0;
    bool ok_ = true;
};

// The printer of every job and of "P&rint Setup", made on first use, kept until the
// application ends.
QPrinter& SharedPrinter();

// "&Print": the selected item on the shared printer, after the print dialog. A printer that
// refuses the job is reported to the user.
// The lines printed (0 when cancelled or refused).
int RunPrint(vm::AppContext& ctx, QWidget* parent);
// "P&rint Setup": the print dialog on the shared printer; nothing is printed, cancelling keeps
// the printer as it was.
void RunPrintSetup(QWidget* parent);

}  // namespace vm::shell
