#pragma once
// Printing prepared pages on a printer: the current printer at once, or after the print dialog.

#include <functional>

class QPrinter;
class QWidget;
namespace report {
struct PreparedReport;
}

// Each page `copies` times in a row (not collated) on the current printer; false when printing failed.
bool printOnCurrentPrinter(const report::PreparedReport &report, int copies);
// The print dialog first; false when it was cancelled or printing failed.
bool printWithDialog(const report::PreparedReport &report, QWidget *parent);
// Prints on a printer already set up: the printer makes the copies when it can, else they are painted.
bool printOn(QPrinter &printer, const report::PreparedReport &report, int copies, bool collate);

// Lets the tests send "the current printer" to a file.
void setPrinterSetup(std::function<void(QPrinter &)> setup);
