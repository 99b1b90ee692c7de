#pragma once
// The template designer's entry: a visual editor of report templates over the application's engine.

class AppContext;
class QString;
class QWidget;

// Opens the designer modally over `parent` and returns when it closes.
// - An existing `file` is loaded into the application's report engine first; a file that is not a
//   template throws report::FormatError before anything is shown.
// - A missing `file` starts a new template that is saved under that name.
// - An empty `file` edits the template the engine holds (a new, unnamed one when it holds none).
// Saving writes the file and gives the engine the saved template. True when it was saved at least once.
bool openDesigner(AppContext &ctx, const QString &file, QWidget *parent);

// `norvata --design FILE`: the designer alone over the data directory's tables, as the program sees them
// (a new template when FILE does not exist or is empty). Returns the process's exit code: 1 when FILE is
// not a template, after saying so.
int designAlone(AppContext &ctx, const QString &file);
