/*
 * Reads and writes one DBF table file, with its memo file, for any number of handles. Opens of the
 * same file share one object through a registry keyed by canonical path, unless either side asks
 * for exclusive use. readHeader parses the field descriptors and trims the record count to what
 * the file really holds, keeping a damage list that refusal reports when a write is refused. Reads
 * go through a cache of up to four pages. Writes run inside a WriteScope and take byte locks when
 * the file is shared. Between beginChange and endChange, writes to records that existed at the
 * start are held in memory and overlaid on every read, and undoChange can put header, size, tail,
 * records and memo back.
 */
#include "data/dbffile.h"

#include "data/dbfformat.h"
#include "data/engineerror.h"
#include "data/fileio.h"
#include "data/journal.h"
#include "data/memofile.h"

#include "core/paths.h"

#include <QDebug>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <map>
#include <thread>

namespace data {
namespace {

// Size of one cache page; divided by the record length it gives records per page, e.g. 65536 / 300
// = 218.
constexpr int kPageBytes = 64 * 1024;
constexpr size_t kPagesKept = 4;
constexpr int kLockTries = 400; // 5 ms apart: two seconds for another instance to finish its write
// Cap on the header bytes read; it equals the largest value the 16-bit header length can hold.
constexpr int kMaxHeaderLength = 65535;
// Records a change holds in memory before they go to the file ahead of its commit point.
constexpr std::size_t kHeldLimit = 8u << 20;
// Bytes after the last record kept to be put back: the end-of-file mark, or a little more another program left.
constexpr std::int64_t kMaxTail = 64 * 1024;

// Little-endian decode, e.g. bytes 10 27 00 00 (hex) give 10000.
std::uint32_t le32(const unsigned char *p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
int le16(const unsigned char *p)
{
    return p[0] | (p[1] << 8);
}
// Inverse of le32: low byte first.
void putLe32(unsigned char *p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// Only these version bytes are accepted; any other makes readHeader throw before fields are
// parsed.
bool knownVersion(std::uint8_t v)
{
    switch (v) {
    case fmt::kDbase3:
    case fmt::kDbase3Memo:
    case fmt::kFoxPro2Memo:
    case fmt::kVisualFoxPro:
    case fmt::kVisualFoxProAutoInc:
    case fmt::kVisualFoxProVarchar:
        return true;
    default:
        return false;
    }
}

// Any field of these types makes openMemo look for the memo file.
bool isMemoType(char t)
{
    return t == 'M' || t == 'G' || t == 'W';
}

// Bytes every reader of these types takes from the record, whatever width the descriptor gives.
int fixedWidth(char t)
{
    // Types not listed return 0, so for them only the zero-width check in readHeader applies.
    switch (t) {
    case 'D':
    case 'T':
    case 'Y':
    case 'B':
        return 8;
    case 'I':
        return 4;
    default:
        return 0;
    }
}

// Function-local static map from canonical path to a weak pointer, so the registry never keeps a
// file open; the destructor erases expired entries.
std::map<QString, std::weak_ptr<DbfFile>> &registry()
{
    static std::map<QString, std::weak_ptr<DbfFile>> r;
    return r;
}

// When the read-write open throws, the file is opened read-only and *readOnly set; if that open
// throws too, its error propagates to the caller.
std::unique_ptr<FileIO> openReadWrite(const QString &path, bool *readOnly)
{
    try {
        return openFile(path, OpenMode::ReadWrite);
    } catch (const EngineError &) {
        auto io = openFile(path, OpenMode::ReadOnly); // a write-protected file can still be read
        *readOnly = true;
        return io;
    }
}

} // namespace

std::shared_ptr<DbfFile> DbfFile::open(const QString &path, bool exclusive)
{
    const QFileInfo info(path);
    if (!info.exists())
        throw EngineError(info.fileName(), QStringLiteral("plik nie istnieje"));
    // The canonical path makes different spellings of one file find the same entry.
    const QString key = info.canonicalFilePath();
    auto &reg = registry();
    // A live entry is shared unless this open or the existing one is exclusive, which throws; an
    // expired entry falls through and is replaced when the new object is registered.
    if (auto it = reg.find(key); it != reg.end()) {
        if (auto shared = it->second.lock()) {
            if (exclusive || shared->m_exclusive)
                throw EngineError(info.fileName(), QStringLiteral("tabela jest już otwarta przez inny obiekt"));
            return shared;
        }
    }

    std::shared_ptr<DbfFile> f(new DbfFile);
    f->m_path = path;
    f->m_key = key;
    f->m_exclusive = exclusive;
    f->m_io = openReadWrite(path, &f->m_readOnly);
    // The byte at kLockOpen is locked shared by shared opens and exclusively by exclusive ones, so
    // one exclusive holder in any process blocks every other open and any shared holder blocks an
    // exclusive one.
    if (!f->m_io->tryLock(fmt::kLockOpen, 1, exclusive ? FileIO::Lock::Exclusive : FileIO::Lock::Shared))
        throw EngineError(info.fileName(),
                          exclusive ? QStringLiteral("tabela jest używana przez inny program")
                                    : QStringLiteral("tabela jest otwarta na wyłączność przez inny program"));
    // The header comes before the memo: openMemo needs m_hasMemoFields and m_version that
    // readHeader sets.
    f->readHeader();
    f->openMemo();
    // Tables in one directory share this lock object, which WriteScope acquires and which carries
    // the pending change.
    f->m_lock = DirectoryLock::of(info.absolutePath());
    f->m_lock->add(f.get());
    reg[key] = f;
    return f;
}

// Only an expired entry is erased, so a newer object registered under the same key keeps its
// entry.
DbfFile::~DbfFile()
{
    if (m_lock)
        m_lock->remove(this);
    auto &reg = registry();
    if (auto it = reg.find(m_key); it != reg.end() && it->second.expired())
        reg.erase(it);
}

QString DbfFile::fileName() const
{
    return QFileInfo(m_path).fileName();
}

void DbfFile::readHeader()
{
    unsigned char h[fmt::kHeaderSize];
    const std::int64_t fileSize = m_io->size();
    if (m_io->readAt(0, h, sizeof h) < fmt::kHeaderSize)
        throw EngineError(fileName(), QStringLiteral("plik jest za krótki na tabelę DBF"));
    m_version = h[fmt::kOffVersion];
    if (!knownVersion(m_version))
        throw EngineError(
            fileName(),
            QStringLiteral("nieznany format tabeli (bajt wersji 0x%1)").arg(m_version, 2, 16, QLatin1Char('0')));
    m_codePage = h[fmt::kOffCodePage];
    m_tableFlags = h[fmt::kOffTableFlags];
    // Some writers store years since 1900, others the year modulo 100.
    const int yy = h[fmt::kOffUpdateDate];
    // E.g. byte 124 gives 2024, byte 24 gives 2024 and byte 95 gives 1995.
    m_lastUpdate = QDate(yy >= 100 ? 1900 + yy : (yy < 80 ? 2000 + yy : 1900 + yy), h[fmt::kOffUpdateDate + 1],
                         h[fmt::kOffUpdateDate + 2]);
    m_headerCount = le32(h + fmt::kOffRecordCount);
    m_headerLength = le16(h + fmt::kOffHeaderLength);
    m_recordLength = le16(h + fmt::kOffRecordLength);
    // The header must reach at least one byte past the fixed part, for the terminator.
    if (m_headerLength < fmt::kHeaderSize + 1 || m_recordLength < 1)
        throw EngineError(fileName(), QStringLiteral("nagłówek tabeli jest uszkodzony"));

    std::vector<unsigned char> header(static_cast<size_t>(std::min(m_headerLength, kMaxHeaderLength)));
    if (m_io->readAt(0, header.data(), static_cast<std::int64_t>(header.size())) <
        static_cast<std::int64_t>(header.size()))
        throw EngineError(fileName(), QStringLiteral("nagłówek tabeli jest ucięty"));

    // In the DBF layout byte 0 of a record is the deletion mark, so field offsets start at 1.
    int offset = 1;
    int nullBit = 0;
    // Descriptors are read until the terminator byte or until the remaining header bytes cannot
    // hold a whole descriptor.
    for (size_t pos = fmt::kHeaderSize; pos + fmt::kDescriptorSize <= header.size(); pos += fmt::kDescriptorSize) {
        const unsigned char *d = header.data() + pos;
        if (d[0] == fmt::kHeaderTerminator)
            break;
        FieldDesc fd;
        const char *name = reinterpret_cast<const char *>(d + fmt::kDescName);
        // The name is cut at its first NUL within the name bytes and upper-cased.
        fd.name = QByteArray(name, static_cast<qsizetype>(strnlen(name, fmt::kDescNameLength))).toUpper();
        fd.type = static_cast<char>(std::toupper(d[fmt::kDescType]));
        fd.width = d[fmt::kDescWidth];
        fd.decimals = d[fmt::kDescDecimals];
        if (fd.type == 'C') { // FoxPro keeps the high byte of a long text field's width in the decimals
            // E.g. width byte 44 with decimals 1 gives 44 + 256 = 300.
            fd.width += fd.decimals * 256;
            fd.decimals = 0;
        }
        fd.flags = d[fmt::kDescFlags];
        // System-flagged fields and type '0' (such as _NULLFLAGS) are hidden from users of the
        // table.
        fd.hidden = (fd.flags & fmt::kFieldFlagSystem) != 0 || fd.type == '0';
        fd.offset = offset;
        offset += fd.width;
        // Bits are handed out in descriptor order; a nullable V field takes two, e.g. nullable V
        // then nullable N gives V length bit 0, V null bit 1, N null bit 2.
        if (fd.type == 'V' || fd.type == 'Q')
            fd.varLengthBit = nullBit++;
        if (fd.flags & fmt::kFieldFlagNullable)
            fd.nullBit = nullBit++;
        if (isMemoType(fd.type))
            m_hasMemoFields = true;
        if (fd.width <= 0)
            throw EngineError(fileName(),
                              QStringLiteral("pole %1 ma zerową szerokość").arg(QString::fromLatin1(fd.name)));
        // A narrower field would have its readers take bytes of the next field or past the record.
        if (const int need = fixedWidth(fd.type); fd.width < need)
            throw EngineError(fileName(), QStringLiteral("pole %1 typu %2 ma szerokość %3, a musi mieć %4")
                                              .arg(QString::fromLatin1(fd.name))
                                              .arg(QChar(fd.type))
                                              .arg(fd.width)
                                              .arg(need));
        m_fields.push_back(fd);
    }
    if (m_fields.empty())
        throw EngineError(fileName(), QStringLiteral("tabela nie ma opisu pól"));
    // Widths plus the deletion byte must fit the declared record length; a longer record is
    // accepted with the extra bytes unused.
    if (offset > m_recordLength)
        throw EngineError(fileName(), QStringLiteral("opis pól (%1 bajtów) nie mieści się w rekordzie (%2 bajtów)")
                                          .arg(offset)
                                          .arg(m_recordLength));
    // The pointer refers into m_fields, so it is valid only while m_fields is not reallocated.
    for (const FieldDesc &fd : m_fields)
        if (fd.type == '0' && fd.name == "_NULLFLAGS")
            m_nullFlags = &fd;

    // Records the file really holds; a header promising more is reported and believed no further.
    const std::int64_t dataBytes = std::max<std::int64_t>(0, fileSize - m_headerLength);
    // E.g. header length 200, record length 100, file size 1150: 950 data bytes, 9 whole records;
    // a header saying 10 gives count 9 and both damage notes.
    const std::int64_t whole = dataBytes / m_recordLength;
    m_recordCount = m_headerCount;
    if (whole < m_headerCount) {
        m_recordCount = static_cast<std::uint32_t>(whole);
        m_damage << QStringLiteral("nagłówek podaje %1 rekordów, a plik mieści %2").arg(m_headerCount).arg(whole);
        if (dataBytes % m_recordLength != 0)
            m_damage << QStringLiteral("ostatni rekord jest ucięty");
    }
    // At least one record per page even when a record is longer than a page.
    m_recordsPerPage = static_cast<std::uint32_t>(std::max(1, kPageBytes / m_recordLength));
}

void DbfFile::openMemo()
{
    // A table without memo fields needs no memo file.
    if (!m_hasMemoFields)
        return;
    const QFileInfo info(m_path);
    // Only the dBASE III memo version uses .dbt; every other version looks for .fpt.
    const bool dbt = m_version == fmt::kDbase3Memo;
    const QString name = info.completeBaseName() + (dbt ? QStringLiteral(".dbt") : QStringLiteral(".fpt"));
    const QString memoPath = paths::resolve(paths::withTrailingSeparator(info.absolutePath()), name);
    // A missing memo is noted as damage and the table still opens for reading.
    if (!QFileInfo::exists(memoPath)) {
        m_damage << QStringLiteral("brak pliku memo %1").arg(name);
        return;
    }
    try {
        bool ro = false;
        m_memo = std::make_unique<MemoFile>(openReadWrite(memoPath, &ro),
                                            dbt ? MemoFile::Kind::Dbt : MemoFile::Kind::Fpt, m_exclusive);
        // A memo that could only be opened read-only makes the whole table read-only.
        if (ro)
            m_readOnly = true;
    } catch (const EngineError &e) {
        m_damage << e.message();
    }
}

// Picks up records another process appended. The count only grows here: a smaller header count is
// stored but the records already known stay, and a damaged table skips the re-read.
void DbfFile::refresh(bool dropCache)
{
    if (dropCache) {
        m_lock->lookForChanges(); // another instance of the program may have written since
        m_pages.clear();
    }
    if (!m_damage.isEmpty())
        return;
    unsigned char c[4];
    if (m_io->readAt(fmt::kOffRecordCount, c, 4) != 4)
        return;
    const std::uint32_t count = le32(c);
    if (count == m_headerCount)
        return;
    const std::int64_t whole = std::max<std::int64_t>(0, m_io->size() - m_headerLength) / m_recordLength;
    m_headerCount = count;
    // E.g. header count 12 with 11 whole records in the file gives 11.
    const auto usable = static_cast<std::uint32_t>(std::min<std::int64_t>(count, whole));
    if (usable > m_recordCount) {
        m_recordCount = usable;
        m_pages.clear();
    }
}

const char *DbfFile::cachedRecord(std::uint32_t recno)
{
    // A hit marks its page as most recently used for the eviction below.
    for (Page &p : m_pages) {
        if (recno >= p.first && recno < p.first + p.count) {
            p.used = ++m_clock;
            m_lastRecno = recno;
            return p.bytes.data() + size_t(recno - p.first) * m_recordLength;
        }
    }
    // Reads that follow on from the last one (a scan, either way) get whole pages; a jump (a seek in an
    // index order, a go-to) reads the one record, which costs far less than a page it would not use.
    const bool followsOn =
        m_lastRecno != 0 && recno + m_recordsPerPage > m_lastRecno && recno < m_lastRecno + m_recordsPerPage;
    // Pages are aligned to multiples of the page size, e.g. record 237 gives a page starting at
    // 201.
    const std::uint32_t first = followsOn ? (recno - 1) / m_recordsPerPage * m_recordsPerPage + 1 : recno;
    // The last page may be short: with 230 records, the page from 201 holds 30.
    const std::uint32_t count = followsOn ? std::min(m_recordsPerPage, m_recordCount - first + 1) : 1;
    // No record is cached twice: a page that overlaps the new one is dropped.
    Page *page = nullptr;
    // An overlapping page is emptied by setting its count to 0; the first empty slot is reused.
    for (Page &p : m_pages) {
        if (p.count && p.first < first + count && first < p.first + p.count)
            p.count = 0;
        if (!page && p.count == 0)
            page = &p;
    }
    // With no empty slot, the cache grows to kPagesKept pages, then evicts the least recently
    // used.
    if (!page) {
        if (m_pages.size() < kPagesKept) {
            page = &m_pages.emplace_back();
        } else {
            page = &*std::min_element(m_pages.begin(), m_pages.end(),
                                      [](const Page &a, const Page &b) { return a.used < b.used; });
        }
    }
    page->first = first;
    page->count = count;
    page->bytes.resize(size_t(page->count) * m_recordLength);
    const std::int64_t want = static_cast<std::int64_t>(page->bytes.size());
    const std::int64_t got =
        m_io->readAt(m_headerLength + std::int64_t(page->first - 1) * m_recordLength, page->bytes.data(), want);
    // The page is emptied before throwing so its partial bytes are never returned.
    if (got < want) {
        page->count = 0;
        throw EngineError(fileName(), QStringLiteral("nie można odczytać rekordu %1").arg(recno));
    }
    // Records a pending change holds replace the disk bytes, so reads see the change.
    patchHeld(page->first, page->count, page->bytes.data());
    page->used = ++m_clock;
    m_lastRecno = recno;
    return page->bytes.data() + size_t(recno - page->first) * m_recordLength;
}

// Only records already cached are updated; an uncached record is not pulled in.
void DbfFile::storeInCache(std::uint32_t recno, const char *record)
{
    for (Page &p : m_pages) {
        if (recno >= p.first && recno < p.first + p.count) {
            std::memcpy(p.bytes.data() + size_t(recno - p.first) * m_recordLength, record, size_t(m_recordLength));
            return;
        }
        // An appended record extends the page that ends just before it, while the page has room.
        if (recno == p.first + p.count && p.count < m_recordsPerPage && p.count > 0) {
            p.bytes.insert(p.bytes.end(), record, record + m_recordLength);
            ++p.count;
            return;
        }
    }
}

// Record numbers are 1-based; 0 or past the count throws.
void DbfFile::readRecord(std::uint32_t recno, char *out)
{
    if (recno == 0 || recno > m_recordCount)
        throw EngineError(fileName(), QStringLiteral("nie ma rekordu %1").arg(recno));
    std::memcpy(out, cachedRecord(recno), size_t(m_recordLength));
}

// Reads past the cache but still overlays held bytes and refreshes any cached copy.
void DbfFile::readRecordFresh(std::uint32_t recno, char *out)
{
    if (recno == 0 || recno > m_recordCount)
        throw EngineError(fileName(), QStringLiteral("nie ma rekordu %1").arg(recno));
    readFromDisk(recno, out);
    patchHeld(recno, 1, out);
    storeInCache(recno, out);
}

void DbfFile::readFromDisk(std::uint32_t recno, char *out)
{
    if (m_io->readAt(m_headerLength + std::int64_t(recno - 1) * m_recordLength, out, m_recordLength) < m_recordLength)
        throw EngineError(fileName(), QStringLiteral("nie można odczytać rekordu %1").arg(recno));
}

// held is ordered by record number, so lower_bound finds the first held record in [first, first +
// count).
void DbfFile::patchHeld(std::uint32_t first, std::uint32_t count, char *bytes) const
{
    if (!m_change || m_change->held.empty())
        return;
    const auto &held = m_change->held;
    for (auto it = held.lower_bound(first); it != held.end() && it->first < first + count; ++it)
        std::memcpy(bytes + size_t(it->first - first) * m_recordLength, it->second.data(), size_t(m_recordLength));
}

// A binary-width field holds the block as 4 bytes little-endian; otherwise digits are read and
// spaces ignored, e.g. "      1234" gives 1234.
std::uint32_t DbfFile::memoBlock(const char *record, const FieldDesc &field) const
{
    const char *p = record + field.offset;
    if (field.width == fmt::kMemoWidthBinary)
        return le32(reinterpret_cast<const unsigned char *>(p));
    std::uint32_t v = 0;
    for (int i = 0; i < field.width; ++i) {
        if (p[i] >= '0' && p[i] <= '9')
            v = v * 10 + std::uint32_t(p[i] - '0');
    }
    return v;
}

// Text form is right-aligned, e.g. width 10 and block 57 give eight spaces then "57"; block 0
// leaves the field blank.
void DbfFile::setMemoBlock(char *record, const FieldDesc &field, std::uint32_t block) const
{
    char *p = record + field.offset;
    if (field.width == fmt::kMemoWidthBinary) {
        putLe32(reinterpret_cast<unsigned char *>(p), block);
        return;
    }
    std::memset(p, ' ', size_t(field.width));
    if (block == 0)
        return;
    const QByteArray digits = QByteArray::number(block);
    std::memcpy(p + field.width - digits.size(), digits.constData(), size_t(digits.size()));
}

// The lock is tried kLockTries + 1 times with a 5 ms pause between tries before throwing.
void DbfFile::lockOrThrow(std::int64_t offset, const QString &what)
{
    for (int i = 0; !m_io->tryLock(offset, 1, FileIO::Lock::Exclusive); ++i) {
        if (i >= kLockTries)
            throw EngineError(fileName(), what + QStringLiteral(" jest zablokowany przez inny program"));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Today's date for the header, looked up at most once a minute: the local-time conversion behind it
// costs more than the write it goes with.
static QDate headerDate()
{
    static std::time_t minute = -1;
    static QDate date;
    // Minutes since the epoch; the date is looked up again only when this changes.
    const std::time_t now = std::time(nullptr) / 60;
    if (now != minute) {
        minute = now;
        date = QDate::currentDate();
    }
    return date;
}

bool DbfFile::structuralIndex() const
{
    return m_tableFlags & fmt::kTableFlagStructuralIndex;
}

// m_structuralIndex below 0 means not set; with now false the flag goes out on the next
// touchHeader.
void DbfFile::setStructuralIndex(bool present, bool now)
{
    m_structuralIndex = present ? 1 : 0;
    if (now)
        writeStructuralIndexFlag();
}

void DbfFile::writeStructuralIndexFlag()
{
    // Nothing is written when the flag was never set, when the table cannot be written or when the
    // header already has it.
    if (m_structuralIndex < 0 || !writable())
        return;
    const std::uint8_t flags = m_structuralIndex ? std::uint8_t(m_tableFlags | fmt::kTableFlagStructuralIndex)
                                                 : std::uint8_t(m_tableFlags & ~fmt::kTableFlagStructuralIndex);
    if (flags == m_tableFlags)
        return;
    m_io->writeAt(fmt::kOffTableFlags, &flags, 1);
    m_tableFlags = flags;
}

// Writes the date only on a new day unless the count changed; the count rides in the same 7-byte
// write because in the DBF layout it follows the 3 date bytes directly.
void DbfFile::touchHeader(bool countChanged)
{
    writeStructuralIndexFlag();
    const QDate today = headerDate();
    if (!countChanged && m_dateWritten == today)
        return;
    unsigned char h[7];
    // Years since 1900 clamped to a byte, which readHeader reads back through its "100 or more"
    // branch.
    h[0] = static_cast<unsigned char>(std::clamp(today.year() - 1900, 0, 255));
    h[1] = static_cast<unsigned char>(today.month());
    h[2] = static_cast<unsigned char>(today.day());
    putLe32(h + 3, m_recordCount);
    m_io->writeAt(fmt::kOffUpdateDate, h, countChanged ? 7 : 3);
    m_dateWritten = today;
    m_lastUpdate = today;
    m_headerCount = m_recordCount;
}

QString DbfFile::refusal() const
{
    // Read-only takes precedence over damage as the reason given.
    if (m_readOnly)
        return QStringLiteral("tabela jest tylko do odczytu");
    return QStringLiteral("tabela jest uszkodzona (%1), zapis wstrzymany").arg(m_damage.join(QStringLiteral("; ")));
}

void DbfFile::checkWritable() const
{
    if (!writable())
        throw EngineError(fileName(), refusal());
}

// Marks the file unsynced so sync flushes it, and for shared opens takes the directory lock; if
// the directory has a change this file is not yet in, the file joins it, releasing the lock again
// when joining throws.
DbfFile::WriteScope::WriteScope(DbfFile &file) : m_file(file)
{
    file.m_unsynced = true;
    if (!file.m_exclusive) {
        file.m_lock->acquire();
        m_locked = true;
    }
    try {
        if (Change *change = file.m_lock->change(); change && !file.m_change)
            change->join(file);
    } catch (...) {
        if (m_locked)
            file.m_lock->release();
        throw;
    }
}

// The destructor must not throw, so a failed release is only logged.
DbfFile::WriteScope::~WriteScope()
{
    if (!m_locked)
        return;
    try {
        m_file.m_lock->release();
    } catch (const EngineError &e) {
        qWarning() << e.message(); // what could not be written out goes with the next write
    }
}

std::uint32_t DbfFile::appendRecord(const char *record)
{
    checkWritable();
    WriteScope scope(*this);
    // The header byte lock serializes appends among shared openers; the Unlock guard releases it
    // on every exit, thrown errors included.
    if (!m_exclusive)
        lockOrThrow(fmt::kLockHeader, QStringLiteral("nagłówek tabeli"));
    struct Unlock {
        DbfFile *f;
        ~Unlock()
        {
            if (!f->m_exclusive)
                f->m_io->unlock(fmt::kLockHeader, 1);
        }
    } unlock{this};

    // For a shared open the count is read again from disk, since another program may have
    // appended.
    std::uint32_t count = m_recordCount;
    if (!m_exclusive) {
        unsigned char c[4];
        if (m_io->readAt(fmt::kOffRecordCount, c, 4) != 4)
            throw EngineError(fileName(), QStringLiteral("nagłówek tabeli jest ucięty"));
        count = le32(c);
        // Another program appended since our last look: believe its count only as far as the file goes.
        if (count != m_recordCount) {
            const std::int64_t whole = std::max<std::int64_t>(0, m_io->size() - m_headerLength) / m_recordLength;
            // A count beyond the whole records in the file, or below ours, is refused rather than
            // written past.
            if (count > whole || count < m_recordCount)
                throw EngineError(fileName(), QStringLiteral("liczba rekordów w nagłówku nie zgadza się z plikiem"));
        }
    }
    // Record and end-of-file mark go out in one write; the thread_local buffer is reused between
    // calls.
    thread_local std::vector<char> buf;
    buf.assign(record, record + m_recordLength);
    buf.push_back(static_cast<char>(fmt::kEndOfFile));
    m_io->writeAt(m_headerLength + std::int64_t(count) * m_recordLength, buf.data(),
                  static_cast<std::int64_t>(buf.size()));
    if (count > m_recordCount)
        m_pages.clear(); // records another program appended are read afresh
    m_recordCount = count + 1;
    // touchHeader(true) writes the new count together with today's date.
    touchHeader(true);
    // Extends the cached page ending just before the new record, when it has room.
    storeInCache(m_recordCount, record);
    // Appends are reported with no old record.
    notify(m_recordCount, nullptr, record);
    return m_recordCount;
}

void DbfFile::writeRecord(std::uint32_t recno, const char *record, const char *oldRecord)
{
    checkWritable();
    WriteScope scope(*this);
    if (recno == 0 || recno > m_recordCount)
        throw EngineError(fileName(), QStringLiteral("nie ma rekordu %1").arg(recno));
    // The index holds keys for what the file holds now, which another instance of the program may have
    // changed since the caller read the record.
    thread_local std::vector<char> current;
    // In shared mode the record's current disk bytes, overlaid with held ones, replace the
    // caller's old record, so observers update index keys from what the file holds.
    if (!m_exclusive) {
        current.resize(size_t(m_recordLength));
        readFromDisk(recno, current.data());
        patchHeld(recno, 1, current.data());
        oldRecord = current.data();
    }
    // Records that existed when the change began are held instead of written; appended ones go to
    // the file, since undoChange truncates them away. Past kHeldLimit held bytes the change is
    // asked to spill.
    if (m_change && recno <= m_change->recordCount) {
        holdRecord(recno, record);
        storeInCache(recno, record);
        notify(recno, oldRecord, record);
        if (m_change->heldBytes > kHeldLimit)
            m_change->change->spill();
        return;
    }
    // Record locks count down from kLockRecordTop: record 1 at top - 1, record 5 at top - 5.
    const std::int64_t lockAt = fmt::kLockRecordTop - recno;
    if (!m_exclusive)
        lockOrThrow(lockAt, QStringLiteral("rekord %1").arg(recno));
    struct Unlock {
        DbfFile *f;
        std::int64_t at;
        ~Unlock()
        {
            if (!f->m_exclusive)
                f->m_io->unlock(at, 1);
        }
    } unlock{this, lockAt};
    m_io->writeAt(m_headerLength + std::int64_t(recno - 1) * m_recordLength, record, m_recordLength);
    touchHeader(false);
    storeInCache(recno, record);
    notify(recno, oldRecord, record);
}

// The first hold of a record saves its disk bytes as the before-image, hands them to the change's
// image and keeps them in before; later holds only replace the held bytes, and heldBytes counts
// each record once.
void DbfFile::holdRecord(std::uint32_t recno, const char *record)
{
    FileChange &c = *m_change;
    if (!c.before.count(recno)) {
        std::vector<char> before(static_cast<size_t>(m_recordLength));
        readFromDisk(recno, before.data());
        c.change->image(*this, recno, before.data());
        c.before.emplace(recno, std::move(before));
    }
    std::vector<char> &slot = c.held[recno];
    if (slot.empty())
        c.heldBytes += size_t(m_recordLength);
    slot.assign(record, record + m_recordLength);
}

const FileChange &DbfFile::beginChange(Change *change, int id)
{
    // Snapshots the record count, file size, header, up to kMaxTail bytes after the last record,
    // and the memo's size and header, which undoChange restores; the memo turns append-only
    // meanwhile.
    auto c = std::make_unique<FileChange>();
    c->change = change;
    c->id = id;
    c->recordCount = m_recordCount;
    c->size = m_io->size();
    c->header.resize(fmt::kHeaderSize);
    // The header buffer is shrunk to what the read returned, so a short file keeps a shorter
    // snapshot.
    c->header.resize(static_cast<qsizetype>(m_io->readAt(0, c->header.data(), fmt::kHeaderSize)));
    const std::int64_t dataEnd = m_headerLength + std::int64_t(m_recordCount) * m_recordLength;
    c->tail.resize(static_cast<qsizetype>(std::clamp<std::int64_t>(c->size - dataEnd, 0, kMaxTail)));
    c->tail.resize(static_cast<qsizetype>(m_io->readAt(dataEnd, c->tail.data(), c->tail.size())));
    if (m_memo) {
        c->memoName = m_memo->fileName();
        c->memoSize = m_memo->fileSize();
        c->memoHeader = m_memo->headerBytes();
        m_memo->setAppendOnly(true);
    }
    m_change = std::move(c);
    return *m_change;
}

// Writes every held record in place, empties the held set and updates the header date.
void DbfFile::writeHeld()
{
    if (!m_change || m_change->held.empty())
        return;
    for (const auto &[recno, bytes] : m_change->held)
        m_io->writeAt(m_headerLength + std::int64_t(recno - 1) * m_recordLength, bytes.data(), m_recordLength);
    m_change->held.clear();
    m_change->heldBytes = 0;
    touchHeader(false);
}

void DbfFile::undoChange()
{
    if (!m_change)
        return;
    FileChange &c = *m_change;
    // Returns early when no record was appended or held and the memo did not grow.
    if (m_recordCount == c.recordCount && c.before.empty() && (!m_memo || m_memo->fileSize() == c.memoSize))
        return; // nothing was written
    // The index (and anyone else watching) first, while the records are still readable as the change left them.
    std::vector<char> current(static_cast<size_t>(m_recordLength));
    // Appended records are reported removed, newest first; readRecord still sees them because the
    // count is not reset yet.
    for (std::uint32_t r = m_recordCount; r > c.recordCount; --r) {
        readRecord(r, current.data());
        for (RecordObserver *o : std::vector<RecordObserver *>(m_observers))
            o->recordRemoved(r, current.data());
    }
    // Each changed record is reported going from its current bytes back to its before-image.
    for (const auto &[recno, before] : c.before) {
        readRecord(recno, current.data());
        notify(recno, current.data(), before.data());
    }
    c.held.clear();
    c.heldBytes = 0;
    // The cache is dropped because its pages hold the changed bytes.
    m_pages.clear();
    m_lastRecno = 0;
    // Then the files: records written in place before they were held back (a spill) get their old bytes.
    for (const auto &[recno, before] : c.before)
        m_io->writeAt(m_headerLength + std::int64_t(recno - 1) * m_recordLength, before.data(), m_recordLength);
    // Header, then size, then the saved tail placed after the old last record.
    m_io->writeAt(0, c.header.constData(), c.header.size());
    m_io->truncate(c.size);
    m_io->writeAt(m_headerLength + std::int64_t(c.recordCount) * m_recordLength, c.tail.constData(), c.tail.size());
    if (m_memo && c.memoSize >= 0)
        m_memo->restore(c.memoSize, c.memoHeader);
    m_recordCount = c.recordCount;
    // The header count comes from the saved header when it reached the count field, otherwise from
    // the saved record count.
    m_headerCount = c.header.size() >= fmt::kOffRecordCount + 4
                        ? le32(reinterpret_cast<const unsigned char *>(c.header.constData()) + fmt::kOffRecordCount)
                        : c.recordCount;
    // An empty date makes the next touchHeader write the date again.
    m_dateWritten = QDate();
}

void DbfFile::endChange()
{
    // Held records still in the change are dropped with it.
    if (m_memo)
        m_memo->setAppendOnly(false);
    m_change.reset();
}

// The header count is kept as read; the usable count is limited to whole records in the file.
void DbfFile::readCount()
{
    unsigned char c[4];
    if (m_io->readAt(fmt::kOffRecordCount, c, 4) != 4)
        return;
    const std::int64_t whole = std::max<std::int64_t>(0, m_io->size() - m_headerLength) / m_recordLength;
    m_headerCount = le32(c);
    m_recordCount = static_cast<std::uint32_t>(std::min<std::int64_t>(m_headerCount, whole));
}

// A damaged table keeps the count readHeader gave it.
void DbfFile::reread()
{
    m_pages.clear();
    m_lastRecno = 0;
    if (m_damage.isEmpty())
        readCount();
}

void DbfFile::sync()
{
    // Only files a WriteScope marked since the last sync are flushed, the memo with them.
    if (!m_unsynced)
        return;
    m_io->flush();
    if (m_memo)
        m_memo->sync();
    m_unsynced = false;
}

void DbfFile::addObserver(RecordObserver *observer)
{
    m_observers.push_back(observer);
}

void DbfFile::removeObserver(RecordObserver *observer)
{
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer), m_observers.end());
}

void DbfFile::notify(std::uint32_t recno, const char *oldRecord, const char *newRecord)
{
    if (m_observers.empty())
        return;
    // Iterates over a copy so an observer may remove itself during the call.
    const auto observers = m_observers; // an observer may remove itself
    for (RecordObserver *o : observers)
        o->recordWritten(recno, oldRecord, newRecord);
}

} // namespace data
