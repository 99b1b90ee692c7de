#pragma once
// What a report reads records from: a named data source walked first/next/eof, fields by name.

#include "report/value.h"

#include <QStringList>
#include <QVariant>
#include <optional>
#include <vector>

namespace report {

class DataSource {
public:
    virtual ~DataSource() = default;
    virtual void first() = 0;
    virtual void next() = 0;
    virtual bool eof() const = 0;
    virtual QStringList fieldNames() const = 0;
    // The current record's field, matched without regard to case; nullopt when there is no such field.
    virtual std::optional<Value> field(const QString &name) const = 0;
    // A place to come back to: a band walks the source and leaves it where it found it.
    virtual QVariant bookmark() const = 0;
    virtual void gotoBookmark(const QVariant &bookmark) = 0;
};

// Records held in memory: for tests, for a header record with no table behind it, for listings.
class RowsSource : public DataSource {
public:
    explicit RowsSource(QStringList fields = {}, std::vector<std::vector<Value>> rows = {})
        : m_fields(std::move(fields)), m_rows(std::move(rows))
    {
    }
    void setRows(QStringList fields, std::vector<std::vector<Value>> rows)
    {
        m_fields = std::move(fields);
        m_rows = std::move(rows);
        m_pos = 0;
    }
    void first() override { m_pos = 0; }
    void next() override
    {
        if (m_pos < static_cast<int>(m_rows.size()))
            ++m_pos;
    }
    bool eof() const override { return m_pos >= static_cast<int>(m_rows.size()); }
    QStringList fieldNames() const override { return m_fields; }
    std::optional<Value> field(const QString &name) const override
    {
        qsizetype i = 0;
        while (i < m_fields.size() && m_fields[i].compare(name, Qt::CaseInsensitive) != 0)
            ++i;
        if (i == m_fields.size())
            return std::nullopt;
        if (eof() || i >= static_cast<qsizetype>(m_rows[m_pos].size()))
            return Value();
        return m_rows[m_pos][i];
    }
    QVariant bookmark() const override { return m_pos; }
    void gotoBookmark(const QVariant &b) override { m_pos = b.toInt(); }

private:
    QStringList m_fields;
    std::vector<std::vector<Value>> m_rows;
    int m_pos = 0;
};

} // namespace report
