#pragma once
// One writer at a time on a data directory, across every process of the program: an exclusive lock on
// "norvata.lck" while a process writes, and a counter in that file telling the others to re-read.

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace data {

class Change;
class FileIO;

class DirectoryLock {
public:
    // What keeps copies of a directory's files in memory: open tables and their index files.
    class Member {
    public:
        virtual ~Member() = default;
        // Another process has written: cached copies are forgotten. May throw (an index left damaged).
        virtual void reread() = 0;
        // Before the lock goes to another process, everything changed in memory goes to the file.
        virtual void writeOut() = 0;
        // Onto the disk itself, at the commit point of a change.
        virtual void sync() = 0;
    };

    static constexpr const char *kFileName = "norvata.lck";

    // The one lock object of a directory in this process.
    static std::shared_ptr<DirectoryLock> of(const QString &directory);
    ~DirectoryLock();
    DirectoryLock(const DirectoryLock &) = delete;
    DirectoryLock &operator=(const DirectoryLock &) = delete;

    const QString &directory() const { return m_dir; } // with a trailing separator

    // Counted. The first call takes the lock, waiting for another process at most waitLimitMs() and then
    // throwing EngineError with busyMessage() (with `wait` false it returns false at once instead). Holding
    // it, it deals with a change a stopped process left in the journal and re-reads the members when
    // another process has written since this one last looked. The last release() writes out every member
    // and lets the lock go.
    bool acquire(bool wait = true);
    void release();
    bool held() const { return m_depth > 0; }
    // For readers, without the lock: re-reads the members when another process has written since.
    void lookForChanges();

    void add(Member *member);
    void remove(Member *member);
    const std::vector<Member *> &members() const { return m_members; }

    // The change running in this process on this directory, if any (see Change).
    Change *change() const { return m_change; }
    void setChange(Change *change) { m_change = change; }

    // "Dane są używane przez inny proces programu Norvata…" with what to do about it.
    static QString busyMessage();
    // How long a writer waits for another process: NORVATA_LOCK_WAIT_MS, else ten seconds.
    static int waitLimitMs();

private:
    explicit DirectoryLock(QString directory);
    bool openLockFile(bool create);
    std::uint64_t readCounter();
    void writeCounter(std::uint64_t value);
    void rereadMembers();

    QString m_dir;
    std::unique_ptr<FileIO> m_file;
    bool m_noFile = false; // the directory cannot hold the lock file (read-only): nothing to share it with
    int m_depth = 0;
    std::uint64_t m_seen = 0; // the counter as this process last saw or left it
    std::vector<Member *> m_members;
    Change *m_change = nullptr;
};

// Holds a directory's writer lock for the length of a scope.
class WriteLock {
public:
    explicit WriteLock(std::shared_ptr<DirectoryLock> lock) : m_lock(std::move(lock)) { m_lock->acquire(); }
    explicit WriteLock(const QString &directory) : WriteLock(DirectoryLock::of(directory)) {}
    ~WriteLock();
    WriteLock(const WriteLock &) = delete;
    WriteLock &operator=(const WriteLock &) = delete;

private:
    std::shared_ptr<DirectoryLock> m_lock;
};

} // namespace data
