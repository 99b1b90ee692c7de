/*
 * Gives the compound index its byte access to a file. DiskIndexIo reads and writes at offsets
 * through an unbuffered QFile and turns each failure into a CdxError of kind Io, carrying the
 * file's name and a Polish reason. openIndexFile opens the file or throws. MemoryIndexIo keeps the
 * bytes in a QByteArray that grows as it is written.
 */
#include "data/cdxio.h"

#include "data/cdxerror.h"
#include "data/fileio.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace data {

namespace {

class DiskIndexIo : public IndexIo {
public:
    explicit DiskIndexIo(const QString &path) : m_file(path), m_name(QFileInfo(path).fileName()) {}

    // Creating truncates and never falls back. Otherwise read-write is tried unless readOnly is
    // set, then read-only. So a file that cannot be written still opens, and writeAt refuses it
    // later.
    bool open(bool create, bool readOnly)
    {
        // Unbuffered: the page cache above already holds what is worth holding.
        const auto mode = create ? QIODevice::ReadWrite | QIODevice::Truncate : QIODevice::ReadWrite;
        return (!readOnly && m_file.open(mode | QIODevice::Unbuffered)) ||
               (!create && m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    }

    // Near the end of the file fewer bytes than asked come back. Only a failed seek or read
    // throws.
    std::int64_t readAt(std::int64_t offset, void *buffer, std::int64_t length) override
    {
        if (!m_file.seek(offset))
            fail(QStringLiteral("nie można odczytać"));
        const std::int64_t got = m_file.read(static_cast<char *>(buffer), length);
        if (got < 0)
            fail(QStringLiteral("nie można odczytać"));
        return got;
    }

    void writeAt(std::int64_t offset, const void *buffer, std::int64_t length) override
    {
        if (!m_file.isWritable())
            fail(QStringLiteral("plik jest tylko do odczytu"));
        // Seeking past the end leaves a gap that write() fills with zeros, which is what a new page needs.
        errno = 0;
        // errno was cleared just before, so writeError names only this call's system error, or
        // none.
        if (!m_file.seek(offset) || m_file.write(static_cast<const char *>(buffer), length) != length)
            fail(writeError());
        countWrite();
    }

    std::int64_t size() override { return m_file.size(); }

    void flush() override
    {
        errno = 0;
        if (m_file.isWritable() && !m_file.flush())
            fail(writeError());
    }

    void sync() override
    {
        // A read-only file has nothing to sync. An EINVAL from fdatasync is let pass rather than
        // thrown.
        if (m_file.isWritable() && ::fdatasync(m_file.handle()) != 0 && errno != EINVAL)
            fail(QStringLiteral("nie można zapisać na dysk"));
    }

    QString name() const override { return m_name; }

private:
    [[noreturn]] void fail(const QString &what) { throw CdxError(CdxError::Kind::Io, m_name, what); }
    // The system's reason, told in Polish (the file's own error text would be English).
    static QString writeError()
    {
        const int err = errno;
        return err ? QStringLiteral("nie można zapisać (%1)").arg(systemErrorText(err))
                   : QStringLiteral("nie można zapisać");
    }

    QFile m_file;
    QString m_name;
};

} // namespace

std::unique_ptr<IndexIo> openIndexFile(const QString &path, bool create, bool readOnly)
{
    auto io = std::make_unique<DiskIndexIo>(path);
    if (!io->open(create, readOnly))
        throw CdxError(CdxError::Kind::Io, QFileInfo(path).fileName(), QStringLiteral("nie można otworzyć pliku"));
    return io;
}

// At or past the end this gives 0. For 10 bytes, offset 8 and length 4, it copies 2.
std::int64_t MemoryIndexIo::readAt(std::int64_t offset, void *buffer, std::int64_t length)
{
    if (offset >= m_bytes.size())
        return 0;
    const std::int64_t got = std::min<std::int64_t>(length, m_bytes.size() - offset);
    std::memcpy(buffer, m_bytes.constData() + offset, got);
    return got;
}

// The array grows with zeros as needed. For 4 bytes, writing 3 at offset 6 resizes it to 9, and
// bytes 4 and 5 stay zero.
void MemoryIndexIo::writeAt(std::int64_t offset, const void *buffer, std::int64_t length)
{
    if (offset + length > m_bytes.size())
        m_bytes.resize(offset + length, '\0');
    std::memcpy(m_bytes.data() + offset, buffer, length);
}

} // namespace data
