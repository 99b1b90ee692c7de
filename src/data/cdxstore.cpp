/*
 * Keeps a bounded number of index pages in memory, most recently used first, with a hash map from
 * file offset to list position so a page is found without a scan. Writes change only the cached
 * copy and mark it dirty; a dirty page reaches the file when it is evicted or at flush. The first
 * change after a flush writes the header page with its update marker set straight to the file, and
 * flush writes the other dirty pages in offset order before writing the header with the marker
 * cleared. Pages come from the free-page list rooted in the header or from the logical end of the
 * file, and released pages are pushed onto that list.
 */
#include "data/cdxstore.h"

#include "data/cdxerror.h"
#include "data/cdxio.h"

#include <algorithm>
#include <vector>

namespace data {

// At least eight pages are cached, whatever the caller asks for.
CdxStore::CdxStore(std::unique_ptr<IndexIo> io, std::size_t cachePages)
    : m_io(std::move(io)), m_capacity(std::max<std::size_t>(cachePages, 8))
{
    const std::int64_t size = m_io->size();
    // A partial last page counts as a whole one: a file of two and a half pages ends after the
    // third page.
    m_end = (size + kCdxPageSize - 1) / kCdxPageSize * kCdxPageSize;
}

CdxStore::~CdxStore() = default;

QString CdxStore::fileName() const
{
    return m_io->name();
}

void CdxStore::damaged(const QString &detail) const
{
    throw CdxError(CdxError::Kind::Damaged, m_io->name(), detail);
}

CdxStore::Slot &CdxStore::slot(std::int64_t offset, bool load)
{
    if (auto found = m_index.find(offset); found != m_index.end()) {
        // splice moves the hit to the front without invalidating the iterators stored in m_index.
        m_pages.splice(m_pages.begin(), m_pages, found->second);
        return m_pages.front();
    }
    // Eviction comes before the new slot is added, so the new slot is never the one dropped.
    if (m_pages.size() >= m_capacity)
        evict();
    // A slot that is not loaded starts as a zero page, which the caller then replaces whole.
    m_pages.push_front(Slot{offset, {}, false});
    Slot &s = m_pages.front();
    m_index.emplace(offset, m_pages.begin());
    if (load) {
        s.page.fill(0);
        try {
            // A short read is a page past the end of a truncated file: it stays zero and fails to decode.
            m_io->readAt(offset, s.page.data(), kCdxPageSize);
        } catch (...) {
            // A failed read leaves no half-filled slot behind in the list or the map.
            m_index.erase(offset);
            m_pages.pop_front();
            throw;
        }
    }
    return s;
}

void CdxStore::evict()
{
    // The back of the list is the least recently used page; a dirty one is written out before it
    // is dropped.
    Slot &victim = m_pages.back();
    if (victim.dirty)
        m_io->writeAt(victim.offset, victim.page.data(), kCdxPageSize);
    m_index.erase(victim.offset);
    m_pages.pop_back();
}

void CdxStore::read(std::int64_t offset, CdxPage &page)
{
    page = slot(offset, true).page;
}

void CdxStore::markUpdating()
{
    if (m_updating)
        return;
    // The marker goes to the file at once, not only to the cache, so it is on disk before eviction
    // or flush can write any changed page; the cached header stays dirty.
    Slot &header = slot(0, true);
    header.page[kUpdateMarkerField] = 1;
    header.dirty = true;
    m_io->writeAt(0, header.page.data(), kCdxPageSize);
    m_updating = true;
}

bool CdxStore::updateInterrupted()
{
    return slot(0, true).page[kUpdateMarkerField] != 0;
}

void CdxStore::write(std::int64_t offset, const CdxPage &page)
{
    markUpdating();
    // load is false because the whole page is replaced.
    Slot &s = slot(offset, false);
    s.page = page;
    s.dirty = true;
    // A caller's copy of the header may have been read before the marker was set; setting it again
    // keeps an evicted header from clearing the marker on disk before flush.
    if (offset == 0)
        s.page[kUpdateMarkerField] = 1;
    // Writing past the logical end moves the end along.
    m_end = std::max(m_end, offset + kCdxPageSize);
}

CdxNode CdxStore::readNode(std::int64_t offset, int keyLength, char pad)
{
    CdxNode node;
    readNode(offset, keyLength, pad, node);
    return node;
}

void CdxStore::readNode(std::int64_t offset, int keyLength, char pad, CdxNode &node)
{
    if (!isPage(offset))
        damaged(QStringLiteral("dowiązanie poza plikiem (%1)").arg(offset));
    QString error;
    // Decoding reads the cached page in place, so no other store call may come between page() and
    // decode; m_end lets decode test the links it finds.
    if (!cdxnode::decode(page(offset), keyLength, pad, m_end, node, error))
        damaged(QStringLiteral("%1 (węzeł %2)").arg(error).arg(offset));
    node.page = offset;
}

void CdxStore::writeNode(const CdxNode &node, char pad)
{
    CdxPage page;
    if (!cdxnode::encode(node, pad, page))
        damaged(QStringLiteral("węzeł nie mieści się na stronie (%1)").arg(node.page));
    write(node.page, page);
}

void CdxStore::patchSibling(std::int64_t offset, bool left, std::int32_t value)
{
    if (!isPage(offset))
        damaged(QStringLiteral("dowiązanie poza plikiem (%1)").arg(offset));
    // The marker is set before slot() is called, so the reference slot() returns is not followed
    // by another cache call.
    markUpdating();
    Slot &s = slot(offset, true);
    // Sibling links are little-endian at bytes 4 and 8; -1 is stored as four 0xFF bytes.
    const int at = left ? 4 : 8;
    for (int i = 0; i < 4; ++i)
        s.page[at + i] = std::uint8_t(std::uint32_t(value) >> (8 * i));
    s.dirty = true;
}

void CdxStore::patchHeader(std::int64_t offset, std::uint16_t attr, std::int32_t left, std::int32_t right)
{
    if (!isPage(offset))
        damaged(QStringLiteral("dowiązanie poza plikiem (%1)").arg(offset));
    markUpdating();
    Slot &s = slot(offset, true);
    s.page[0] = std::uint8_t(attr);
    s.page[1] = std::uint8_t(attr >> 8);
    for (int i = 0; i < 4; ++i) {
        s.page[4 + i] = std::uint8_t(std::uint32_t(left) >> (8 * i));
        s.page[8 + i] = std::uint8_t(std::uint32_t(right) >> (8 * i));
    }
    s.dirty = true;
}

namespace {

std::int64_t nextFree(const CdxPage &page, int at)
{
    // The top byte is widened first, so the result stays within 0..0xFFFFFFFF and a stored -1
    // reads as 0xFFFFFFFF.
    return page[at] | (page[at + 1] << 8) | (page[at + 2] << 16) | (std::int64_t(page[at + 3]) << 24);
}

// 0 and -1 both end the list.
bool endOfList(std::int64_t link)
{
    return link == 0 || link == 0xFFFFFFFF;
}

} // namespace

std::vector<std::int64_t> CdxStore::freePages()
{
    std::vector<std::int64_t> pages;
    CdxPage page;
    read(0, page);
    std::int64_t link = nextFree(page, kFreeListField);
    // A list with more links than the file has pages must revisit a page: with an end of ten
    // pages, an eleventh step is rejected.
    for (std::int64_t steps = 0; !endOfList(link); ++steps) {
        // The two pages of the file header are never free.
        if (!isPage(link) || link < 2 * kCdxPageSize || steps > m_end / kCdxPageSize)
            damaged(QStringLiteral("błędna lista wolnych stron"));
        pages.push_back(link);
        read(link, page);
        link = nextFree(page, 0);
    }
    return pages;
}

void CdxStore::checkFreeList()
{
    freePages();
}

std::int64_t CdxStore::allocate()
{
    CdxPage header;
    read(0, header);
    const std::int64_t head = nextFree(header, kFreeListField);
    // An empty list grows the file by one page.
    if (endOfList(head))
        return allocateAtEnd(1);
    if (!isPage(head) || head < 2 * kCdxPageSize)
        damaged(QStringLiteral("błędna lista wolnych stron"));
    CdxPage freed;
    read(head, freed);
    // The head is popped: the header takes the link from the first four bytes of the page handed
    // out, whose old contents are left for the caller to overwrite.
    for (int i = 0; i < 4; ++i)
        header[kFreeListField + i] = freed[i];
    write(0, header);
    return head;
}

std::int64_t CdxStore::allocateAtEnd(int pages)
{
    const std::int64_t at = m_end;
    m_end += std::int64_t(pages) * kCdxPageSize;
    CdxPage zero{};
    for (int i = 0; i < pages; ++i)
        write(at + i * kCdxPageSize, zero);
    return at;
}

void CdxStore::release(std::int64_t offset)
{
    CdxPage header;
    read(0, header);
    CdxPage freed{};
    // Pushing onto the list: the released page gets the old head as its link and zeros elsewhere,
    // and the header then points at it.
    for (int i = 0; i < 4; ++i) {
        freed[i] = header[kFreeListField + i];
        header[kFreeListField + i] = std::uint8_t(std::uint64_t(offset) >> (8 * i));
    }
    write(offset, freed);
    write(0, header);
}

void CdxStore::flush()
{
    // With no change since the last flush only the device is flushed; the header is not rewritten.
    if (!m_updating) {
        m_io->flush();
        return;
    }
    std::vector<Slot *> dirty;
    // The header is left out here so that it is written after all the other pages.
    for (Slot &s : m_pages)
        if (s.dirty && s.offset != 0)
            dirty.push_back(&s);
    std::sort(dirty.begin(), dirty.end(), [](const Slot *a, const Slot *b) { return a->offset < b->offset; });
    // Neighbouring pages go out in one write: a bulk build leaves long runs of them.
    std::vector<std::uint8_t> run;
    std::size_t i = 0;
    while (i < dirty.size()) {
        std::size_t j = i;
        run.clear();
        // Consecutive offsets join one run: dirty pages 3, 4, 5 and 9 go out as a three-page write
        // at page 3 and a one-page write at page 9.
        while (j < dirty.size() && dirty[j]->offset == dirty[i]->offset + std::int64_t(j - i) * kCdxPageSize) {
            run.insert(run.end(), dirty[j]->page.begin(), dirty[j]->page.end());
            ++j;
        }
        m_io->writeAt(dirty[i]->offset, run.data(), std::int64_t(run.size()));
        for (std::size_t k = i; k < j; ++k)
            dirty[k]->dirty = false;
        i = j;
    }
    // Everything else is written: the header goes last, its marker cleared.
    Slot &header = slot(0, true);
    header.page[kUpdateMarkerField] = 0;
    m_io->writeAt(0, header.page.data(), kCdxPageSize);
    header.dirty = false;
    m_updating = false;
    m_io->flush();
}

} // namespace data
