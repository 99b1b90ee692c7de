#pragma once
// In-memory tables (document lines, VAT summary, sales report): typed fields, a cursor, edit state and hooks.

// Qt's headers come before money.h: moc cannot parse <compare> when it is the first header it meets.
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include "core/money.h"

#include <functional>
#include <variant>
#include <vector>

enum class FieldType {
    Text,     // width characters at most; a longer text is cut, as a fixed-width field does
    Float,    // double
    Currency, // Money, four decimals
    Integer,  // qint64
    DateTime, // day number from 1899-12-30, the fraction being the time of day
};

struct FieldDef {
    QString name;
    FieldType type = FieldType::Text;
    int width = 0; // text fields only; 0 means unlimited
};

// Rows are kept in the order they were added (append at the end, insert before the cursor) unless a named
// index is made the current order. While a row is edited or inserted its values live in a buffer: the
// stored records change only when the row is posted, and readers of records never see a half-typed row.
// Rows (what a grid shows) are the records plus the row being inserted, at its position.
class MemTable : public QObject {
    Q_OBJECT
public:
    using Value = std::variant<std::monostate, QString, double, Money, qint64>;
    enum class State { Browse, Edit, Insert };

    MemTable(QString name, QList<FieldDef> fields, QObject *parent = nullptr);
    ~MemTable() override;

    const QString &name() const { return m_name; }
    int fieldCount() const { return static_cast<int>(m_fields.size()); }
    const FieldDef &fieldDef(int field) const { return m_fields[field]; }
    // Case-insensitive; -1 when the table has no such field.
    int fieldIndex(QStringView name) const;
    // As fieldIndex, but a missing field throws std::invalid_argument naming the table and the field.
    int field(QStringView name) const;

    State state() const { return m_state; }
    bool isEditing() const { return m_state != State::Browse; }
    // A field was written since edit or append (the new-record defaults do not count).
    bool isModified() const { return m_modified; }

    int recordCount() const { return static_cast<int>(m_records.size()); }
    int rowCount() const { return recordCount() + (m_state == State::Insert ? 1 : 0); }
    bool isEmpty() const { return rowCount() == 0; }
    // Position of the current row, 0-based; -1 when there is none.
    int recNo() const { return m_current; }

    // Moving the cursor first completes an open edit: a modified row is posted, an untouched one cancelled.
    void setRecNo(int row);
    void first() { setRecNo(0); }
    void last() { setRecNo(rowCount() - 1); }
    void next();
    void prior();
    void checkBrowseMode();

    void append();
    // A new row before the current one (at the end of an empty table).
    void insert();
    // On an empty table edit starts an append.
    void edit();
    // Runs beforePost, stores the buffer, then runs afterPost. An exception from beforePost leaves the row
    // open for editing.
    void post();
    void cancel();
    // Deletes the current record (an open edit of it is dropped); while inserting, cancels the new row.
    void deleteRecord();
    // Removes every record without running the delete hooks.
    void emptyTable();

    // The current row: the buffer while editing, else the current record. Reading with no current row
    // gives null values.
    const Value &value(int field) const;
    bool isNull(int field) const { return std::holds_alternative<std::monostate>(value(field)); }
    QString text(int field) const { return toText(value(field)); }
    double number(int field) const { return toNumber(value(field)); }
    // A floating value taken with four decimals (nearest, ties to even).
    Money money(int field) const { return toMoney(value(field)); }
    qint64 integer(int field) const { return toInteger(value(field)); }

    QString text(QStringView f) const { return text(field(f)); }
    double number(QStringView f) const { return number(field(f)); }
    Money money(QStringView f) const { return money(field(f)); }
    qint64 integer(QStringView f) const { return integer(field(f)); }

    // Writes into the buffer, converted to the field's type, then runs the field's change handler.
    // Outside edit or insert state this throws std::logic_error.
    void setValue(int field, Value v);
    void setText(int field, const QString &v) { setValue(field, v); }
    void setNumber(int field, double v) { setValue(field, v); }
    void setMoney(int field, Money v) { setValue(field, v); }
    void setInteger(int field, qint64 v) { setValue(field, v); }
    void clear(int field) { setValue(field, std::monostate{}); }
    void setText(QStringView f, const QString &v) { setText(field(f), v); }
    void setNumber(QStringView f, double v) { setNumber(field(f), v); }
    void setMoney(QStringView f, Money v) { setMoney(field(f), v); }
    void setInteger(QStringView f, qint64 v) { setInteger(field(f), v); }

    // Rows as a grid shows them, the open buffer included; the cursor does not move.
    const Value &valueAt(int row, int field) const;
    // Posted records only, for calculations that must not see a row still being typed.
    const Value &recordValue(int record, int field) const { return m_records[record][field]; }
    QString recordText(int record, int field) const { return toText(recordValue(record, field)); }
    double recordNumber(int record, int field) const { return toNumber(recordValue(record, field)); }
    Money recordMoney(int record, int field) const { return toMoney(recordValue(record, field)); }
    qint64 recordInteger(int record, int field) const { return toInteger(recordValue(record, field)); }

    // The first posted record whose fields equal the values; -1 when none. Text compares with the given
    // case sensitivity, numbers by value; a null matches only a null or an empty value.
    int find(const QStringList &fields, const QVariantList &values, Qt::CaseSensitivity cs = Qt::CaseSensitive) const;
    // As find, and moves the cursor there (after completing an open edit); false leaves the cursor alone.
    bool locate(const QStringList &fields, const QVariantList &values, Qt::CaseSensitivity cs = Qt::CaseSensitive);

    // Named indexes: definitions that can be made the current order. Making one current sorts the records
    // by it (stable) and posted records then take their sorted place; leaving it keeps the records in
    // the order they then have.
    void addIndex(const QString &name, const QStringList &fields, Qt::CaseSensitivity cs = Qt::CaseSensitive,
                  Qt::SortOrder order = Qt::AscendingOrder);
    void deleteIndexes();
    QStringList indexNames() const;
    // An empty name leaves any index; an unknown name throws std::invalid_argument.
    void setIndexName(const QString &name);
    const QString &indexName() const { return m_indexName; }

    // Hooks, run on the thread that changes the table. onNewRecord fills defaults of a new row; afterEdit
    // runs when an existing record enters edit state.
    std::function<void()> onNewRecord;
    std::function<void()> afterEdit;
    std::function<void()> beforePost;
    std::function<void()> afterPost;
    std::function<void()> afterDelete;
    void setChangeHandler(int field, std::function<void()> handler);

    static QString toText(const Value &v);
    static double toNumber(const Value &v);
    static Money toMoney(const Value &v);
    static qint64 toInteger(const Value &v);

signals:
    // Pairs around each structural change, so that an item model can follow.
    void rowAboutToBeInserted(int row);
    void rowInserted(int row);
    void rowAboutToBeRemoved(int row);
    void rowRemoved(int row);
    void aboutToReset();
    void reset();
    void rowChanged(int row);
    void currentChanged(int row);
    void stateChanged(MemTable::State state);

private:
    using Record = std::vector<Value>;
    struct Index {
        QString name;
        std::vector<int> fields;
        Qt::CaseSensitivity cs;
        Qt::SortOrder order;
    };

    void requireEditing(const char *operation) const;
    Value converted(int field, Value v) const;
    void startInsert(int position);
    void setCurrent(int row);
    void setState(State s);
    const Index *currentIndex() const;
    bool lessByIndex(const Index &index, const Record &a, const Record &b) const;
    void sortByCurrentIndex();
    int sortedPosition(const Record &r) const;
    std::vector<int> fieldList(const QStringList &names) const;

    QString m_name;
    std::vector<FieldDef> m_fields;
    std::vector<Record> m_records;
    std::vector<std::function<void()>> m_changeHandlers;
    std::vector<Index> m_indexes;
    QString m_indexName;

    State m_state = State::Browse;
    Record m_buffer;
    bool m_modified = false;
    int m_current = -1;
    int m_currentBeforeInsert = -1; // where a cancelled insert returns to
};
