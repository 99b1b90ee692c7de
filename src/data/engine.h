#pragma once
// The engine object: the alias naming the data directory, and the switches shared by every table.

#include "data/switches.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace data {

class DbfFile;
class EngineError;
class OrderSource;
class Table;

class Engine {
public:
    explicit Engine(QString alias = QStringLiteral("norvata"), const QString &dataPath = {});
    ~Engine();
    Engine(const Engine &) = delete;
    Engine &operator=(const Engine &) = delete;

    const QString &alias() const { return m_alias; }
    void setAlias(const QString &alias) { m_alias = alias; }
    const QString &dataPath() const { return m_dataPath; } // with a trailing separator
    void setDataPath(const QString &path);

    // One set of switches for all tables: switching one affects every table at once.
    const Switches &switches() const { return m_switches; }
    bool deleted() const { return m_switches.deleted; }
    bool exact() const { return m_switches.exact; }
    bool softSeek() const { return m_switches.softSeek; }
    bool germanDates() const { return m_switches.germanDates; }
    void setDeleted(bool on) { m_switches.deleted = on; }
    void setExact(bool on) { m_switches.exact = on; }
    void setSoftSeek(bool on) { m_switches.softSeek = on; }
    void setGermanDates(bool on) { m_switches.germanDates = on; }

    // A table name or file name made into the path of its data file: ".dbf" added when the name has no
    // extension, relative names taken in the data directory, the existing file found whatever its case.
    QString tablePath(const QString &tableName) const;

    // Opens every table of this engine; a failing table is reported to `onError` and the rest still open.
    void openAll(const std::function<void(Table &, const EngineError &)> &onError);
    void closeAll();
    const std::vector<Table *> &tables() const { return m_tables; }

    // The index layer installs this: called when a table file opens, gives the tags of its index file.
    using IndexOpener = std::function<std::shared_ptr<OrderSource>(const std::shared_ptr<DbfFile> &)>;
    void setIndexOpener(IndexOpener opener) { m_indexOpener = std::move(opener); }
    const IndexOpener &indexOpener() const { return m_indexOpener; }

private:
    friend class Table;
    QString m_alias;
    QString m_dataPath;
    Switches m_switches;
    std::vector<Table *> m_tables;
    IndexOpener m_indexOpener;
};

} // namespace data
