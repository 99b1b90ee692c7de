#pragma once
// The door through which the index layer touches its file; tests replace it to inject failures.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

namespace data {

class IndexIo {
public:
    virtual ~IndexIo() = default;
    // Bytes actually read (short at the end of the file); throws CdxError on an I/O error.
    virtual std::int64_t readAt(std::int64_t offset, void *buffer, std::int64_t length) = 0;
    // Writes every byte or throws CdxError.
    virtual void writeAt(std::int64_t offset, const void *buffer, std::int64_t length) = 0;
    virtual std::int64_t size() = 0;
    virtual void flush() = 0;
    // Puts what was written on the disk itself, for a change that must survive a power cut.
    virtual void sync() {}
    // The file name used in messages.
    virtual QString name() const = 0;
};

// A file on disk, created empty with `create`; throws CdxError naming the file when it cannot be opened.
// Without `readOnly` a file that cannot be written is still opened for reading.
std::unique_ptr<IndexIo> openIndexFile(const QString &path, bool create, bool readOnly = false);

// A file held in memory: the tests' stand-in, also used to look at bytes a crash would leave.
class MemoryIndexIo : public IndexIo {
public:
    explicit MemoryIndexIo(QByteArray bytes = {}, QString name = QStringLiteral("pamięć.cdx"))
        : m_bytes(std::move(bytes)), m_name(std::move(name))
    {
    }
    std::int64_t readAt(std::int64_t offset, void *buffer, std::int64_t length) override;
    void writeAt(std::int64_t offset, const void *buffer, std::int64_t length) override;
    std::int64_t size() override { return m_bytes.size(); }
    void flush() override {}
    QString name() const override { return m_name; }
    const QByteArray &bytes() const { return m_bytes; }
    QByteArray &bytes() { return m_bytes; }

private:
    QByteArray m_bytes;
    QString m_name;
};

} // namespace data
