#pragma once
// Printing a document: what the program gives templates (data sources, variables, ROUND2, the function
// library), loading and preparing the chosen print type, and the archive copy of the prepared pages.

#include "print/wydruki.h"
#include "report/value.h"

#include <QDate>
#include <optional>

class AppContext;
namespace report {
class Args;
}

// Installs the main window's data sources ("Pozycje", "VAT", "Kontrahenci", "Towary", "Rejestr",
// "Raport", "NaglowekRaportu"), the variable and user-function callbacks and the function library on
// the application's report engine.
void installReportContract(AppContext &ctx);

// The report variables of a document; the name is compared in upper case, nullopt for other names.
std::optional<report::Value> frReport1GetValue(AppContext &ctx, const QString &name);
// ROUND2(expression): the expression's value rounded to cents; nullopt for other functions.
std::optional<report::Value> frReport1UserFunction(const QString &name, const report::Args &args);

// "Drukuj" up to the prepared pages: recomputes the VAT summary, refuses a missing selection or
// template with the user's message, loads and prepares the template (named after the print type) and
// archives a copy when "ZapisWydruków" is on. True when the engine holds pages to preview or print;
// false after a message or when a dialog page was cancelled. A template the engine rejects throws
// report::FormatError or report::ReportError, whose message names the fault.
bool prepareDocumentPrint(AppContext &ctx, const PrintType *type, QDate today = QDate::currentDate());

// Loads the template `path` and prepares it; the message of a missing or unreadable file names `shown`.
bool prepareTemplate(AppContext &ctx, const QString &path, const QString &shown, const QString &reportName);

// number + "_" + the date as yyyy-MM-dd + customer, with ' " : ? * \ / made underscores.
QString archiveName(const QString &numer, QDate today, const QString &odbiorca);
// Saves the prepared pages as "wydruki/<archiveName>.frp" and "wydruki/_ostatni.frp"; failures are
// silent. Returns the first file's path when it was written.
QString archiveCopy(AppContext &ctx, QDate today);

// The settings "PodglądWydruku" (default 1) and the copies field.
bool previewWanted(AppContext &ctx);
