#pragma once
// The dialog pages of a template as forms shown before a report is prepared.

class QWidget;
namespace report {
struct Template;
struct DialogPage;
}
class QDialog;

// Shows each dialog page in turn; the controls' values go back into the template. False on Cancel.
bool runDialogPages(report::Template &t, QWidget *parent);
// One page as a form (for tests and the designer); OK and Cancel buttons close it.
QDialog *buildDialogForm(const report::DialogPage &page, QWidget *parent);
// Reads the form's values back into the page.
void readDialogForm(const QDialog &form, report::DialogPage &page);
