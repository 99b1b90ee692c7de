#pragma once
// The sales report: the lines of the documents sold in a period, merged by product name into the main
// window's report rows tbRaport, its one header record tbRaportNaglowek, and "raport.frf" prepared over them.

#include "core/money.h"

#include <QDate>
#include <QHash>
#include <QString>

#include <list>
#include <utility>
#include <vector>

class AppContext;
class MemTable;

// What the dialog's controls say.
struct SalesReportOptions {
    QDate from;                  // dtp1; only the date counts
    QDate to;                    // dtp2
    QString customer;            // the text of edtKontrahent: the picked customer's name, or empty
    bool customerChosen = false; // rbKontrah1 "Wybrany" rather than "Wszyscy"
    QString product;             // the text of edtAsort
    bool productChosen = false;  // rbAsort1 "Wybrany" rather than "Całość"
};

// The result rows while a report is built, in the result table's order: a new row goes in before the row
// the previous line was merged into, so lines A, B, A, C give the rows B, C, A.
class ReportRows {
public:
    struct Row {
        QString nazwa;
        QString kontrahent;
        QString jm; // of the last line merged into the row
        Money ilosc;
        Money wartNetto;
        Money wartBrutto;
    };

    // `customerWidth`: the stored width of KONTRAHENT. A longer customer text is kept, and merged, by
    // what the field holds of it.
    explicit ReportRows(int customerWidth) : m_customerWidth(customerWidth) {}
    // The lookup holds positions in the list, which a copy would not carry over.
    ReportRows(const ReportRows &) = delete;
    ReportRows &operator=(const ReportRows &) = delete;

    // Merges one line into the row of its product name (and customer text, when there is one), matched
    // without regard to case, or into a new row. Each line's value is rounded to cents before it is added.
    void AddReportRow(const QString &k, const QString &n, Money q, const QString &u, Money pn, Money pb);

    const std::list<Row> &rows() const { return m_rows; }
    // Replaces the contents of the report table with the rows, in their order.
    void writeTo(MemTable &tbRaport) const;

private:
    int m_customerWidth;
    std::list<Row> m_rows;
    std::list<Row>::iterator m_cursor = m_rows.end();
    using Key = std::pair<QString, QString>;
    QHash<Key, std::list<Row>::iterator> m_byKey;      // name and customer case-folded
    QHash<Key, std::list<Row>::iterator> m_bySpelling; // name and customer as they were given
};

class SalesReport {
public:
    explicit SalesReport(AppContext &context);

    // "Raport" up to the filled tables: reads the register's documents whose sale date lies in the period
    // (both ends inclusive), in sale date order, through read-only tables of its own, and fills the report
    // table and its header record. A failure to read closes those tables, is told to the user and returns
    // false; the report table is then empty.
    bool build(const SalesReportOptions &options);
    // Loads "raport.frf" from the data directory into the report engine and prepares it. False after the
    // not-found message; a template the engine rejects throws report::FormatError or report::ReportError.
    bool prepare();

    // The header's OPIS: the customer line and the assortment line.
    static QString opis(const SalesReportOptions &options);
    // Equal when only the case of the letters A to Z differs; every other character must match exactly.
    static bool sameName(const QString &a, const QString &b);

private:
    AppContext &m_ctx;
};
