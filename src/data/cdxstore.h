#pragma once
// Pages of one index file: a bounded write-back cache, page allocation and the free-page list.

#include "data/cdxnode.h"

#include <QString>

#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

namespace data {

class IndexIo;

class CdxStore {
public:
    // The free-page list starts at this offset of the file header; each free page holds the next one's
    // offset in its first four bytes, 0 ending the list.
    static constexpr int kFreeListField = 4;
    // A byte of the file header that other writers leave zero. It is set on disk before the first change
    // after a flush can reach the file, and cleared by the flush that has written every change: found set
    // when the file opens, it means a program stopped in the middle of an update.
    static constexpr int kUpdateMarkerField = 496;

    CdxStore(std::unique_ptr<IndexIo> io, std::size_t cachePages);
    ~CdxStore();

    QString fileName() const;
    IndexIo &io() const { return *m_io; }
    // The logical end of the file, counting pages allocated but not yet written.
    std::int64_t end() const { return m_end; }
    // Lays the file out afresh from offset 0 (a new file over an old one).
    void resetEnd() { m_end = 0; }
    bool isPage(std::int64_t offset) const { return offset > 0 && offset % kCdxPageSize == 0 && offset < m_end; }

    void read(std::int64_t offset, CdxPage &page);
    void write(std::int64_t offset, const CdxPage &page);

    // The cached page itself, valid until the next call into the store.
    const CdxPage &page(std::int64_t offset) { return slot(offset, true).page; }
    // A decoded node; throws a damage error when the page is not a sound node.
    CdxNode readNode(std::int64_t offset, int keyLength, char pad);
    // The same into an existing node, reusing its buffers.
    void readNode(std::int64_t offset, int keyLength, char pad, CdxNode &node);
    // Throws a damage error when the node does not fit in its page: a half-written node is never stored.
    void writeNode(const CdxNode &node, char pad);
    // Sets the left or right sibling pointer of a node without decoding it.
    void patchSibling(std::int64_t offset, bool left, std::int32_t value);
    // Sets a node's attributes and both sibling pointers, keeping its entries byte for byte.
    void patchHeader(std::int64_t offset, std::uint16_t attr, std::int32_t left, std::int32_t right);

    std::int64_t allocate();
    // `pages` consecutive new pages at the end of the file (tag headers are two pages).
    std::int64_t allocateAtEnd(int pages);
    void release(std::int64_t offset);

    // Follows the free-page list to its end; throws a damage error on a pointer outside the file or a loop.
    void checkFreeList();
    // The pages on the free-page list, checked as above.
    std::vector<std::int64_t> freePages();

    // Writes dirty pages in file order, the file header last, and flushes the file.
    void flush();
    bool updateInterrupted();
    bool hasChanges() const { return m_updating; }
    [[noreturn]] void damaged(const QString &detail) const;
    std::size_t cachedPages() const { return m_pages.size(); }

private:
    struct Slot {
        std::int64_t offset;
        CdxPage page;
        bool dirty;
    };
    Slot &slot(std::int64_t offset, bool load);
    void evict();
    void markUpdating();

    std::unique_ptr<IndexIo> m_io;
    std::size_t m_capacity;
    std::int64_t m_end = 0;
    bool m_updating = false;
    std::list<Slot> m_pages; // most recently used first
    std::unordered_map<std::int64_t, std::list<Slot>::iterator> m_index;
};

} // namespace data
