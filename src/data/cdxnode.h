#pragma once
// One 512-byte node of a compact index B-tree, decoded, and the codec of its two page layouts.

#include "data/collation.h"

#include <QString>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace data {

constexpr int kCdxPageSize = 512;
using CdxPage = std::array<std::uint8_t, kCdxPageSize>;

// Node attribute bits; other engines set further bits of their own, which readers ignore.
constexpr std::uint16_t kCdxRootNode = 1;
constexpr std::uint16_t kCdxLeafNode = 2;

// A node with every key expanded to the full key width. Interior entries carry the largest key (and its
// record number) of the child they point to.
struct CdxNode {
    std::int64_t page = -1;
    std::uint16_t attr = 0;
    std::int32_t left = -1;
    std::int32_t right = -1;
    int keyLength = 0;
    std::vector<std::uint8_t> keys;
    std::vector<std::uint32_t> recnos;
    std::vector<std::uint32_t> children; // interior nodes only

    bool leaf() const { return attr & kCdxLeafNode; }
    bool root() const { return attr & kCdxRootNode; }
    int count() const { return int(recnos.size()); }
    const std::uint8_t *key(int i) const { return keys.data() + std::size_t(i) * keyLength; }
    const std::uint8_t *lastKey() const { return key(count() - 1); }
    std::uint32_t lastRecno() const { return recnos.back(); }

    void insert(int i, const std::uint8_t *key, std::uint32_t recno, std::uint32_t child = 0);
    void erase(int i);
    void setKey(int i, const std::uint8_t *key, std::uint32_t recno);
    // Moves entries [from, count) to the end of `other`.
    void moveTail(int from, CdxNode &other);
};

// Key order: character keys in the Polish alphabetical order (`polish`), every other key type byte by byte.
// Either way keys are equal exactly when their bytes are.
inline int compareKeys(const std::uint8_t *a, const std::uint8_t *b, int length, bool polish)
{
    return polish ? collation::compare(a, b, std::size_t(length)) : std::memcmp(a, b, std::size_t(length));
}

// Entry order: keys, then record number.
inline int compareEntry(const std::uint8_t *a, std::uint32_t recA, const std::uint8_t *b, std::uint32_t recB,
                        int keyLength, bool polish)
{
    if (const int c = compareKeys(a, b, keyLength, polish))
        return c;
    return recA < recB ? -1 : recA > recB ? 1 : 0;
}

namespace cdxnode {

constexpr int kLeafArea = kCdxPageSize - 24;     // bytes for entries and key bytes in a leaf
constexpr int kInteriorArea = kCdxPageSize - 12; // bytes for fixed-width entries in an interior node
inline int interiorCapacity(int keyLength)
{
    return kInteriorArea / (keyLength + 8);
}

// Pieces of the leaf encoding, for packing leaves one entry at a time.
int trailingCount(const std::uint8_t *key, int keyLength, char pad);
// Leading bytes a key shares with the key before it in the leaf; see the encoder.
int duplicateCount(const std::uint8_t *prev, const std::uint8_t *key, int trail, int keyLength);
int entryBytes(int keyLength, std::uint32_t maxRecno);

// Decodes a page; on any inconsistency returns false with a short Polish reason in `error`.
bool decode(const CdxPage &page, int keyLength, char pad, std::int64_t fileEnd, CdxNode &node, QString &error);
// Bytes the entries [from, to) of a leaf take in the leaf area when stored as one node.
int leafBytes(const CdxNode &node, int from, int to, char pad);
bool fits(const CdxNode &node, char pad);
// Encodes a node that fits in a page; false (the page then holds nothing useful) when it does not.
[[nodiscard]] bool encode(const CdxNode &node, char pad, CdxPage &page);
// Where to cut a node that does not fit into pieces that each do: the first entry of every piece after the
// first, in ascending order. Two pieces of about equal size when two can hold it; with `keepLeftFull` (an
// entry appended at the right edge of the tree) the last entry alone goes right, so that loading records
// in key order leaves full pages behind.
std::vector<int> cuts(const CdxNode &node, char pad, bool keepLeftFull);

} // namespace cdxnode
} // namespace data
