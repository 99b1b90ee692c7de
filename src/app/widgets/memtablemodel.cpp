#include "app/widgets/memtablemodel.h"

#include "app/widgets/datagridview.h"
#include "config/columnlayout.h"
#include "core/prompt.h"
#include "data/memtable.h"

#include <QLocale>

#include <cmath>
#include <stdexcept>

namespace {

constexpr char kSortIndex[] = "SORT";

bool isNumeric(FieldType t)
{
    return t != FieldType::Text;
}

// A number with a fixed number of places, rounded on its four-decimal form as every amount is, with
// the locale's decimal separator and no grouping.
QString numberText(double value, int decimals, const QLocale &locale)
{
    if (decimals < 0 || std::fabs(value) >= 9e14)
        return locale.toString(value, decimals < 0 ? 'g' : 'f', decimals < 0 ? 15 : decimals)
            .remove(locale.groupSeparator());
    QString text = Money::fromDouble(value).toString(std::min(decimals, 4));
    text.replace(u'.', locale.decimalPoint());
    return text;
}

} // namespace

MemTableModel::MemTableModel(MemTable &table, QObject *parent) : CursorModel(parent), m_table(table)
{
    connect(&table, &MemTable::rowAboutToBeInserted, this, [this](int row) {
        m_changing = true;
        beginInsertRows({}, row, row);
    });
    connect(&table, &MemTable::rowInserted, this, [this] {
        endInsertRows();
        m_changing = false;
    });
    connect(&table, &MemTable::rowAboutToBeRemoved, this, [this](int row) {
        m_changing = true;
        beginRemoveRows({}, row, row);
    });
    connect(&table, &MemTable::rowRemoved, this, [this] {
        endRemoveRows();
        m_changing = false;
    });
    connect(&table, &MemTable::aboutToReset, this, [this] {
        m_changing = true;
        beginResetModel();
    });
    connect(&table, &MemTable::reset, this, [this] {
        endResetModel();
        m_changing = false;
    });
    connect(&table, &MemTable::rowChanged, this, [this](int row) {
        if (row >= 0 && row < rowCount() && !m_columns.isEmpty())
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
    auto markerChanged = [this] {
        if (rowCount() > 0)
            emit headerDataChanged(Qt::Vertical, 0, rowCount() - 1);
    };
    connect(&table, &MemTable::stateChanged, this, markerChanged);
    connect(&table, &MemTable::currentChanged, this, [this, markerChanged](int row) {
        markerChanged();
        emit currentRowChanged(row);
    });
}

MemTableModel::~MemTableModel() = default;

void MemTableModel::setColumns(const QList<ColumnSpec> &columns)
{
    QList<Column> out;
    for (const ColumnSpec &wanted : columns) {
        const FieldType type = m_table.fieldDef(m_table.field(wanted.field)).type;
        const int decimals = type == FieldType::Float || type == FieldType::Currency ? 2 : -1;
        out.append(Column{wanted.field, wanted.title, decimals, decimals, false, {}});
    }
    beginResetModel();
    m_columns = out;
    endResetModel();
}

int MemTableModel::columnOf(QStringView field) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void MemTableModel::setDecimals(QStringView field, int display, int edit)
{
    const int c = columnOf(field);
    if (c < 0)
        return;
    m_columns[c].displayDecimals = display;
    m_columns[c].editDecimals = edit;
    if (rowCount() > 0)
        emit dataChanged(index(0, c), index(rowCount() - 1, c));
}

void MemTableModel::setReadOnly(QStringView field, bool readOnly)
{
    if (const int c = columnOf(field); c >= 0)
        m_columns[c].readOnly = readOnly;
}

void MemTableModel::setTextEntry(QStringView field, std::function<void(const QString &)> enter)
{
    if (const int c = columnOf(field); c >= 0)
        m_columns[c].enterText = std::move(enter);
}

int MemTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_table.rowCount();
}

int MemTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QString MemTableModel::formatted(int row, int column, int decimals) const
{
    const int field = m_table.fieldIndex(m_columns[column].field);
    const MemTable::Value &v = m_table.valueAt(row, field);
    if (std::holds_alternative<std::monostate>(v))
        return {};
    switch (m_table.fieldDef(field).type) {
    case FieldType::Text:
    case FieldType::Integer:
        return MemTable::toText(v);
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::DateTime:
        return numberText(MemTable::toNumber(v), decimals, QLocale());
    }
    return {};
}

QVariant MemTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const Column &c = m_columns[index.column()];
    switch (role) {
    case Qt::DisplayRole:
        return formatted(index.row(), index.column(), c.displayDecimals);
    case Qt::EditRole:
        return formatted(index.row(), index.column(), c.editDecimals);
    case Qt::TextAlignmentRole:
        if (isNumeric(m_table.fieldDef(m_table.fieldIndex(c.field)).type))
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    case DataGridView::FieldWidthRole:
        return m_table.fieldDef(m_table.fieldIndex(c.field)).width;
    default:
        return {};
    }
}

Qt::ItemFlags MemTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!m_columns[index.column()].readOnly)
        f |= Qt::ItemIsEditable;
    return f;
}

template <typename F> bool MemTableModel::guarded(F &&action)
{
    try {
        action();
        return true;
    } catch (const std::exception &e) {
        report(QString::fromUtf8(e.what()), false);
        return false;
    }
}

void MemTableModel::report(const QString &text, bool warning)
{
    if (!m_prompt)
        return;
    if (warning)
        m_prompt->warning(text);
    else
        m_prompt->error(text);
}

bool MemTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const QString text = value.toString();
    // Leaving a cell unchanged must not start an edit: it would re-derive a price and mark the document changed.
    if (text == data(index, Qt::EditRole).toString())
        return true;
    if (index.row() != m_table.recNo()) {
        const int rows = rowCount();
        if (!setCurrentRow(index.row()) || rowCount() != rows)
            return false;
    }
    const Column &c = m_columns[index.column()];
    const int field = m_table.fieldIndex(c.field);
    return guarded([&] {
        if (!m_table.isEditing())
            m_table.edit();
        if (c.enterText) {
            c.enterText(text);
            return;
        }
        if (m_table.fieldDef(field).type == FieldType::Text) {
            m_table.setText(field, text);
            return;
        }
        if (text.trimmed().isEmpty()) {
            m_table.clear(field);
            return;
        }
        QLocale locale;
        locale.setNumberOptions(QLocale::RejectGroupSeparator);
        bool ok = false;
        const double number = locale.toDouble(text.trimmed(), &ok);
        if (!ok || !std::isfinite(number)) {
            // The cell keeps its previous value.
            report(QStringLiteral("%1\r\nnie jest poprawną liczbą.").arg(text), true);
            return;
        }
        if (m_table.fieldDef(field).type == FieldType::Integer && number != std::floor(number)) {
            report(QStringLiteral("%1\r\nnie jest liczbą całkowitą.").arg(text), true);
            return;
        }
        m_table.setNumber(field, number);
    });
}

QVariant MemTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        if (role != Qt::DisplayRole || section != m_table.recNo())
            return {};
        switch (m_table.state()) {
        case MemTable::State::Insert:
            return QStringLiteral("*");
        case MemTable::State::Edit:
            return QStringLiteral("I");
        case MemTable::State::Browse:
            return QStringLiteral("▸");
        }
        return {};
    }
    if (section < 0 || section >= columnCount())
        return {};
    if (role == Qt::DisplayRole)
        return m_columns[section].title;
    if (role == DataGridView::FieldRole)
        return m_columns[section].field;
    return {};
}

bool MemTableModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role)
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount() ||
        (role != Qt::EditRole && role != Qt::DisplayRole))
        return false;
    m_columns[section].title = value.toString();
    emit headerDataChanged(orientation, section, section);
    return true;
}

int MemTableModel::currentRow() const
{
    return m_table.recNo();
}

bool MemTableModel::setCurrentRow(int row)
{
    if (m_changing)
        return true;
    return guarded([&] { m_table.setRecNo(row); });
}

bool MemTableModel::postRow()
{
    if (!m_table.isEditing())
        return true;
    return guarded([&] { m_table.post(); });
}

void MemTableModel::cancelRow()
{
    m_table.cancel();
}

void MemTableModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= columnCount())
        return;
    guarded([&] {
        const QString name = QString::fromLatin1(kSortIndex);
        m_table.addIndex(name, {m_columns[column].field}, Qt::CaseInsensitive, order);
        m_table.setIndexName(name);
    });
}

bool MemTableModel::isEditing() const { return m_table.isEditing(); }
