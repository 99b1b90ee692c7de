#pragma once
// A table handle: a data-set over one DBF file with its own position, order, filter and edit buffer.

#include "data/engineerror.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class Money;

namespace data {

class DbfFile;
class Engine;
class Expression;
class Order;
class OrderSource;
class Table;
struct FieldDesc;

// A field of a table handle: reads and writes the handle's current record buffer.
class Field {
public:
    Field() = default;
    bool isValid() const { return m_table != nullptr; }
    QString name() const;
    char type() const;
    int width() const;
    int decimals() const;
    int number() const; // position from 1

    bool isNull() const; // a Visual FoxPro null, or a blank value
    // Text without trailing blanks; asPadded keeps a character field's full width.
    QString asString() const;
    QString asPadded() const;
    Money asMoney() const;
    double asDouble() const;
    std::int64_t asInteger() const;
    QDate asDate() const; // invalid = no date
    bool asBool() const;
    QByteArray asBytes() const; // memo contents or the raw stored bytes

    void setString(const QString &value);
    void setMoney(const Money &value);
    void setDouble(double value);
    void setInteger(std::int64_t value);
    void setDate(const QDate &value); // invalid stores an empty date
    void setBool(bool value);
    void setBytes(const QByteArray &value);
    void clear();

private:
    friend class Table;
    Field(Table *table, int index) : m_table(table), m_index(index) {}
    const FieldDesc &desc() const;
    const char *raw() const;
    Table *m_table = nullptr;
    int m_index = -1; // in the file's descriptor list
};

struct FieldDef {
    QString name;
    char type = 'C';
    int width = 0;
    int decimals = 0;
};

// Creates a FoxPro 2.x table (with an FPT when a memo field exists); the file is left closed.
// Returns false with `error` filled when the layout is not valid or the file cannot be written.
bool createTable(const QString &path, const std::vector<FieldDef> &fields, QString *error = nullptr);

// What a grid model listens to; notified for writes through any handle of the same file.
class TableListener {
public:
    virtual ~TableListener() = default;
    virtual void recordChanged(std::uint32_t recno) = 0;
    virtual void recordAppended(std::uint32_t recno) = 0;
    // The visible records changed wholesale: open, close, filter, order, scope.
    virtual void reset() = 0;
};

class Table {
public:
    enum class State { Inactive, Browse, Edit, Insert };
    using Hook = std::function<void(Table &)>;
    using FieldHook = std::function<void(Field)>;

    explicit Table(Engine &engine, const QString &tableName = {});
    ~Table();
    Table(const Table &) = delete;
    Table &operator=(const Table &) = delete;

    Engine &engine() const { return m_engine; }
    const QString &tableName() const { return m_tableName; }
    void setTableName(const QString &name);
    bool exclusive() const { return m_exclusive; }
    void setExclusive(bool on);
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool on);

    void open();
    void close(); // a pending change is posted first
    bool isOpen() const { return m_file != nullptr; }
    State state() const { return m_state; }
    QString filePath() const;
    const std::shared_ptr<DbfFile> &file() const { return m_file; }
    QStringList damage() const; // what could not be read when the file opened

    // Navigation in the active order, over the records the Deleted switch, the filter and the scope let through.
    void first();
    void last();
    void next();
    void prior();
    void skip(int count);
    bool goTo(std::uint32_t recno); // any existing record, visible or not; false past the end
    bool eof() const;
    bool bof() const;
    std::uint32_t recNo() const;
    std::uint32_t recCount() const; // records in the file, deleted ones included
    std::uint32_t queryRecCount();  // records navigation would show
    bool isDeleted() const;
    // Record numbers of the visible records in the active order (rows of a grid); the position is kept.
    std::vector<std::uint32_t> visibleRecords();

    // Data-set editing. append() gives a blank record in insert state; moving or closing posts a
    // modified record and drops an untouched one.
    void append();
    void edit();
    void post();
    void cancel();
    void deleteRecord(); // marks only; the file never shrinks
    bool isModified() const { return m_modified; }
    // After a change was undone under the handle (see Change): a pending edit is dropped, the current
    // record read again, or the handle put past the end when its record is gone.
    void resync();

    // Fields, numbered from 1 over the visible columns; absent names give 0.
    int fieldCount() const;
    QString fieldName(int number) const;
    int fieldNum(const QString &name) const;
    char fieldType(const QString &name) const;
    int fieldWidth(const QString &name) const;
    int fieldDecimals(const QString &name) const;
    Field field(int number) const;
    Field field(const QString &name) const;     // throws "Field 'X' not found"
    Field findField(const QString &name) const; // invalid Field when absent

    // Whole memos of the current record.
    std::int64_t blobLength(const QString &fieldName);
    QByteArray blob(const QString &fieldName);
    void putBlob(const QString &fieldName, const QByteArray &bytes);

    // Filter and query are one: an xBase logical expression, empty clears. A bad expression throws
    // "Invalid Query Expression" and leaves the previous filter in place.
    void setFilter(const QString &expression);
    void setQuery(const QString &expression) { setFilter(expression); }
    const QString &filter() const { return m_filterText; }
    // Moves to the first visible record (active order) whose field equals `value`; stays put when none.
    bool locate(const QString &fieldName, const QString &value);
    // An expression's value on the current record as text.
    QString evalString(const QString &expression);
    // Compiles against this table's fields (and its alias names); throws ExprError.
    std::unique_ptr<Expression> compile(const QString &expression) const;

    // Orders: 0 = natural record order, n = tag n of the index that opened with the table.
    int order() const { return m_orderNumber; }
    void setOrder(int tag);
    void setOrder(const QString &tagName); // a name without a tag gives order 0
    int tagCount() const;
    QString tagName(int tag) const;
    void setOrderSource(std::shared_ptr<OrderSource> source);
    // Needs an active tag; lands on the key or, with soft seek, the next greater one.
    bool seek(const QString &key);
    void setScope(const QString &low, const QString &high);

    // Hooks: before open (may create or upgrade the file), after insert (defaults), before/after post,
    // after delete. Field hooks run whenever a new value is written into the field.
    void setBeforeOpen(Hook hook) { m_beforeOpen = std::move(hook); }
    void setAfterInsert(Hook hook) { m_afterInsert = std::move(hook); }
    void setBeforePost(Hook hook) { m_beforePost = std::move(hook); }
    void setAfterPost(Hook hook) { m_afterPost = std::move(hook); }
    void setAfterDelete(Hook hook) { m_afterDelete = std::move(hook); }
    void onFieldChange(const QString &fieldName, FieldHook hook);
    void addListener(TableListener *listener);
    void removeListener(TableListener *listener);

    // The current record buffer (flag byte first), for expression and key evaluation.
    const char *recordBuffer() const { return m_buffer.data(); }

private:
    friend class Field;
    class FileWatch;
    void checkOpen() const;
    void checkEditing() const;
    void checkWritable() const;
    void settle();
    void positionAtEnd();
    // first()/last() land on the record a scan found (already in the scan buffer), or past the end.
    void landAtOuterRecord(std::uint32_t recno);
    std::uint32_t scanForward(std::uint32_t recno);
    std::uint32_t scanBackward(std::uint32_t recno);
    bool visible(std::uint32_t recno, const char *record) const;
    Order &activeOrder();
    void fieldWritten(int index);
    void notifyReset();
    const FieldDesc &descAt(int index) const;
    int descIndex(const QString &name) const;
    QByteArray memoOf(int index) const;

    Engine &m_engine;
    QString m_tableName;
    bool m_exclusive = false;
    bool m_readOnly = false;
    std::shared_ptr<DbfFile> m_file;
    std::shared_ptr<OrderSource> m_orderSource;
    std::unique_ptr<Order> m_natural;
    std::unique_ptr<Order> m_order;
    int m_orderNumber = 0;

    State m_state = State::Inactive;
    std::vector<char> m_buffer;
    std::vector<char> m_scan;
    std::vector<char> m_original;
    std::vector<char> m_blank;
    std::map<int, QByteArray> m_pendingMemos;
    std::uint32_t m_recno = 0;
    std::uint32_t m_savedRecno = 0;
    bool m_eof = true;
    bool m_bof = true;
    bool m_modified = false;

    std::vector<int> m_visibleFields; // descriptor index of each public field
    QHash<QByteArray, int> m_fieldIndex;
    QString m_filterText;
    std::unique_ptr<Expression> m_filter;

    Hook m_beforeOpen, m_afterInsert, m_beforePost, m_afterPost, m_afterDelete;
    std::map<QString, std::vector<FieldHook>> m_fieldHookNames; // by upper-case name, kept across opens
    std::vector<const std::vector<FieldHook> *> m_fieldHooks;   // by descriptor index while open
    int m_hookDepth = 0;
    std::vector<TableListener *> m_listeners;
    std::unique_ptr<FileWatch> m_watch;
};

} // namespace data
