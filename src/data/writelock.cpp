#include "data/writelock.h"

#include "core/paths.h"
#include "data/engineerror.h"
#include "data/fileio.h"
#include "data/journal.h"

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <map>
#include <thread>

namespace data {
namespace {

// The lock is a byte past the counter, so that taking it never stands in the way of reading the counter.
constexpr std::int64_t kLockByte = 1024;
constexpr int kCounterBytes = 8;
constexpr int kDefaultWaitMs = 10000;
constexpr int kRetryMs = 10;

std::map<QString, std::weak_ptr<DirectoryLock>> &registry()
{
    static std::map<QString, std::weak_ptr<DirectoryLock>> r;
    return r;
}

} // namespace

std::shared_ptr<DirectoryLock> DirectoryLock::of(const QString &directory)
{
    const QFileInfo info(directory);
    const QString key =
        paths::withTrailingSeparator(info.exists() ? info.canonicalFilePath() : info.absoluteFilePath());
    auto &reg = registry();
    if (auto it = reg.find(key); it != reg.end())
        if (auto known = it->second.lock())
            return known;
    std::shared_ptr<DirectoryLock> lock(new DirectoryLock(key));
    reg[key] = lock;
    return lock;
}

DirectoryLock::DirectoryLock(QString directory) : m_dir(std::move(directory)) {}

DirectoryLock::~DirectoryLock()
{
    if (m_depth > 0 && m_file)
        m_file->unlock(kLockByte, 1);
    auto &reg = registry();
    if (auto it = reg.find(m_dir); it != reg.end() && it->second.expired())
        reg.erase(it);
}

QString DirectoryLock::busyMessage()
{
    return QStringLiteral("Dane są używane przez inny proces programu Norvata… "
                          "Zapis nie został wykonany; spróbuj ponownie, gdy tamten proces skończy pracę.");
}

int DirectoryLock::waitLimitMs()
{
    bool ok = false;
    const int ms = qEnvironmentVariable("NORVATA_LOCK_WAIT_MS").toInt(&ok);
    return ok && ms >= 0 ? ms : kDefaultWaitMs;
}

bool DirectoryLock::openLockFile(bool create)
{
    if (m_file)
        return true;
    const QString path = m_dir + QLatin1String(kFileName);
    try {
        if (QFileInfo::exists(path)) {
            m_file = openPosixFile(path, OpenMode::ReadWrite);
        } else if (create) {
            try {
                m_file = openPosixFile(path, OpenMode::Create);
            } catch (const EngineError &) {
                m_file = openPosixFile(path, OpenMode::ReadWrite); // another process created it meanwhile
            }
        }
    } catch (const EngineError &e) {
        // A directory where the lock file cannot be written holds no table this program can write either.
        qDebug() << e.message();
        m_noFile = create;
    }
    return m_file != nullptr;
}

std::uint64_t DirectoryLock::readCounter()
{
    unsigned char b[kCounterBytes] = {};
    if (m_file->readAt(0, b, kCounterBytes) < kCounterBytes)
        return 0;
    std::uint64_t v = 0;
    for (int i = kCounterBytes - 1; i >= 0; --i)
        v = (v << 8) | b[i];
    return v;
}

void DirectoryLock::writeCounter(std::uint64_t value)
{
    unsigned char b[kCounterBytes];
    for (int i = 0; i < kCounterBytes; ++i)
        b[i] = static_cast<unsigned char>(value >> (8 * i));
    m_file->writeAt(0, b, kCounterBytes);
}

void DirectoryLock::rereadMembers()
{
    const auto members = m_members; // re-reading may open or close files
    for (Member *m : members)
        if (std::find(m_members.begin(), m_members.end(), m) != m_members.end())
            m->reread();
}

bool DirectoryLock::acquire(bool wait)
{
    if (m_depth > 0) {
        ++m_depth;
        return true;
    }
    if (!openLockFile(true)) {
        m_depth = 1;
        return true;
    }
    QElapsedTimer waited;
    waited.start();
    const int limit = waitLimitMs();
    while (!m_file->tryLock(kLockByte, 1, FileIO::Lock::Exclusive)) {
        if (!wait)
            return false;
        if (waited.elapsed() >= limit)
            throw EngineError(busyMessage());
        std::this_thread::sleep_for(std::chrono::milliseconds(kRetryMs));
    }
    try {
        // A journal found now belongs to a process that stopped in the middle of a change: its lock is gone.
        const bool recovered = recoverJournal(m_dir);
        const std::uint64_t counter = readCounter();
        if (recovered || counter != m_seen)
            rereadMembers();
        // Counted up as soon as a writer starts, so that a process that stops while writing still tells
        // the next one to re-read.
        m_seen = counter + 1;
        writeCounter(m_seen);
    } catch (...) {
        m_file->unlock(kLockByte, 1);
        throw;
    }
    m_depth = 1;
    return true;
}

void DirectoryLock::release()
{
    if (m_depth == 0 || --m_depth > 0)
        return;
    if (!m_file)
        return;
    struct Unlock {
        DirectoryLock *l;
        ~Unlock() { l->m_file->unlock(kLockByte, 1); }
    } unlock{this};
    for (Member *m : std::vector<Member *>(m_members))
        m->writeOut();
    // And again at the end: a reader that looked while this process wrote must look once more.
    m_seen = readCounter() + 1;
    writeCounter(m_seen);
}

void DirectoryLock::lookForChanges()
{
    if (m_depth > 0 || !openLockFile(false))
        return;
    try {
        const std::uint64_t counter = readCounter();
        if (counter == m_seen)
            return;
        rereadMembers();
        m_seen = counter;
    } catch (const EngineError &e) {
        // A reader may meet an index in the middle of another process's write; it keeps what it has and
        // looks again at its next walk.
        qDebug() << e.message();
    }
}

void DirectoryLock::add(Member *member)
{
    m_members.push_back(member);
}

void DirectoryLock::remove(Member *member)
{
    m_members.erase(std::remove(m_members.begin(), m_members.end(), member), m_members.end());
}

WriteLock::~WriteLock()
{
    try {
        m_lock->release();
    } catch (const EngineError &e) {
        qWarning() << e.message();
    }
}

} // namespace data
