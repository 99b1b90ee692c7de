#pragma once
// Memo files beside a table: FoxPro FPT (read and write) and dBASE III DBT (read).

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

namespace data {

class FileIO;

class MemoFile {
public:
    enum class Kind { Fpt, Dbt };

    // Opens an existing memo file; throws EngineError when it cannot be read as one.
    MemoFile(std::unique_ptr<FileIO> io, Kind kind, bool exclusive);
    ~MemoFile();
    // Creates an empty FPT with the given block size.
    static void create(const QString &path, int blockSize);

    Kind kind() const { return m_kind; }
    int blockSize() const { return m_blockSize; }
    QString fileName() const;

    // Length and bytes of the memo starting at `block`; a pointer outside the file throws EngineError.
    std::int64_t length(std::uint32_t block);
    QByteArray read(std::uint32_t block);
    // Stores `bytes` and returns the block that holds them. The old memo's blocks are reused only when
    // it is readable and the new memo fits in them; otherwise the memo goes to the end of the file.
    std::uint32_t write(const QByteArray &bytes, std::uint32_t oldBlock);

    // While a change runs, memos never overwrite old blocks: undoing it cuts the file back.
    void setAppendOnly(bool on) { m_appendOnly = on; }
    std::int64_t fileSize();
    QByteArray headerBytes(); // the part of the header a write changes (the next free block)
    // Back to an earlier state: the file cut to `size`, its header bytes as they were.
    void restore(std::int64_t size, const QByteArray &header);
    void sync();

private:
    struct BlockHeader {
        std::uint32_t type;
        std::uint32_t length;
    };
    BlockHeader readBlockHeader(std::uint32_t block);
    std::int64_t dbtLength(std::uint32_t block);

    std::unique_ptr<FileIO> m_io;
    Kind m_kind;
    bool m_exclusive;
    bool m_appendOnly = false;
    int m_blockSize = 0;
};

} // namespace data
