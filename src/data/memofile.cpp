/*
 * Reads memos from FoxPro FPT and dBASE III DBT files and writes them to FPT only. An FPT starts
 * with a header holding the next free block and a 16-bit big-endian block size, and each memo
 * starts with an 8-byte big-endian type and length. A DBT memo has no header and runs until an
 * end-of-file byte. write() reuses the old memo's blocks when it can; otherwise it appends at the
 * next free block, holding a header byte lock when the file is shared. fileSize(), headerBytes()
 * and restore() let a caller record the file's state and later cut it back to that state.
 */
#include "data/memofile.h"

#include "data/dbfformat.h"
#include "data/engineerror.h"
#include "data/fileio.h"

#include <QFileInfo>

#include <chrono>
#include <thread>
#include <vector>

namespace data {
namespace {

// Decodes a big-endian value: the bytes 00 00 01 02 give 258.
std::uint32_t be32(const unsigned char *p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

void putBe32(unsigned char *p, std::uint32_t v)
{
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

// Memos larger than this are taken for a damaged block header rather than allocated.
constexpr std::int64_t kMaxMemo = std::int64_t(1) << 30;

} // namespace

MemoFile::MemoFile(std::unique_ptr<FileIO> io, Kind kind, bool exclusive)
    : m_io(std::move(io)), m_kind(kind), m_exclusive(exclusive)
{
    if (m_kind == Kind::Dbt) {
        m_blockSize = fmt::kDbtBlockSize;
        return;
    }
    unsigned char header[8] = {};
    if (m_io->readAt(0, header, sizeof header) < static_cast<std::int64_t>(sizeof header))
        throw EngineError(fileName(), QStringLiteral("plik memo jest za krótki"));
    // The two bytes are unsigned, so the value can never be negative, and only zero needs
    // rejecting; the bytes 0x00 0x40 give 64.
    m_blockSize = (header[fmt::kFptOffBlockSize] << 8) | header[fmt::kFptOffBlockSize + 1];
    if (m_blockSize <= 0)
        throw EngineError(fileName(), QStringLiteral("plik memo ma zerowy rozmiar bloku"));
}

MemoFile::~MemoFile() = default;

QString MemoFile::fileName() const
{
    return QFileInfo(m_io->path()).fileName();
}

void MemoFile::create(const QString &path, int blockSize)
{
    auto io = openFile(path, OpenMode::Create);
    std::vector<unsigned char> header(fmt::kFptHeaderSize, 0);
    // Integer division truncates, so a block size that does not divide the header size stores a
    // block inside the header; write() raises any such pointer to minBlock.
    putBe32(header.data() + fmt::kFptOffNextFree, static_cast<std::uint32_t>(fmt::kFptHeaderSize / blockSize));
    header[fmt::kFptOffBlockSize] = static_cast<unsigned char>(blockSize >> 8);
    header[fmt::kFptOffBlockSize + 1] = static_cast<unsigned char>(blockSize);
    io->writeAt(0, header.data(), static_cast<std::int64_t>(header.size()));
}

MemoFile::BlockHeader MemoFile::readBlockHeader(std::uint32_t block)
{
    // A block whose offset falls inside the header is rejected, and so is block 0 when length() or
    // read() are bypassed.
    const std::int64_t offset = std::int64_t(block) * m_blockSize;
    unsigned char h[fmt::kFptBlockHeaderSize];
    if (offset < fmt::kFptHeaderSize || m_io->readAt(offset, h, sizeof h) < static_cast<std::int64_t>(sizeof h))
        throw EngineError(fileName(), QStringLiteral("wskaźnik memo %1 wskazuje poza plik").arg(block));
    BlockHeader bh{be32(h), be32(h + 4)};
    // Checking the length against the cap and the file size before returning keeps read() from
    // allocating or reading past the data.
    if (bh.length > kMaxMemo || offset + fmt::kFptBlockHeaderSize + bh.length > m_io->size())
        throw EngineError(fileName(), QStringLiteral("memo w bloku %1 wychodzi poza plik").arg(block));
    return bh;
}

std::int64_t MemoFile::dbtLength(std::uint32_t block)
{
    // Block 0 means no memo; length() and read() return before reaching here for it.
    const std::int64_t start = std::int64_t(block) * m_blockSize;
    if (block == 0 || start >= m_io->size())
        throw EngineError(fileName(), QStringLiteral("wskaźnik memo %1 wskazuje poza plik").arg(block));
    char buf[fmt::kDbtBlockSize];
    std::int64_t len = 0;
    // The scan reads one DBT block at a time and measures from the memo's start; a marker at byte
    // 5 of the second chunk gives a length of one chunk plus 5.
    for (;;) {
        const std::int64_t n = m_io->readAt(start + len, buf, sizeof buf);
        for (std::int64_t i = 0; i < n; ++i)
            if (static_cast<unsigned char>(buf[i]) == fmt::kEndOfFile)
                return len + i;
        len += n;
        // A short read means end of file; the cap stops a file without markers from being scanned
        // indefinitely.
        if (n < static_cast<std::int64_t>(sizeof buf) || len > kMaxMemo)
            return len; // unterminated last memo: what is there is the memo
    }
}

std::int64_t MemoFile::length(std::uint32_t block)
{
    if (block == 0)
        return 0;
    return m_kind == Kind::Dbt ? dbtLength(block) : readBlockHeader(block).length;
}

QByteArray MemoFile::read(std::uint32_t block)
{
    if (block == 0)
        return {};
    const std::int64_t len = length(block);
    // FPT text follows its 8-byte block header, while DBT text starts at the block itself.
    const std::int64_t start = std::int64_t(block) * m_blockSize + (m_kind == Kind::Fpt ? fmt::kFptBlockHeaderSize : 0);
    QByteArray out(static_cast<qsizetype>(len), Qt::Uninitialized);
    if (m_io->readAt(start, out.data(), len) != len)
        throw EngineError(fileName(), QStringLiteral("memo w bloku %1 jest ucięte").arg(block));
    return out;
}

std::uint32_t MemoFile::write(const QByteArray &bytes, std::uint32_t oldBlock)
{
    if (m_kind != Kind::Fpt)
        throw EngineError(fileName(), QStringLiteral("zapis do plików memo .dbt nie jest obsługiwany"));
    if (bytes.isEmpty())
        return 0;
    const std::int64_t total = fmt::kFptBlockHeaderSize + bytes.size();
    // The size is rounded up to whole blocks: with block size 64 and 100 bytes, total is 108,
    // blocksNeeded is 2, and buf is 128 zero-padded bytes.
    const std::int64_t blocksNeeded = (total + m_blockSize - 1) / m_blockSize;
    std::vector<unsigned char> buf(static_cast<size_t>(blocksNeeded * m_blockSize), 0);
    putBe32(buf.data(), fmt::kFptTypeText);
    putBe32(buf.data() + 4, static_cast<std::uint32_t>(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), buf.begin() + fmt::kFptBlockHeaderSize);

    if (oldBlock != 0 && !m_appendOnly) {
        try {
            const BlockHeader old = readBlockHeader(oldBlock);
            const std::int64_t oldBlocks = (fmt::kFptBlockHeaderSize + old.length + m_blockSize - 1) / m_blockSize;
            if (blocksNeeded <= oldBlocks) {
                // Only `total` bytes are written here, so the rest of the old block keeps its
                // bytes.
                m_io->writeAt(std::int64_t(oldBlock) * m_blockSize, buf.data(), total);
                return oldBlock;
            }
        } catch (const EngineError &) {
            // An unreadable old memo is left as it is; the new one goes to the end.
        }
    }

    // The next-free pointer is shared with other instances: hold the header lock while moving it.
    if (!m_exclusive) {
        int tries = 0;
        // 400 tries with 5 ms waits give up after roughly two seconds.
        while (!m_io->tryLock(fmt::kLockHeader, 1, FileIO::Lock::Exclusive)) {
            if (++tries > 400)
                throw EngineError(fileName(), QStringLiteral("plik memo jest zablokowany przez inny program"));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // The guard releases the header lock on every exit from here, throws included.
    struct Unlock {
        MemoFile *m;
        ~Unlock()
        {
            if (!m->m_exclusive)
                m->m_io->unlock(fmt::kLockHeader, 1);
        }
    } unlock{this};

    unsigned char h[4];
    if (m_io->readAt(fmt::kFptOffNextFree, h, 4) != 4)
        throw EngineError(fileName(), QStringLiteral("nagłówek pliku memo jest ucięty"));
    std::uint32_t next = be32(h);
    const std::int64_t minBlock = (fmt::kFptHeaderSize + m_blockSize - 1) / m_blockSize;
    // Never trust a next-free pointer that would put the memo over existing bytes.
    const std::int64_t endBlock = (m_io->size() + m_blockSize - 1) / m_blockSize;
    // With block size 64 and a 1000-byte file, endBlock is 16, so a stored pointer of 10 becomes
    // 16.
    if (next < minBlock || next < endBlock)
        next = static_cast<std::uint32_t>(std::max(minBlock, endBlock));
    m_io->writeAt(std::int64_t(next) * m_blockSize, buf.data(), static_cast<std::int64_t>(buf.size()));
    // The next-free pointer moves past all the padded blocks written, not only the text.
    putBe32(h, static_cast<std::uint32_t>(next + blocksNeeded));
    m_io->writeAt(fmt::kFptOffNextFree, h, 4);
    return next;
}

std::int64_t MemoFile::fileSize()
{
    return m_io->size();
}

QByteArray MemoFile::headerBytes()
{
    // Only the bytes before the block-size field are kept, and the array shrinks to what was
    // actually read from a short file.
    QByteArray h(fmt::kFptOffBlockSize, '\0');
    h.resize(static_cast<qsizetype>(m_io->readAt(0, h.data(), h.size())));
    return h;
}

void MemoFile::restore(std::int64_t size, const QByteArray &header)
{
    // The file is truncated first and the header rewritten after; an empty header leaves the
    // header bytes as they are.
    m_io->truncate(size);
    if (!header.isEmpty())
        m_io->writeAt(0, header.constData(), header.size());
}

void MemoFile::sync()
{
    m_io->flush();
}

} // namespace data
