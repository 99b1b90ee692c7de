#include "data/fileio.h"

#include "data/engineerror.h"

#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace data {
namespace {

FileFactory &factory()
{
    static FileFactory f;
    return f;
}

QString systemError(int err)
{
    return systemErrorText(err);
}

class PosixFile final : public FileIO {
public:
    PosixFile(const QString &path, int fd) : FileIO(path), m_fd(fd) {}
    ~PosixFile() override { ::close(m_fd); }

    std::int64_t readAt(std::int64_t offset, void *buffer, std::int64_t length) override
    {
        auto *p = static_cast<char *>(buffer);
        std::int64_t done = 0;
        while (done < length) {
            const ssize_t n = ::pread(m_fd, p + done, static_cast<size_t>(length - done), offset + done);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                throw EngineError(fileName(), QStringLiteral("błąd odczytu: ") + systemError(errno));
            }
            if (n == 0)
                break;
            done += n;
        }
        return done;
    }

    void writeAt(std::int64_t offset, const void *buffer, std::int64_t length) override
    {
        const auto *p = static_cast<const char *>(buffer);
        std::int64_t done = 0;
        while (done < length) {
            const ssize_t n = ::pwrite(m_fd, p + done, static_cast<size_t>(length - done), offset + done);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                throw EngineError(fileName(), QStringLiteral("błąd zapisu: ") + systemError(errno));
            }
            done += n;
        }
        countWrite();
    }

    std::int64_t size() override
    {
        struct stat st {};
        if (::fstat(m_fd, &st) != 0)
            throw EngineError(fileName(), systemError(errno));
        return st.st_size;
    }

    void flush() override
    {
        if (::fdatasync(m_fd) != 0 && errno != EINVAL)
            throw EngineError(fileName(), QStringLiteral("błąd zapisu na dysk: ") + systemError(errno));
    }

    void truncate(std::int64_t size) override
    {
        int rc;
        do {
            rc = ::ftruncate(m_fd, size);
        } while (rc != 0 && errno == EINTR);
        if (rc != 0)
            throw EngineError(fileName(), QStringLiteral("błąd zapisu: ") + systemError(errno));
        countWrite();
    }

    // Open-file-description locks: held per handle, so closing another descriptor of the same file
    // (a second table object, a library reading it) does not drop them as classic POSIX locks would.
    bool tryLock(std::int64_t offset, std::int64_t length, Lock kind) override
    {
        struct flock fl {};
        fl.l_type = kind == Lock::Exclusive ? F_WRLCK : F_RDLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = offset;
        fl.l_len = length;
        while (::fcntl(m_fd, F_OFD_SETLK, &fl) != 0) {
            if (errno == EINTR)
                continue;
            if (errno == EACCES || errno == EAGAIN)
                return false;
            throw EngineError(fileName(), QStringLiteral("blokada pliku: ") + systemError(errno));
        }
        return true;
    }

    void unlock(std::int64_t offset, std::int64_t length) override
    {
        struct flock fl {};
        fl.l_type = F_UNLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = offset;
        fl.l_len = length;
        ::fcntl(m_fd, F_OFD_SETLK, &fl);
    }

private:
    QString fileName() const { return QFileInfo(path()).fileName(); }
    int m_fd;
};

} // namespace

QString systemErrorText(int err)
{
    switch (err) {
    case EACCES:
    case EPERM:
        return QStringLiteral("brak uprawnień");
    case EROFS:
        return QStringLiteral("dysk lub katalog jest tylko do odczytu");
    case ENOSPC:
        return QStringLiteral("brak miejsca na dysku");
#ifdef EDQUOT
    case EDQUOT:
        return QStringLiteral("przekroczony przydział miejsca na dysku");
#endif
    case ENOENT:
        return QStringLiteral("plik lub katalog nie istnieje");
    case ENOTDIR:
        return QStringLiteral("ścieżka nie prowadzi do katalogu");
    case EISDIR:
        return QStringLiteral("to jest katalog, nie plik");
    case EEXIST:
        return QStringLiteral("plik już istnieje");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("plik jest zajęty");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("otwarto zbyt wiele plików");
    case EIO:
        return QStringLiteral("błąd wejścia/wyjścia dysku");
    case EFBIG:
        return QStringLiteral("plik jest zbyt duży");
    case ENAMETOOLONG:
        return QStringLiteral("zbyt długa nazwa pliku");
    case ENOMEM:
        return QStringLiteral("brak pamięci");
    case ENOLCK:
        return QStringLiteral("brak wolnych blokad plików");
    default:
        return QStringLiteral("błąd systemu nr %1").arg(err);
    }
}

void FileIO::truncate(std::int64_t)
{
    throw EngineError(QFileInfo(m_path).fileName(), QStringLiteral("skracanie pliku nie jest obsługiwane"));
}

void syncDirectory(const QString &directory)
{
    const int fd = ::open(QFile::encodeName(directory).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return; // a directory we cannot open cannot be synced either; the files themselves were
    ::fsync(fd);
    ::close(fd);
}

void countWrite()
{
    static const long limit = [] {
        bool ok = false;
        const long n = qEnvironmentVariable("NORVATA_TEST_EXIT_AFTER_WRITES").toLong(&ok);
        return ok && n > 0 ? n : 0L;
    }();
    static long written = 0;
    if (limit > 0 && ++written >= limit)
        ::_exit(kTestExitCode);
}

std::unique_ptr<FileIO> openPosixFile(const QString &path, OpenMode mode)
{
    int flags = O_CLOEXEC;
    switch (mode) {
    case OpenMode::ReadOnly:
        flags |= O_RDONLY;
        break;
    case OpenMode::ReadWrite:
        flags |= O_RDWR;
        break;
    case OpenMode::Create:
        flags |= O_RDWR | O_CREAT | O_EXCL;
        break;
    }
    const QByteArray native = QFile::encodeName(path);
    int fd;
    do {
        fd = ::open(native.constData(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        throw EngineError(QFileInfo(path).fileName(),
                          QStringLiteral("nie można otworzyć pliku: ") + systemError(errno));
    return std::make_unique<PosixFile>(path, fd);
}

std::unique_ptr<FileIO> openFile(const QString &path, OpenMode mode)
{
    if (factory())
        return factory()(path, mode);
    return openPosixFile(path, mode);
}

void setFileFactory(FileFactory f)
{
    factory() = std::move(f);
}

} // namespace data
