#include "data/memtable.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>

namespace {

const MemTable::Value kNull;

std::range_error badNumber()
{
    return std::range_error("Niepoprawna wartość liczbowa");
}

qint64 roundToInteger(double v)
{
    if (!std::isfinite(v) || std::fabs(v) > 9.2e18)
        throw badNumber();
    return std::llround(v);
}

qint64 roundToInteger(Money m)
{
    const qint64 raw = m.raw();
    const qint64 half = Money::Scale / 2;
    return raw >= 0 ? (raw + half) / Money::Scale : -((-raw + half) / Money::Scale);
}

bool isNumeric(FieldType t)
{
    return t != FieldType::Text;
}

int compareValues(FieldType type, const MemTable::Value &a, const MemTable::Value &b, Qt::CaseSensitivity cs)
{
    const bool nullA = std::holds_alternative<std::monostate>(a);
    const bool nullB = std::holds_alternative<std::monostate>(b);
    if (nullA || nullB)
        return nullA == nullB ? 0 : (nullA ? -1 : 1);
    switch (type) {
    case FieldType::Text:
        return QString::compare(std::get<QString>(a), std::get<QString>(b), cs);
    case FieldType::Currency: {
        const auto x = std::get<Money>(a), y = std::get<Money>(b);
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    case FieldType::Integer: {
        const auto x = std::get<qint64>(a), y = std::get<qint64>(b);
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    case FieldType::Float:
    case FieldType::DateTime: {
        const auto x = std::get<double>(a), y = std::get<double>(b);
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    }
    return 0;
}

} // namespace

MemTable::MemTable(QString name, QList<FieldDef> fields, QObject *parent)
    : QObject(parent), m_name(std::move(name)), m_fields(fields.begin(), fields.end()),
      m_changeHandlers(m_fields.size())
{
}

MemTable::~MemTable() = default;

int MemTable::fieldIndex(QStringView name) const
{
    for (int i = 0; i < fieldCount(); ++i)
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int MemTable::field(QStringView name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw std::invalid_argument(
            QStringLiteral("Tabela %1 nie ma pola %2").arg(m_name, name.toString()).toStdString());
    return i;
}

void MemTable::requireEditing(const char *operation) const
{
    if (m_state == State::Browse)
        throw std::logic_error(QStringLiteral("Tabela %1: %2 poza edycją rekordu")
                                   .arg(m_name, QString::fromLatin1(operation))
                                   .toStdString());
}

void MemTable::setCurrent(int row)
{
    if (row == m_current)
        return;
    m_current = row;
    emit currentChanged(row);
}

void MemTable::setState(State s)
{
    if (s == m_state)
        return;
    m_state = s;
    emit stateChanged(s);
}

void MemTable::setRecNo(int row)
{
    const int before = rowCount();
    const int open = isEditing() ? m_current : -1;
    checkBrowseMode();
    // Completing the open row may have removed it (an untouched new row is cancelled, a post may delete
    // its record), and the rows after it then moved up by one.
    if (rowCount() < before && open >= 0 && row > open)
        --row;
    if (rowCount() == 0) {
        setCurrent(-1);
        return;
    }
    setCurrent(std::clamp(row, 0, rowCount() - 1));
}

void MemTable::next()
{
    checkBrowseMode();
    if (m_current + 1 < rowCount())
        setCurrent(m_current + 1);
}

void MemTable::prior()
{
    checkBrowseMode();
    if (m_current > 0)
        setCurrent(m_current - 1);
}

void MemTable::checkBrowseMode()
{
    if (!isEditing())
        return;
    if (m_modified)
        post();
    else
        cancel();
}

void MemTable::append()
{
    checkBrowseMode();
    startInsert(recordCount());
}

void MemTable::insert()
{
    checkBrowseMode();
    startInsert(m_current < 0 ? 0 : m_current);
}

void MemTable::startInsert(int position)
{
    m_currentBeforeInsert = m_current;
    m_buffer.assign(m_fields.size(), Value{});
    emit rowAboutToBeInserted(position);
    m_state = State::Insert;
    m_current = position;
    emit rowInserted(position);
    emit stateChanged(m_state);
    emit currentChanged(position);
    if (onNewRecord) {
        try {
            onNewRecord();
        } catch (...) {
            cancel();
            throw;
        }
    }
    m_modified = false;
}

void MemTable::edit()
{
    if (isEditing())
        return;
    if (recordCount() == 0) {
        append();
        return;
    }
    if (m_current < 0)
        setCurrent(0);
    m_buffer = m_records[m_current];
    m_modified = false;
    setState(State::Edit);
    if (afterEdit)
        afterEdit();
}

void MemTable::post()
{
    requireEditing("post");
    if (beforePost)
        beforePost();
    const int row = m_current;
    const bool inserting = m_state == State::Insert;
    if (currentIndex()) {
        // The row takes its sorted place, which may be anywhere: the whole order is announced anew.
        emit aboutToReset();
        if (!inserting)
            m_records.erase(m_records.begin() + row);
        const int to = sortedPosition(m_buffer);
        m_records.insert(m_records.begin() + to, std::move(m_buffer));
        m_buffer.clear();
        m_state = State::Browse;
        m_current = to;
        emit reset();
        emit currentChanged(to);
    } else {
        if (inserting)
            m_records.insert(m_records.begin() + row, std::move(m_buffer));
        else
            m_records[row] = std::move(m_buffer);
        m_buffer.clear();
        m_state = State::Browse;
        emit rowChanged(row);
    }
    m_modified = false;
    emit stateChanged(m_state);
    if (afterPost)
        afterPost();
}

void MemTable::cancel()
{
    if (m_state == State::Browse)
        return;
    const int row = m_current;
    m_modified = false;
    if (m_state == State::Edit) {
        m_buffer.clear();
        setState(State::Browse);
        emit rowChanged(row);
        return;
    }
    emit rowAboutToBeRemoved(row); // the row is still readable while it is announced
    m_buffer.clear();
    m_state = State::Browse;
    m_current = recordCount() == 0 ? -1 : std::clamp(m_currentBeforeInsert, 0, recordCount() - 1);
    emit rowRemoved(row);
    emit stateChanged(m_state);
    emit currentChanged(m_current);
}

void MemTable::deleteRecord()
{
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    if (m_state == State::Edit) {
        m_buffer.clear();
        m_modified = false;
        setState(State::Browse);
    }
    if (m_current < 0)
        return;
    const int row = m_current;
    emit rowAboutToBeRemoved(row);
    m_records.erase(m_records.begin() + row);
    m_current = recordCount() == 0 ? -1 : std::min(row, recordCount() - 1);
    emit rowRemoved(row);
    emit currentChanged(m_current);
    if (afterDelete)
        afterDelete();
}

void MemTable::emptyTable()
{
    emit aboutToReset();
    m_records.clear();
    m_buffer.clear();
    m_modified = false;
    m_state = State::Browse;
    m_current = -1;
    emit reset();
    emit stateChanged(m_state);
    emit currentChanged(-1);
}

const MemTable::Value &MemTable::value(int field) const
{
    if (isEditing())
        return m_buffer[field];
    if (m_current < 0)
        return kNull;
    return m_records[m_current][field];
}

const MemTable::Value &MemTable::valueAt(int row, int field) const
{
    if (isEditing() && row == m_current)
        return m_buffer[field];
    const int record = (m_state == State::Insert && row > m_current) ? row - 1 : row;
    return m_records[record][field];
}

void MemTable::setValue(int field, Value v)
{
    requireEditing("zapis pola");
    m_buffer[field] = converted(field, std::move(v));
    m_modified = true;
    emit rowChanged(m_current);
    if (m_changeHandlers[field])
        m_changeHandlers[field]();
}

void MemTable::setChangeHandler(int field, std::function<void()> handler)
{
    m_changeHandlers[field] = std::move(handler);
}

MemTable::Value MemTable::converted(int field, Value v) const
{
    if (std::holds_alternative<std::monostate>(v))
        return v;
    const FieldDef &def = m_fields[field];
    if (isNumeric(def.type) && std::holds_alternative<QString>(v))
        throw std::invalid_argument(
            QStringLiteral("Pole %1.%2 nie przyjmuje tekstu").arg(m_name, def.name).toStdString());
    switch (def.type) {
    case FieldType::Text: {
        QString s = toText(v);
        if (def.width > 0 && s.size() > def.width)
            s.truncate(def.width);
        return s;
    }
    case FieldType::Float:
    case FieldType::DateTime: {
        const double d = toNumber(v);
        if (!std::isfinite(d))
            throw badNumber();
        return d;
    }
    case FieldType::Currency:
        if (const auto *d = std::get_if<double>(&v); d && !std::isfinite(*d))
            throw badNumber();
        return toMoney(v);
    case FieldType::Integer:
        return toInteger(v);
    }
    return v;
}

QString MemTable::toText(const Value &v)
{
    if (const auto *s = std::get_if<QString>(&v))
        return *s;
    if (const auto *d = std::get_if<double>(&v))
        return QString::number(*d, 'g', 15);
    if (const auto *m = std::get_if<Money>(&v))
        return m->toString(4);
    if (const auto *i = std::get_if<qint64>(&v))
        return QString::number(*i);
    return {};
}

double MemTable::toNumber(const Value &v)
{
    if (const auto *d = std::get_if<double>(&v))
        return *d;
    if (const auto *m = std::get_if<Money>(&v))
        return m->toDouble();
    if (const auto *i = std::get_if<qint64>(&v))
        return static_cast<double>(*i);
    return 0;
}

Money MemTable::toMoney(const Value &v)
{
    if (const auto *m = std::get_if<Money>(&v))
        return *m;
    if (const auto *d = std::get_if<double>(&v))
        return Money::fromDouble(*d);
    if (const auto *i = std::get_if<qint64>(&v)) {
        if (*i > std::numeric_limits<qint64>::max() / Money::Scale ||
            *i < std::numeric_limits<qint64>::min() / Money::Scale)
            throw std::range_error("Kwota poza zakresem");
        return Money::fromUnits(*i);
    }
    return {};
}

qint64 MemTable::toInteger(const Value &v)
{
    if (const auto *i = std::get_if<qint64>(&v))
        return *i;
    if (const auto *d = std::get_if<double>(&v))
        return roundToInteger(*d);
    if (const auto *m = std::get_if<Money>(&v))
        return roundToInteger(*m);
    return 0;
}

std::vector<int> MemTable::fieldList(const QStringList &names) const
{
    std::vector<int> out;
    out.reserve(names.size());
    for (const QString &n : names)
        out.push_back(field(n.trimmed()));
    return out;
}

int MemTable::find(const QStringList &fields, const QVariantList &values, Qt::CaseSensitivity cs) const
{
    const std::vector<int> idx = fieldList(fields);
    if (idx.size() != static_cast<size_t>(values.size()))
        throw std::invalid_argument(
            QStringLiteral("Tabela %1: liczba pól i wartości wyszukiwania różni się").arg(m_name).toStdString());
    auto matches = [&](const Value &v, int field, const QVariant &want) {
        const FieldType type = m_fields[field].type;
        if (want.isNull())
            return std::holds_alternative<std::monostate>(v) ||
                   (type == FieldType::Text && std::get<QString>(v).isEmpty());
        if (std::holds_alternative<std::monostate>(v))
            return type == FieldType::Text && want.toString().isEmpty();
        switch (type) {
        case FieldType::Text:
            return std::get<QString>(v).compare(want.toString(), cs) == 0;
        case FieldType::Currency: {
            bool ok = false;
            const double d = want.toDouble(&ok);
            return ok && std::isfinite(d) && std::fabs(d) < 9e14 && Money::fromDouble(d) == std::get<Money>(v);
        }
        case FieldType::Integer: {
            bool ok = false;
            const qlonglong i = want.toLongLong(&ok);
            return ok && i == std::get<qint64>(v);
        }
        case FieldType::Float:
        case FieldType::DateTime: {
            bool ok = false;
            const double d = want.toDouble(&ok);
            return ok && d == std::get<double>(v);
        }
        }
        return false;
    };
    for (int r = 0; r < recordCount(); ++r) {
        bool all = true;
        for (size_t k = 0; k < idx.size() && all; ++k)
            all = matches(m_records[r][idx[k]], idx[k], values[static_cast<qsizetype>(k)]);
        if (all)
            return r;
    }
    return -1;
}

bool MemTable::locate(const QStringList &fields, const QVariantList &values, Qt::CaseSensitivity cs)
{
    checkBrowseMode();
    const int r = find(fields, values, cs);
    if (r < 0)
        return false;
    setCurrent(r);
    return true;
}

void MemTable::addIndex(const QString &name, const QStringList &fields, Qt::CaseSensitivity cs, Qt::SortOrder order)
{
    Index index{name, fieldList(fields), cs, order};
    for (Index &existing : m_indexes) {
        if (existing.name.compare(name, Qt::CaseInsensitive) == 0) {
            existing = std::move(index);
            if (m_indexName.compare(name, Qt::CaseInsensitive) == 0)
                sortByCurrentIndex();
            return;
        }
    }
    m_indexes.push_back(std::move(index));
}

void MemTable::deleteIndexes()
{
    m_indexes.clear();
    m_indexName.clear();
}

QStringList MemTable::indexNames() const
{
    QStringList out;
    for (const Index &i : m_indexes)
        out << i.name;
    return out;
}

void MemTable::setIndexName(const QString &name)
{
    if (name.isEmpty()) {
        m_indexName.clear();
        return;
    }
    const auto it = std::find_if(m_indexes.begin(), m_indexes.end(),
                                 [&](const Index &i) { return i.name.compare(name, Qt::CaseInsensitive) == 0; });
    if (it == m_indexes.end())
        throw std::invalid_argument(QStringLiteral("Tabela %1 nie ma indeksu %2").arg(m_name, name).toStdString());
    checkBrowseMode();
    m_indexName = it->name;
    sortByCurrentIndex();
}

const MemTable::Index *MemTable::currentIndex() const
{
    if (m_indexName.isEmpty())
        return nullptr;
    for (const Index &i : m_indexes)
        if (i.name == m_indexName)
            return &i;
    return nullptr;
}

bool MemTable::lessByIndex(const Index &index, const Record &a, const Record &b) const
{
    for (int f : index.fields) {
        const int c = compareValues(m_fields[f].type, a[f], b[f], index.cs);
        if (c != 0)
            return index.order == Qt::AscendingOrder ? c < 0 : c > 0;
    }
    return false;
}

void MemTable::sortByCurrentIndex()
{
    const Index *index = currentIndex();
    if (!index)
        return;
    std::vector<int> order(m_records.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return lessByIndex(*index, m_records[a], m_records[b]); });
    emit aboutToReset();
    std::vector<Record> sorted;
    sorted.reserve(m_records.size());
    int current = -1;
    for (size_t i = 0; i < order.size(); ++i) {
        if (order[i] == m_current)
            current = static_cast<int>(i);
        sorted.push_back(std::move(m_records[order[i]]));
    }
    m_records = std::move(sorted);
    m_current = current;
    emit reset();
    emit currentChanged(m_current);
}

int MemTable::sortedPosition(const Record &r) const
{
    const Index *index = currentIndex();
    const auto it = std::upper_bound(m_records.begin(), m_records.end(), r,
                                     [&](const Record &a, const Record &b) { return lessByIndex(*index, a, b); });
    return static_cast<int>(it - m_records.begin());
}
