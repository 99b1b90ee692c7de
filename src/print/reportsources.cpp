#include "print/reportsources.h"

#include "core/dates.h"
#include "data/memtable.h"
#include "data/table.h"

using report::Value;

void MemTableSource::next()
{
    if (m_pos < 0)
        m_pos = std::max(0, m_table.recNo());
    ++m_pos;
}

bool MemTableSource::eof() const
{
    const int r = record();
    return r < 0 || r >= m_table.recordCount();
}

int MemTableSource::record() const { return m_pos < 0 ? m_table.recNo() : m_pos; }

QStringList MemTableSource::fieldNames() const
{
    QStringList names;
    for (int i = 0; i < m_table.fieldCount(); ++i)
        names << m_table.fieldDef(i).name;
    return names;
}

std::optional<Value> MemTableSource::field(const QString &name) const
{
    const int f = m_table.fieldIndex(name);
    if (f < 0)
        return std::nullopt;
    if (eof())
        return Value();
    const MemTable::Value &v = m_table.recordValue(record(), f);
    if (std::holds_alternative<std::monostate>(v))
        return m_table.fieldDef(f).type == FieldType::Text ? Value(QString()) : Value();
    switch (m_table.fieldDef(f).type) {
    case FieldType::Text:
        return Value(MemTable::toText(v));
    case FieldType::Float:
        return Value(MemTable::toNumber(v));
    case FieldType::Currency:
        return Value(MemTable::toMoney(v).toDouble());
    case FieldType::Integer:
        return Value(MemTable::toInteger(v));
    case FieldType::DateTime:
        return Value(report::DateTime{MemTable::toNumber(v)});
    }
    return Value();
}

void DbfTableSource::first() { m_table.first(); }
void DbfTableSource::next() { m_table.next(); }
bool DbfTableSource::eof() const { return !m_table.isOpen() || m_table.eof(); }

QStringList DbfTableSource::fieldNames() const
{
    QStringList names;
    if (m_table.isOpen())
        for (int i = 1; i <= m_table.fieldCount(); ++i)
            names << m_table.fieldName(i);
    return names;
}

std::optional<Value> DbfTableSource::field(const QString &name) const
{
    if (!m_table.isOpen())
        return std::nullopt;
    const data::Field f = m_table.findField(name);
    if (!f.isValid())
        return std::nullopt;
    if (m_table.eof())
        return f.type() == 'C' || f.type() == 'M' ? Value(QString()) : Value();
    switch (f.type()) {
    case 'N':
    case 'F':
    case 'B':
    case 'Y':
        if (f.isNull())
            return Value();
        if (f.decimals() == 0 && f.type() == 'N')
            return Value(static_cast<qint64>(f.asInteger()));
        return Value(f.asDouble());
    case 'I':
        return Value(static_cast<qint64>(f.asInteger()));
    case 'D':
    case 'T': {
        const QDate d = f.asDate();
        if (!d.isValid())
            return Value();
        return Value(report::DateTime{daynum::fromDate(d)});
    }
    case 'L':
        return Value(f.asBool());
    default:
        return Value(f.asString());
    }
}

QVariant DbfTableSource::bookmark() const
{
    if (!m_table.isOpen() || m_table.eof())
        return QVariant();
    return QVariant::fromValue<quint32>(m_table.recNo());
}

void DbfTableSource::gotoBookmark(const QVariant &b)
{
    if (!m_table.isOpen())
        return;
    if (!b.isValid()) {
        m_table.last();
        m_table.next();
        return;
    }
    m_table.goTo(b.value<quint32>());
}
