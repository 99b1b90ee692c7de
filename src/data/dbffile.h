#pragma once
// One open DBF file shared by every handle of the table in this process: layout, records, memo, locks.

#include "data/writelock.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace data {

class Change;
class FileIO;
class MemoFile;

struct FieldDesc {
    QByteArray name; // upper case, as stored
    char type = 'C';
    int offset = 0; // in the record, after the flag byte
    int width = 0;
    int decimals = 0;
    std::uint8_t flags = 0;
    bool hidden = false;   // system column such as _NullFlags
    int nullBit = -1;      // bit in _NullFlags telling the value is null
    int varLengthBit = -1; // bit telling a V/Q value is shorter than the width (length in the last byte)
};

// Called on every record append and write, whichever handle did it: index tags move their entries here.
class RecordObserver {
public:
    virtual ~RecordObserver() = default;
    // `oldRecord` is null for an appended record; both buffers hold the whole record with its flag byte.
    virtual void recordWritten(std::uint32_t recno, const char *oldRecord, const char *newRecord) = 0;
    // An appended record taken back by a change that was undone; the file no longer holds it.
    virtual void recordRemoved(std::uint32_t recno, const char *record) { (void)recno, (void)record; }
};

// What a running change (see Change) keeps about one table file.
struct FileChange {
    Change *change = nullptr;
    int id = 0;                    // the file's number in the journal
    std::uint32_t recordCount = 0; // when the change first wrote to the file
    std::int64_t size = 0;
    QByteArray header; // the first bytes: version, date, record count
    QByteArray tail;   // what follows the last record (the end-of-file mark), which an append covers
    QString memoName;  // the memo file's name, with memoSize -1 when there is none
    std::int64_t memoSize = -1;
    QByteArray memoHeader;
    // Records changed in place: their bytes before (also in the journal) and after. The new bytes are held
    // in memory until the change commits, so that the file keeps its old records until then.
    std::map<std::uint32_t, std::vector<char>> before;
    std::map<std::uint32_t, std::vector<char>> held;
    std::size_t heldBytes = 0;
};

class DbfFile : public std::enable_shared_from_this<DbfFile>, public DirectoryLock::Member {
public:
    // Holds the directory's writer lock for one write (a table open exclusively needs none) and puts the
    // file into the change running in the directory, if any.
    class WriteScope {
    public:
        explicit WriteScope(DbfFile &file);
        ~WriteScope();
        WriteScope(const WriteScope &) = delete;
        WriteScope &operator=(const WriteScope &) = delete;

    private:
        DbfFile &m_file;
        bool m_locked = false;
    };

    // Shares the file with other handles of this process (registry keyed by the canonical path).
    // Throws EngineError when the file cannot be opened as a table or the lock mode conflicts.
    static std::shared_ptr<DbfFile> open(const QString &path, bool exclusive);
    ~DbfFile() override;
    DbfFile(const DbfFile &) = delete;
    DbfFile &operator=(const DbfFile &) = delete;

    const QString &path() const { return m_path; }
    QString fileName() const;
    std::uint8_t version() const { return m_version; }
    std::uint8_t codePage() const { return m_codePage; }
    // The header's flag telling other engines that the table has its structural (same-named) index, so that
    // they open and maintain it too. What the index layer found is written with the next change of the table
    // (or at once with `now`, when an index file is made), never by merely looking at a table.
    bool structuralIndex() const;
    void setStructuralIndex(bool present, bool now = false);
    QDate lastUpdate() const { return m_lastUpdate; }
    int headerLength() const { return m_headerLength; }
    int recordLength() const { return m_recordLength; }
    bool exclusive() const { return m_exclusive; }
    // False for damaged files and files opened read-only: nothing may write over data we could not read.
    bool writable() const { return !m_readOnly && m_damage.isEmpty(); }
    const QStringList &damage() const { return m_damage; }
    // Why a write is refused: the file is read-only, or the damage found at open.
    QString refusal() const;
    const std::shared_ptr<DirectoryLock> &directoryLock() const { return m_lock; }

    const std::vector<FieldDesc> &fields() const { return m_fields; }
    const FieldDesc *nullFlags() const { return m_nullFlags; }
    MemoFile *memo() const { return m_memo.get(); }
    bool hasMemoFields() const { return m_hasMemoFields; }

    std::uint32_t recordCount() const { return m_recordCount; }
    // Picks up records appended by another program since the last look. `dropCache` also forgets the
    // cached pages, so a walk from the top sees what another program changed in place.
    void refresh(bool dropCache = false);

    // Copies record `recno` (1-based, whole record with flag byte) into `out`; throws when out of range.
    void readRecord(std::uint32_t recno, char *out);
    // The same straight from the disk, for records about to be changed.
    void readRecordFresh(std::uint32_t recno, char *out);
    // Memo block number stored in a memo field of a record buffer (0 when none).
    std::uint32_t memoBlock(const char *record, const FieldDesc &field) const;
    void setMemoBlock(char *record, const FieldDesc &field, std::uint32_t block) const;

    // Appends under the header lock, re-reading the count another program may have moved; returns the recno.
    std::uint32_t appendRecord(const char *record);
    // Rewrites a record under its record lock; `oldRecord` is what the caller saw before the change.
    void writeRecord(std::uint32_t recno, const char *record, const char *oldRecord);

    void addObserver(RecordObserver *observer);
    void removeObserver(RecordObserver *observer);

    // The directory's lock members: another process wrote (header and records read afresh), the change's
    // commit point (onto the disk).
    void reread() override;
    void writeOut() override {}
    void sync() override;

    // For Change: the file's state as the change begins with it; the change it takes part in (null outside
    // one); its held records written to the file; everything the change did to it undone, in memory (index
    // observers told) and on disk; the end of the change.
    const FileChange &beginChange(Change *change, int id);
    const FileChange *change() const { return m_change.get(); }
    void writeHeld();
    void undoChange();
    void endChange();

private:
    DbfFile() = default;
    void readHeader();
    void openMemo();
    void lockOrThrow(std::int64_t offset, const QString &what);
    void touchHeader(bool countChanged);
    void writeStructuralIndexFlag();
    void notify(std::uint32_t recno, const char *oldRecord, const char *newRecord);
    void checkWritable() const;
    void readFromDisk(std::uint32_t recno, char *out);
    // A record written in place while a change runs: imaged the first time, then held in memory.
    void holdRecord(std::uint32_t recno, const char *record);
    // Held records laid over bytes read from the file (records first .. first + count - 1).
    void patchHeld(std::uint32_t first, std::uint32_t count, char *bytes) const;
    void readCount();

    struct Page {
        std::uint32_t first = 0; // first recno held
        std::uint32_t count = 0;
        std::uint64_t used = 0;
        std::vector<char> bytes;
    };
    const char *cachedRecord(std::uint32_t recno);
    void storeInCache(std::uint32_t recno, const char *record);

    QString m_path;
    QString m_key;
    std::shared_ptr<DirectoryLock> m_lock;
    std::unique_ptr<FileChange> m_change;
    std::unique_ptr<FileIO> m_io;
    std::unique_ptr<MemoFile> m_memo;
    bool m_exclusive = false;
    bool m_readOnly = false;
    std::uint8_t m_version = 0;
    std::uint8_t m_codePage = 0;
    std::uint8_t m_tableFlags = 0;
    int m_structuralIndex = -1; // what the header's flag should say: -1 unknown, else 0 or 1
    QDate m_lastUpdate;
    QDate m_dateWritten;
    int m_headerLength = 0;
    int m_recordLength = 0;
    std::uint32_t m_recordCount = 0;
    std::uint32_t m_headerCount = 0; // as the header last said
    bool m_hasMemoFields = false;
    std::vector<FieldDesc> m_fields;
    const FieldDesc *m_nullFlags = nullptr;
    QStringList m_damage;
    std::vector<RecordObserver *> m_observers;

    std::vector<Page> m_pages;
    std::uint32_t m_recordsPerPage = 1;
    std::uint64_t m_clock = 0;
    std::uint32_t m_lastRecno = 0; // the record read last, to tell a scan from a jump
    bool m_unsynced = false;       // written since the last sync()
};

} // namespace data
