#pragma once
// Data sources over the program's tables: in-memory tables (lines, VAT summary, sales report) and
// stored DBF tables (customers, products, register).

#include "report/datasource.h"

class MemTable;
namespace data {
class Table;
}

// Walks the posted records by itself, so the table's cursor and an open edit stay untouched. Before
// the first walk (and after each) it reads the table's current record.
class MemTableSource : public report::DataSource {
public:
    explicit MemTableSource(const MemTable &table) : m_table(table) {}
    void first() override { m_pos = 0; }
    void next() override;
    bool eof() const override;
    QStringList fieldNames() const override;
    std::optional<report::Value> field(const QString &name) const override;
    QVariant bookmark() const override { return m_pos; }
    void gotoBookmark(const QVariant &b) override { m_pos = b.toInt(); }

private:
    int record() const;
    const MemTable &m_table;
    int m_pos = -1; // -1: the table's current record
};

// Walks a table handle in its order, filter and scope; it is left on the record it stood on.
class DbfTableSource : public report::DataSource {
public:
    explicit DbfTableSource(data::Table &table) : m_table(table) {}
    void first() override;
    void next() override;
    bool eof() const override;
    QStringList fieldNames() const override;
    std::optional<report::Value> field(const QString &name) const override;
    QVariant bookmark() const override;
    void gotoBookmark(const QVariant &b) override;

private:
    data::Table &m_table;
};
