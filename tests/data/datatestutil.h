#pragma once
// Shared helpers of the table engine tests: scratch directories, fixture copies, small tables.

#include "data/table.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace datatest {

// A fixture file copied (writable) into `dir`; returns the copy's path.
QString copyFixture(const QString &name, const QString &dir);
QByteArray readAll(const QString &path);
void writeAll(const QString &path, const QByteArray &bytes);
// Creates the table or fails the test.
void create(const QString &path, const std::vector<data::FieldDef> &fields);
// Debian's python3 (not whatever python a PATH may put first), or empty when absent.
QString debianPython();
// Runs a python script with arguments; returns stdout, fills `error` with stderr on failure.
QString runPython(const QString &script, const QStringList &args, QString *error);

} // namespace datatest
