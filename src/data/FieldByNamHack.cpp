#include "data/FieldByNamHack.h"

#include "data/engineerror.h"

#include <algorithm>

namespace {

int compareNames(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive); }

} // namespace

void TMyStringList::sort()
{
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const Entry &a, const Entry &b) { return compareNames(a.name, b.name) < 0; });
}

int TMyStringList::indexOf(const QString &name) const
{
    auto it = std::lower_bound(m_entries.begin(), m_entries.end(), name,
                               [](const Entry &e, const QString &n) { return compareNames(e.name, n) < 0; });
    if (it == m_entries.end() || compareNames(it->name, name) != 0)
        return -1;
    return int(it - m_entries.begin());
}

TFieldList::TFieldList(data::Table &table, QString componentName)
    : m_table(table), m_componentName(std::move(componentName))
{
    Rebuild();
}

void TFieldList::Rebuild()
{
    m_list.clear();
    if (m_table.isOpen())
        for (int i = 1; i <= m_table.fieldCount(); ++i)
            m_list.add(m_table.fieldName(i), m_table.field(i));
    m_list.sort();
}

data::Field TFieldList::Find(const QString &name) const
{
    const int i = m_list.indexOf(name);
    return i < 0 ? data::Field() : m_list.at(i).field;
}

data::Field TFieldList::Get(const QString &name) const
{
    const data::Field f = Find(name);
    if (!f.isValid())
        throw data::EngineError(m_componentName + QStringLiteral(": ") + QStringLiteral("nie ma pola '%1'").arg(name));
    return f;
}

IFieldList CreateFieldList(data::Table &table, const QString &componentName)
{
    return std::make_shared<TFieldList>(table, componentName);
}
