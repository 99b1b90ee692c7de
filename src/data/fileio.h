#pragma once
// The single door through which the engine touches files; tests replace it to inject failures.

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace data {

class FileIO {
public:
    enum class Lock { Shared, Exclusive };

    virtual ~FileIO() = default;
    // Bytes actually read (short at the end of the file); throws EngineError on an I/O error.
    virtual std::int64_t readAt(std::int64_t offset, void *buffer, std::int64_t length) = 0;
    // Writes all bytes or throws EngineError; never truncates.
    virtual void writeAt(std::int64_t offset, const void *buffer, std::int64_t length) = 0;
    virtual std::int64_t size() = 0;
    // Puts what was written on the disk itself (not only in the system's cache).
    virtual void flush() = 0;
    // Cuts (or extends with zeros) the file to `size` bytes; a layer that cannot throws EngineError.
    virtual void truncate(std::int64_t size);
    // Byte-range locks, per open file (not per process): false when another holder conflicts.
    virtual bool tryLock(std::int64_t offset, std::int64_t length, Lock kind) = 0;
    virtual void unlock(std::int64_t offset, std::int64_t length) = 0;
    const QString &path() const { return m_path; }

protected:
    explicit FileIO(QString path) : m_path(std::move(path)) {}

private:
    QString m_path;
};

enum class OpenMode { ReadOnly, ReadWrite, Create };

// What the system's error number means, in Polish ("brak uprawnień", "brak miejsca na dysku"): the
// system's own text follows the process locale and would reach the user in English.
QString systemErrorText(int err);

// Opens through the current factory; throws EngineError naming the file when it cannot.
std::unique_ptr<FileIO> openFile(const QString &path, OpenMode mode);

// Tests install a factory that wraps or replaces the real files; an empty function restores the default.
using FileFactory = std::function<std::unique_ptr<FileIO>(const QString &path, OpenMode mode)>;
void setFileFactory(FileFactory factory);
std::unique_ptr<FileIO> openPosixFile(const QString &path, OpenMode mode);

// Puts the directory's entries (files created, renamed or removed in it) on the disk.
void syncDirectory(const QString &directory);

// Tests stop a process at a chosen moment: with NORVATA_TEST_EXIT_AFTER_WRITES=n in the environment the
// process ends at once (as if killed) after its n-th write to a data, memo, index or journal file.
void countWrite();
constexpr int kTestExitCode = 86; // the exit code of a process stopped that way

} // namespace data
