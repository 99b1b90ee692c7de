#pragma once
// A table's compound index: opens with the table file, moves every tag's entries on each record write,
// and gives the table its tag orders.

#include "data/cdxkey.h"
#include "data/cdxtag.h"
#include "data/dbffile.h"
#include "data/order.h"
#include "data/switches.h"
#include "data/writelock.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

namespace data {

class CdxFile;
class CdxTag;
class Expression;
class Table;

// A tag to create: name, key expression, direction; a FOR condition and uniqueness when rebuilding a tag
// that has them.
struct CdxNewTag {
    QString name;
    QString expression;
    bool descending = false;
    QString forExpression = {};
    bool unique = false;
};

struct CdxTagSummary {
    QString name;
    QString expression;
    QString forExpression;
    bool descending = false;
    std::uint64_t keys = 0;
};

// What the deep check found in one tag: problems as short Polish sentences, none when it is sound.
struct CdxTagCheck {
    QString name;
    std::uint64_t keys = 0;
    QStringList problems;
    bool broken = false; // the tree itself is unsound, not only its entries
};

struct CdxCheck {
    QString file;             // the index file's name
    QStringList fileProblems; // the directory and the free-page list
    std::vector<CdxTagCheck> tags;
    bool sound() const;
    // A tag can be rebuilt in place while its tree and the file around it are sound; otherwise the whole
    // file is built anew.
    bool wholeFile() const;
};

class CdxIndex : public OrderSource,
                 public RecordObserver,
                 public DirectoryLock::Member,
                 public std::enable_shared_from_this<CdxIndex> {
public:
    // The index file of a table file: the existing one whatever its case, else the lower-case name
    // beside the table ("kontrah.cdx" for KONTRAH.dbf).
    static QString pathFor(const QString &tablePath);
    static bool exists(const QString &tablePath);

    // The same-named index of a table file, shared by every handle of the file; null when there is none.
    // A file that is damaged, whose expressions do not compile against the table, or whose tags do not
    // hold one key per record, throws a CdxError (damaged): the caller tells the user and rebuilds it.
    static std::shared_ptr<CdxIndex> forFile(const std::shared_ptr<DbfFile> &table);
    // The same, creating an empty index file when there is none.
    static std::shared_ptr<CdxIndex> createFor(const std::shared_ptr<DbfFile> &table);

    ~CdxIndex() override;

    int tagCount() const override;
    QString tagName(int tag) const override;
    QString tagExpression(int tag) const override;
    std::unique_ptr<Order> makeOrder(int tag) override;
    int tagNumber(const QString &name) const override;
    void recordWritten(std::uint32_t recno, const char *oldRecord, const char *newRecord) override;
    void recordRemoved(std::uint32_t recno, const char *record) override;

    // The directory's lock members: another process changed the file (it is opened again, and orders
    // walking it start over on the new tree); the lock goes to another process (every change written);
    // the commit point of a change (onto the disk).
    void reread() override;
    void writeOut() override;
    void sync() override;

    CdxTagSummary summary(int tag) const;
    // Writes every change through to the file now.
    void flush();
    // Walks every tag and checks each entry against its record: the key its expression gives, each record
    // exactly once (or as its FOR condition says), keys in order, parent keys equal to their children's last
    // keys, and a free-page list that holds no page in use.
    CdxCheck check();
    // Builds tags from every record of the table (read once for all of them), deleted records included
    // since they keep their keys; a tag of the same name is rebuilt in place. A key is as long as the
    // longest value its expression can give (the static width); longer than 240 bytes is refused, as is an
    // expression that does not compile, before anything is written.
    void createTags(const std::vector<CdxNewTag> &tags);
    const QString &path() const { return m_path; }

private:
    struct TagKeys {
        std::unique_ptr<Expression> key;
        std::unique_ptr<Expression> condition; // the FOR expression, when the tag has one
        bool nullable = false;                 // keys carry a leading 0x80 (a null value would be 0x00)
    };
    class TagOrder;

    CdxIndex(std::shared_ptr<DbfFile> table, std::unique_ptr<CdxFile> cdx, QString path);
    static std::shared_ptr<CdxIndex> open(const std::shared_ptr<DbfFile> &table, bool create);
    static std::unique_ptr<CdxFile> openFile(const std::shared_ptr<DbfFile> &table, const QString &path);
    friend void rebuildIndexFile(const QString &tablePath, const std::vector<CdxNewTag> &tags);
    friend std::vector<CdxTagInfo> indexTagsOf(const DbfFile &table);
    friend void indexTags(Table &, const QString &, const std::vector<CdxNewTag> &);
    friend void repairIndex(Table &, const CdxCheck &);
    // The key length of a new tag over `key`; throws CdxError (refused) for a bad name or a key over the limit.
    static int newTagKeyLength(const QString &indexFile, const QString &name, const QString &expression,
                               const Expression &key);
    std::unique_ptr<Expression> compile(const QString &text) const;
    void compileTags();
    void checkAgainstTable();
    // The key of `record` for tag `t` (0-based), exactly the tag's key length; false when the tag's
    // condition leaves the record out.
    bool keyOf(std::size_t t, const char *record, std::uint32_t recno, QByteArray &out) const;
    // A sought value or scope bound (Windows-1250 text) as the tag's key bytes.
    QByteArray soughtKey(std::size_t t, const QByteArray &text) const;
    // Writes changes through at most every few hundred milliseconds while records keep coming, and once
    // the program is idle; the file's update marker reports a stop in between.
    void flushSoon();

    std::shared_ptr<DbfFile> m_table;
    std::unique_ptr<CdxFile> m_cdx;
    QString m_path;
    std::vector<TagKeys> m_keys; // by tag number - 1
    Switches m_switches;         // key expressions use none of the engine's switches
    mutable std::vector<char> m_scratch;
    QElapsedTimer m_sinceFlush;
    bool m_idleFlushPending = false;
    std::uint64_t m_epoch = 0; // counts the times the file was opened again
    bool m_member = false;
    bool m_unsynced = false; // changed since the last sync()
};

// The tags of the index open with `table` in this process, as a change records them; empty when none.
std::vector<CdxTagInfo> indexTagsOf(const DbfFile &table);
// The index open with `table` in this process, if any.
std::shared_ptr<CdxIndex> indexOf(const DbfFile &table);
// Lays the index file of the table at `tablePath` out afresh with `tags` (in place, so that other processes
// holding it open read the new file), from the table's records as they are now.
void rebuildIndexFile(const QString &tablePath, const std::vector<CdxNewTag> &tags);
// Rebuilds what `check` found wrong in the index of `table`, which must be open exclusively: the wrong tags
// in place (keeping their numbers), or the whole file when the file itself or a tree is unsound. The table
// stays open with its index.
void repairIndex(Table &table, const CdxCheck &check);

// The index step's entry point: creates (or rebuilds) `tag` with `expression` in the index file `file`
// (the table's own index when empty or when it names that file, found without regard to case) on a table
// opened exclusively, and shows the table the new tag. Throws EngineError when the table is not open
// exclusively or the expression is refused.
void indexTag(Table &table, const QString &file, const QString &tag, const QString &expression, bool descending);
// Several tags at once, in the given order, reading the table once.
void indexTags(Table &table, const QString &file, const std::vector<CdxNewTag> &tags);

} // namespace data
