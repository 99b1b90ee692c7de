#pragma once
// Payment settlement of one register record without its window: the amount due filled in on first use,
// what is still to be paid, and recording a payment.

#include "core/money.h"

#include <QDate>
#include <QString>

namespace data {
class Table;
}

class Settlement {
public:
    // Works on the record `rejestr` stands on.
    explicit Settlement(data::Table &rejestr);

    // Showing the dialog: an amount due (WARTPOT) of exactly 0 becomes WARTOSC − FPR and is written.
    void prepare();

    // NUMER, "::" and the issue date as yyyy-MM-dd; the customer's full name.
    QString opis1() const;
    QString opis2() const;
    Money wartpot() const;
    Money zaplacono() const;
    // WARTPOT − ZAPLACONO; negative after an overpayment.
    Money remaining() const;

    // Adds `amount` (any size or sign) to ZAPLACONO. The document is settled exactly while the total paid
    // equals the amount due: then with today's date, otherwise unsettled with no settlement date, so that
    // a later payment never leaves a document marked settled while money is owed or overpaid.
    void RecordPayment(Money amount, QDate today = QDate::currentDate());

    // The labels' format "### ##0.00": two decimals, one space before the last three digits of the whole
    // part (written also when it has fewer), further digits not grouped; "- 12,50" for −12.5.
    static QString formatAmount(Money value, QChar decimalPoint);

private:
    data::Table &m_table;
};
