/*
 * Collects fixed-size entries, each the key bytes followed by the record number in big-endian
 * order, in one byte buffer. Whenever the buffer reaches its entry budget it is sorted and written
 * out as a run to a temporary file. Sorting permutes an array of slots that hold each entry's
 * first sixteen bytes as two integers plus its buffer index, so most comparisons are plain integer
 * ones. drain either hands the sorted buffer straight to the sink when nothing was spilled, or
 * spills the rest and merges the runs through a heap of RunReader objects that read their files
 * back block by block. Entries are added, then drained once; drain leaves the sorter empty for
 * reuse.
 */
#include "data/cdxsort.h"

#include "data/cdxerror.h"
#include "data/collation.h"

#include <QDir>
#include <QTemporaryFile>

#include <algorithm>
#include <cstring>
#include <queue>

namespace data {

namespace {

// Size of the blocks a run is written and read in: 64 KiB.
constexpr std::size_t kRunBlock = 1u << 16;

// A failure to open, seek, read, write or flush a run ends here, as an Io error naming the
// temporary directory.
[[noreturn]] void spillFailed()
{
    throw CdxError(CdxError::Kind::Io, QDir::tempPath(), QStringLiteral("nie można zapisać pliku tymczasowego"));
}

// Reads one sorted run back in blocks.
class RunReader {
public:
    RunReader(QTemporaryFile &file, int entrySize) : m_file(file), m_entrySize(entrySize)
    {
        // The run was just written, so its position is at the end; reading starts over from the
        // first entry.
        if (!m_file.seek(0))
            spillFailed();
        // The block holds whole entries only: with 14-byte entries it is 65536 / 14 * 14 = 65534
        // bytes plus one entry more, 65548 bytes.
        m_block.resize(kRunBlock / entrySize * entrySize + entrySize);
        refill();
    }
    // Becomes true once a refill brought no whole entry, which means the run is used up.
    bool atEnd() const { return m_pos >= m_filled; }
    const std::uint8_t *current() const { return m_block.data() + m_pos; }
    void advance()
    {
        m_pos += m_entrySize;
        if (m_pos >= m_filled)
            refill();
    }

private:
    void refill()
    {
        const qint64 got = m_file.read(reinterpret_cast<char *>(m_block.data()), qint64(m_block.size()));
        if (got < 0)
            spillFailed();
        // Bytes of a trailing partial entry are not counted; an m_filled of zero marks the end of
        // the run.
        m_filled = std::size_t(got) / m_entrySize * m_entrySize;
        m_pos = 0;
    }

    QTemporaryFile &m_file;
    int m_entrySize;
    std::vector<std::uint8_t> m_block;
    std::size_t m_pos = 0;
    std::size_t m_filled = 0;
};

// Eight bytes of an entry from `from` as one number; key bytes of a character key (those before
// `polishEnd`) as their places in the Polish order, so that the numbers compare as the entries do.
std::uint64_t bigEndianAt(const std::uint8_t *entry, int from, int entrySize, int polishEnd)
{
    // Bytes past the entry's end count as zero for every entry of one sorter, so they never decide
    // an order. Example: with a 6-byte key the entry is 10 bytes, and the number starting at byte
    // 8 holds bytes 8 and 9 (the last two of the record number) followed by six zeros.
    std::uint64_t v = 0;
    for (int i = from; i < from + 8; ++i) {
        const std::uint8_t b = i < entrySize ? entry[i] : 0;
        v = (v << 8) | (i < polishEnd ? collation::kWeight[b] : b);
    }
    return v;
}

} // namespace

// Each buffered entry costs its bytes plus one Slot during the sort, so the budget is divided by
// both, keeping at least 1024 entries. Example: the default 48 MiB with a 10-byte key (14-byte
// entries) and a 24-byte Slot gives 50331648 / 38 = 1324517 entries.
CdxSorter::CdxSorter(int keyLength, bool polish, std::size_t memoryBudget)
    : m_keyLength(keyLength), m_polish(polish), m_entrySize(keyLength + 4),
      m_budgetEntries(std::max<std::size_t>(memoryBudget / (m_entrySize + sizeof(Slot)), 1024))
{
}

CdxSorter::~CdxSorter() = default;

void CdxSorter::add(const char *key, std::uint32_t recno)
{
    // Capacity is zero on the first add and again after a spill or drain has released the buffer.
    if (m_buffer.capacity() == 0)
        m_buffer.reserve(m_budgetEntries * m_entrySize); // pages are only touched as entries arrive
    const std::size_t at = m_buffer.size();
    m_buffer.resize(at + m_entrySize);
    std::memcpy(m_buffer.data() + at, key, m_keyLength);
    // The record number is stored big-endian so that a byte comparison of the tail orders entries
    // by record number.
    for (int i = 0; i < 4; ++i)
        m_buffer[at + m_keyLength + i] = std::uint8_t(recno >> (24 - 8 * i));
    ++m_count;
    // Reaching the budget writes the whole buffer as one sorted run and empties it.
    if (m_buffer.size() / m_entrySize >= m_budgetEntries)
        spill();
}

int CdxSorter::compareEntries(const std::uint8_t *a, const std::uint8_t *b, int from) const
{
    // Character keys compare the rest of the key by collation first; only when that is equal does
    // the byte comparison go on, from the record number.
    if (m_polish && from < m_keyLength) {
        if (const int c = collation::compare(a + from, b + from, std::size_t(m_keyLength - from)))
            return c;
        from = m_keyLength;
    }
    // Without the Polish order, the rest of the key and the record number are compared as raw
    // bytes in one call.
    return std::memcmp(a + from, b + from, std::size_t(m_entrySize - from));
}

void CdxSorter::sortBuffer()
{
    const std::size_t n = m_buffer.size() / m_entrySize;
    // A polishEnd of zero keeps every byte raw in bigEndianAt.
    const int polishEnd = m_polish ? m_keyLength : 0;
    m_slots.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t *entry = m_buffer.data() + i * m_entrySize;
        m_slots[i] = {bigEndianAt(entry, 0, m_entrySize, polishEnd), bigEndianAt(entry, 8, m_entrySize, polishEnd),
                      std::uint32_t(i)};
    }
    const std::uint8_t *base = m_buffer.data();
    const int size = m_entrySize;
    // Equal head and next mean equal first sixteen bytes; an entry of at most 16 bytes is then
    // wholly equal, so only longer entries go on to compareEntries from byte 16.
    std::sort(m_slots.begin(), m_slots.end(), [this, base, size](const Slot &a, const Slot &b) {
        if (a.head != b.head)
            return a.head < b.head;
        if (a.next != b.next)
            return a.next < b.next;
        return size > 16 &&
               compareEntries(base + std::size_t(a.index) * size, base + std::size_t(b.index) * size, 16) < 0;
    });
}

void CdxSorter::spill()
{
    sortBuffer();
    // The file object stays open in m_runs, which keeps the run on disk until drain clears the
    // list.
    auto run = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/norvata-index-XXXXXX"));
    if (!run->open())
        spillFailed();
    std::vector<std::uint8_t> block;
    block.reserve(kRunBlock + m_entrySize);
    for (const Slot &s : m_slots) {
        const std::uint8_t *entry = m_buffer.data() + std::size_t(s.index) * m_entrySize;
        block.insert(block.end(), entry, entry + m_entrySize);
        // Entries gather into blocks of at least kRunBlock bytes, so a run goes out in few large
        // writes; the remainder is written after the loop.
        if (block.size() >= kRunBlock) {
            if (run->write(reinterpret_cast<const char *>(block.data()), qint64(block.size())) != qint64(block.size()))
                spillFailed();
            block.clear();
        }
    }
    if (!block.empty() &&
        run->write(reinterpret_cast<const char *>(block.data()), qint64(block.size())) != qint64(block.size()))
        spillFailed();
    if (!run->flush())
        spillFailed();
    m_runs.push_back(std::move(run));
    // The buffer and slots are released so the memory is free between runs; add reserves the
    // budget again on the next entry.
    m_buffer.clear();
    m_buffer.shrink_to_fit();
    m_slots.clear();
    m_slots.shrink_to_fit();
}

void CdxSorter::drain(const std::function<void(const std::uint8_t *, std::uint32_t)> &sink)
{
    const int kl = m_keyLength;
    auto recnoOf = [kl](const std::uint8_t *entry) {
        return (std::uint32_t(entry[kl]) << 24) | (entry[kl + 1] << 16) | (entry[kl + 2] << 8) | entry[kl + 3];
    };
    auto deliver = [&](const std::uint8_t *entry) { sink(entry, recnoOf(entry)); };
    // Nothing was spilled: the buffer is sorted in memory and no temporary file is used.
    if (m_runs.empty()) {
        sortBuffer();
        for (const Slot &s : m_slots)
            deliver(m_buffer.data() + std::size_t(s.index) * m_entrySize);
    } else {
        // The unspilled rest becomes one more run, so the merge finds all entries in files.
        if (!m_buffer.empty())
            spill();
        std::vector<RunReader> readers;
        readers.reserve(m_runs.size());
        for (auto &run : m_runs)
            readers.emplace_back(*run, m_entrySize);
        // A priority_queue puts its greatest element on top, so ordering by "later" puts the
        // reader with the smallest current entry there.
        auto later = [this, &readers](std::size_t a, std::size_t b) {
            return compareEntries(readers[a].current(), readers[b].current(), 0) > 0;
        };
        std::priority_queue<std::size_t, std::vector<std::size_t>, decltype(later)> heap(later);
        for (std::size_t i = 0; i < readers.size(); ++i)
            if (!readers[i].atEnd())
                heap.push(i);
        // Each step delivers the smallest current entry and puts its reader back only while it has
        // entries left; runs (1, 4) and (2, 3) deliver 1, 2, 3, 4.
        while (!heap.empty()) {
            const std::size_t i = heap.top();
            heap.pop();
            deliver(readers[i].current());
            readers[i].advance();
            if (!readers[i].atEnd())
                heap.push(i);
        }
    }
    // Clearing m_runs destroys the QTemporaryFile objects, which remove their files, and the count
    // restarts at zero.
    m_buffer.clear();
    m_buffer.shrink_to_fit();
    m_slots.clear();
    m_slots.shrink_to_fit();
    m_runs.clear();
    m_count = 0;
}

} // namespace data
