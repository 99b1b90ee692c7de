#pragma once
// The register browser without its window: the date and payment filter, the order, the footer sums and
// the actions on the current document, all on the main window's register handle tbRejestr. The browser
// window and norvata-cli share it.

#include "core/money.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

class AppContext;

namespace data {
class Table;
}

class RegisterView {
public:
    // The summed columns, in footer order: SILOSC, FPR, WARTPOT, NETTO, WARTOSC.
    static const QStringList &footerFields();

    explicit RegisterView(AppContext &context);

    data::Table &table() const;

    // Opening: the order of the tag named (none when no tag has the name), no date filter, every
    // document, the sums.
    void open(const QString &orderName);
    // Closing: the filter goes and the order is tag 1 again, so that the main window's lookups on the
    // handle see every document.
    void close();

    // The tags of the register's index in their order, and the one the handle walks ("" for none).
    QStringList orderNames() const;
    QString orderName() const;
    void setOrderName(const QString &name);

    // The filter's parts, as "Filtruj", "Wyłącz" and the payment items left them.
    QString DateField; // "", "DATAF" or "DATAPLAT"
    QDate DateFrom, DateTo;
    int PaymentMode = 0; // 0 every document, 1 settled, 2 unsettled

    // The xBase filter for these parts; empty for no filter.
    static QString filterExpression(const QString &dateField, QDate from, QDate to, int paymentMode);
    // Sets the filter on the register (and the report dates when it has a date part), then the sums.
    void ApplyFilter();
    // The footer's sums over every document the filter lets through; the handle stays where it was.
    void RecalcSums();
    // 0, 1 or 2; anything else keeps the mode. Then ApplyFilter.
    void SetPaymentFilter(int mode);
    // "Filtruj": item 0 filters on the issue date, item 1 on the due date, both bounds inclusive.
    void filterByDate(int item, QDate from, QDate to);
    // "Wyłącz": the date part goes, the payment part stays.
    void removeDateFilter();

    struct Sum {
        QString field;
        Money value;
    };
    const QList<Sum> &SumsList() const { return m_sums; }
    // The sum of a footer field; 0 when it has none.
    Money sum(const QString &field) const;
    // A footer cell: two decimals, the given separator, at least five characters.
    static QString footerText(Money value, QChar decimalPoint);

    // The handle stands on a document.
    bool hasDocument() const;
    // "Odczyt dokumentu": the current document into the editor. An unsaved document in the editor is
    // asked about first (Yes saves it; Cancel, or a save that failed, keeps it and loads nothing).
    // True when the document was loaded.
    bool OpenInEditor();
    // "Usuń dokument z rejestru": after "Usunąć dokument?" the current document goes with its lines.
    bool DeleteDocument();
    // "Usuń rozliczenie": nothing paid, no settlement date, unsettled; WARTPOT stays.
    void RemoveSettlement();

private:
    AppContext &m_ctx;
    QList<Sum> m_sums;
};
