#include "print/printout.h"

#include "report/prepared.h"

#include <QPrintDialog>
#include <QPrinter>

namespace {
std::function<void(QPrinter &)> &printerSetup()
{
    static std::function<void(QPrinter &)> setup;
    return setup;
}
} // namespace

void setPrinterSetup(std::function<void(QPrinter &)> setup) { printerSetup() = std::move(setup); }

bool printOn(QPrinter &printer, const report::PreparedReport &report, int copies, bool collate)
{
    printer.setFullPage(true);
    printer.setDocName(report.name);
    printer.setCopyCount(std::max(1, copies));
    printer.setCollateCopies(collate);
    // A printer that makes copies itself gets each page once; otherwise every copy is painted.
    const int painted = printer.supportsMultipleCopies() ? 1 : std::max(1, copies);
    return report::paintReport(printer, report, painted, collate);
}

bool printOnCurrentPrinter(const report::PreparedReport &report, int copies)
{
    QPrinter printer(QPrinter::HighResolution);
    if (printerSetup())
        printerSetup()(printer);
    return printOn(printer, report, copies, false);
}

bool printWithDialog(const report::PreparedReport &report, QWidget *parent)
{
    QPrinter printer(QPrinter::HighResolution);
    if (printerSetup())
        printerSetup()(printer);
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("Drukowanie"));
    dialog.setMinMax(1, static_cast<int>(report.pages.size()));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    report::PreparedReport chosen = report;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        const int from = printer.fromPage() - 1;
        const int to = std::min<int>(printer.toPage(), static_cast<int>(report.pages.size()));
        chosen.pages.assign(report.pages.begin() + from, report.pages.begin() + std::max(from, to));
    }
    return printOn(printer, chosen, printer.copyCount(), printer.collateCopies());
}
