#pragma once
// Changes that span several records or files land whole or not at all: the journal "norvata.jrn" beside
// the tables holds what undoes a change until its commit point, and what finishes a replacement of files
// after it.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace data {

class CdxIndex;
class DbfFile;
class DirectoryLock;
class JournalWriter;
class Table;

class Change {
public:
    static constexpr const char *kJournalName = "norvata.jrn";

    // Begins a change of `tables` (open handles in one data directory); any other table of that directory
    // written while the change runs joins it at its first write, so the caller lists nothing by hand.
    // Takes the directory's writer lock, waiting for another process's write at most
    // DirectoryLock::waitLimitMs(). `description` says in Polish what the change is ("import towarów z
    // pliku cennik.csv"): the message shown when a stopped change is undone quotes it.
    // Appends go to the files at once; records changed in place (replaced, deleted) are held in memory and
    // reach their files at the commit point, their previous contents kept in the journal first.
    // Begun while another change runs in the directory (in this process), it is part of that one: its
    // commit() leaves the commit to the outer change, and ending it without commit() makes the outer change
    // undo everything when it ends (its commit() then throws), since part of it cannot be undone alone.
    // Many small changes run inside one outer change share its one flush to disk.
    Change(const QString &description, const std::vector<Table *> &tables);
    // Without commit(): everything the change wrote is undone, indexes included.
    ~Change();
    Change(const Change &) = delete;
    Change &operator=(const Change &) = delete;

    // The commit point: once it returns, the change survives a kill or a power cut; the journal is flushed
    // to disk once here, after the tables.
    void commit();
    // Undoes the change at once (the destructor does the same when commit() was not reached). Table handles
    // of the engine standing on the changed files drop a pending edit and leave records that are gone.
    void rollback();
    bool finished() const { return m_finished; }

    // Used by the table files: puts `file` into this change before its first write.
    void join(DbfFile &file);
    // Used by the table files: `before` is what record `recno` held before this change first changed it.
    void image(DbfFile &file, std::uint32_t recno, const char *before);
    // Used by the table files when the records held in memory grow large: they go to their files, their
    // previous contents being safe in the journal on disk first.
    void spill();

private:
    void end();

    QString m_description;
    Change *m_outer = nullptr; // the change this one is part of
    bool m_failedPart = false; // a change within this one ended without its commit
    std::shared_ptr<DirectoryLock> m_lock;
    std::unique_ptr<JournalWriter> m_journal;
    bool m_beginning = true; // the tables named at the start join before one flush of the journal
    std::vector<std::shared_ptr<DbfFile>> m_files;
    std::vector<std::shared_ptr<CdxIndex>> m_indexes;
    std::vector<Table *> m_tables;
    bool m_finished = false;
};

// Puts new files in place of others by renaming, and removes some, all or none: once the journal holds the
// whole list (the commit point) an interruption is finished at the next start. The caller holds the
// directory's writer lock; `renames` are (from, to) paths in `directory`.
void replaceFiles(const QString &directory, const QString &description,
                  const std::vector<std::pair<QString, QString>> &renames, const QStringList &removals);

// Deals with the journal of `directory` when no other process is writing there: a change a stopped process
// left unfinished is undone (or, past its commit point, finished). Returns the Polish notes of what was
// done, empty when there was nothing to do or another process holds the directory.
QStringList recoverDirectory(const QString &directory);

// What DirectoryLock::acquire() runs with the lock held; true when it changed files. The notes are kept for
// takeRecoveryNotes().
bool recoverJournal(const QString &directory);
QStringList takeRecoveryNotes();

} // namespace data
