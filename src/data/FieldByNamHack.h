#pragma once
// Field lookup for loops that read many fields of many records: names sorted once, found by binary search.

#include "data/table.h"

#include <QString>
#include <memory>
#include <vector>

// Names compared without regard to letter case.
class TMyStringList {
public:
    struct Entry {
        QString name;
        data::Field field;
    };
    void clear() { m_entries.clear(); }
    void add(const QString &name, const data::Field &field) { m_entries.push_back({name, field}); }
    void sort();
    // The entry's position, or -1.
    int indexOf(const QString &name) const;
    const Entry &at(int index) const { return m_entries[std::size_t(index)]; }
    int count() const { return int(m_entries.size()); }

private:
    std::vector<Entry> m_entries;
};

class TFieldList {
public:
    // `componentName` names the table in messages ("tbRejestr").
    TFieldList(data::Table &table, QString componentName);

    // Rebuilds the list from the table's current fields.
    void Rebuild();
    // The field, or an invalid one when absent.
    data::Field Find(const QString &name) const;
    // The field; throws "<component>: Field '<name>' not found" when absent.
    data::Field Get(const QString &name) const;

private:
    data::Table &m_table;
    QString m_componentName;
    TMyStringList m_list;
};

// Shared by whoever holds it; the register drops it at the end of each totalling pass.
using IFieldList = std::shared_ptr<TFieldList>;
IFieldList CreateFieldList(data::Table &table, const QString &componentName);
