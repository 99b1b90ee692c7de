#include "app/widgets/tablemodel.h"

#include "app/widgets/datagridview.h"
#include "config/columnlayout.h"
#include "core/money.h"
#include "data/engineerror.h"

#include <QLocale>

TableModel::TableModel(data::Table &table, QObject *parent) : CursorModel(parent), m_table(table)
{
    m_table.addListener(this);
    reload();
}

TableModel::~TableModel() { m_table.removeListener(this); }

void TableModel::setColumns(const QList<ColumnSpec> &columns)
{
    beginResetModel();
    m_columns.clear();
    for (const ColumnSpec &c : columns)
        if (!m_table.isOpen() || m_table.fieldNum(c.field) > 0)
            m_columns.append({c.field.toUpper(), c.title.isEmpty() ? c.field.toUpper() : c.title});
    endResetModel();
}

int TableModel::columnOf(QStringView field) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString TableModel::fieldOf(int column) const { return column >= 0 && column < m_columns.size() ? m_columns[column].field : QString(); }

bool TableModel::ensureReader() const
{
    if (!m_table.isOpen())
        return false;
    if (m_reader && m_reader->isOpen() && m_reader->filePath() == m_table.filePath())
        return true;
    // A plain handle of the same file: no hooks, no order, only positioned by record number.
    m_reader = std::make_unique<data::Table>(m_table.engine(), m_table.filePath());
    m_reader->setReadOnly(true);
    try {
        m_reader->open();
    } catch (const data::EngineError &) {
        m_reader.reset();
        return false;
    }
    return true;
}

void TableModel::reload()
{
    beginResetModel();
    m_rows.clear();
    m_rowOf.clear();
    if (m_table.isOpen()) {
        try {
            m_rows = m_table.visibleRecords();
        } catch (const data::EngineError &) {
            m_rows.clear();
        }
    }
    for (int i = 0; i < int(m_rows.size()); ++i)
        m_rowOf.insert(m_rows[std::size_t(i)], i);
    endResetModel();
    syncCurrent();
}

void TableModel::syncCurrent() { emit currentRowChanged(currentRow()); }

std::uint32_t TableModel::recordAt(int row) const
{
    return row >= 0 && row < int(m_rows.size()) ? m_rows[std::size_t(row)] : 0;
}

int TableModel::currentRow() const
{
    if (!m_table.isOpen() || m_table.eof())
        return -1;
    return m_rowOf.value(m_table.recNo(), -1);
}

bool TableModel::setCurrentRow(int row)
{
    const std::uint32_t recno = recordAt(row);
    if (recno == 0 || !m_table.isOpen())
        return false;
    if (m_table.recNo() == recno && !m_table.eof())
        return true;
    m_moving = true;
    bool moved = false;
    try {
        moved = m_table.goTo(recno);
    } catch (const data::EngineError &) {
        moved = false;
    }
    m_moving = false;
    return moved;
}

int TableModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

int TableModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_columns.size()); }

QString TableModel::displayText(const data::Field &field)
{
    switch (field.type()) {
    case 'N':
    case 'F':
    case 'Y':
    case 'B':
    case 'I': {
        if (field.isNull())
            return {};
        const int decimals = std::clamp(field.decimals(), 0, 4);
        return field.asMoney().toString(decimals, QLocale().decimalPoint().at(0));
    }
    case 'D':
    case 'T': {
        const QDate d = field.asDate();
        return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
    }
    case 'L':
        return field.asBool() ? QStringLiteral("Tak") : QString();
    case 'M':
    case 'G':
        return field.asString().section(u'\n', 0, 0);
    default:
        return field.asString();
    }
}

QVariant TableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.column() >= m_columns.size())
        return {};
    const QString &name = m_columns[index.column()].field;
    if (role == Qt::TextAlignmentRole) {
        const char t = m_table.isOpen() ? m_table.fieldType(name) : 'C';
        return QVariant::fromValue(Qt::AlignVCenter | (t == 'N' || t == 'F' || t == 'Y' || t == 'I' || t == 'B'
                                                           ? Qt::AlignRight
                                                           : Qt::AlignLeft));
    }
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    try {
        const data::Field f = fieldAt(index.row(), name);
        return f.isValid() ? displayText(f) : QString();
    } catch (const data::EngineError &) {
        return {};
    }
}

data::Field TableModel::fieldAt(int row, const QString &name) const
{
    const std::uint32_t recno = recordAt(row);
    if (recno == 0 || !ensureReader())
        return {};
    try {
        if (m_reader->recNo() != recno || m_reader->eof())
            m_reader->goTo(recno);
        return m_reader->findField(name);
    } catch (const data::EngineError &) {
        return {};
    }
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return CursorModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return m_columns[section].title;
    if (role == DataGridView::FieldRole)
        return m_columns[section].field;
    return {};
}

bool TableModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role)
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size() || role != Qt::EditRole)
        return false;
    m_columns[section].title = value.toString();
    emit headerDataChanged(orientation, section, section);
    return true;
}

void TableModel::refreshRows(std::uint32_t changed)
{
    std::vector<std::uint32_t> rows;
    try {
        rows = m_table.isOpen() ? m_table.visibleRecords() : std::vector<std::uint32_t>{};
    } catch (const data::EngineError &) {
    }
    if (rows == m_rows) {
        const int row = m_rowOf.value(changed, -1);
        if (row >= 0)
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
        return;
    }
    reload();
}

void TableModel::recordChanged(std::uint32_t recno)
{
    if (m_reader && m_reader->isOpen() && m_reader->recNo() == recno)
        m_reader->goTo(recno); // read the new values
    refreshRows(recno);
}

void TableModel::recordAppended(std::uint32_t recno) { refreshRows(recno); }

void TableModel::reset()
{
    if (!m_moving)
        reload();
}
