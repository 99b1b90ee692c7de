/*
 * Keeps the payment state of the one register record the table stands on. Every read goes straight
 * to the record's fields. Both writes, prepare's first fill of WARTPOT and RecordPayment's update
 * of ZAPLACONO, ROZLICZ and DATAROZ, take the data directory's write lock and wrap edit and post
 * in a handler. On any exception the handler cancels the edit and rethrows, so the record is not
 * left in edit mode. formatAmount formats an amount for the labels and reads no record.
 */
#include "register/settlement.h"

#include "data/dbffile.h"
#include "data/table.h"
#include "data/writelock.h"

#include <QRegularExpression>

#include <algorithm>

Settlement::Settlement(data::Table &rejestr) : m_table(rejestr) {}

void Settlement::prepare()
{
    // A non-zero amount due means an earlier call already filled it; nothing is written and no
    // lock is taken.
    if (!wartpot().isZero())
        return;
    // Read and written under the data directory's lock, so that no other process's payment falls between.
    const data::WriteLock lock(m_table.file()->directoryLock());
    m_table.edit();
    try {
        // For example, WARTOSC 123.00 with FPR 23.00 stores a WARTPOT of 100.00.
        m_table.field(QStringLiteral("WARTPOT"))
            .setMoney(m_table.field(QStringLiteral("WARTOSC")).asMoney() -
                      m_table.field(QStringLiteral("FPR")).asMoney());
        m_table.post();
    } catch (...) {
        m_table.cancel();
        throw;
    }
}

QString Settlement::opis1() const
{
    return m_table.field(QStringLiteral("NUMER")).asString() + QStringLiteral("::") +
           m_table.field(QStringLiteral("DATAF")).asDate().toString(QStringLiteral("yyyy-MM-dd"));
}

QString Settlement::opis2() const
{
    return m_table.field(QStringLiteral("NAZWA")).asString();
}

Money Settlement::wartpot() const
{
    return m_table.field(QStringLiteral("WARTPOT")).asMoney();
}

Money Settlement::zaplacono() const
{
    return m_table.field(QStringLiteral("ZAPLACONO")).asMoney();
}

Money Settlement::remaining() const
{
    return wartpot() - zaplacono();
}

void Settlement::RecordPayment(Money amount, QDate today)
{
    // ZAPLACONO is read after the lock is taken, so a payment another process posted earlier is
    // part of the sum.
    const data::WriteLock lock(m_table.file()->directoryLock());
    m_table.edit();
    try {
        const Money paid = zaplacono() + amount;
        // For example, with WARTPOT 100 and ZAPLACONO 60, a payment of 40 gives 100 and the record
        // is settled with today's date. A payment of 50 gives 110, and the record is left
        // unsettled with DATAROZ empty.
        const bool settled = paid == wartpot();
        m_table.field(QStringLiteral("ZAPLACONO")).setMoney(paid);
        m_table.field(QStringLiteral("ROZLICZ")).setBool(settled);
        m_table.field(QStringLiteral("DATAROZ")).setDate(settled ? today : QDate());
        m_table.post();
    } catch (...) {
        m_table.cancel();
        throw;
    }
}

QString Settlement::formatAmount(Money value, QChar decimalPoint)
{
    // Formats the magnitude. For −12.5 with ',' as the separator, digits is "12,50".
    const QString digits = (value.raw() < 0 ? -value : value).toString(2, decimalPoint);
    // The minus is kept only when a digit 1 to 9 shows, so a negative amount that prints as 0,00
    // has no sign.
    const bool negative = value.raw() < 0 && digits.contains(QRegularExpression(QStringLiteral("[1-9]")));
    // The last three characters are the separator and two decimals. For "1234567,89" the point
    // index is 7, the whole part "1234567" splits at 4, and the result is "1234 567,89"; "12,50"
    // gives " 12,50".
    const qsizetype point = digits.size() - 3;
    QString whole = digits.left(point);
    const qsizetype split = std::max<qsizetype>(0, whole.size() - 3);
    whole.insert(split, u' ');
    return (negative ? QStringLiteral("-") : QString()) + whole + digits.mid(point);
}
