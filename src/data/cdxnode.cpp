#include "data/cdxnode.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

namespace data {

void CdxNode::insert(int i, const std::uint8_t *k, std::uint32_t recno, std::uint32_t child)
{
    keys.insert(keys.begin() + std::ptrdiff_t(i) * keyLength, k, k + keyLength);
    recnos.insert(recnos.begin() + i, recno);
    if (!leaf())
        children.insert(children.begin() + i, child);
}

void CdxNode::erase(int i)
{
    keys.erase(keys.begin() + std::ptrdiff_t(i) * keyLength, keys.begin() + std::ptrdiff_t(i + 1) * keyLength);
    recnos.erase(recnos.begin() + i);
    if (!leaf())
        children.erase(children.begin() + i);
}

void CdxNode::setKey(int i, const std::uint8_t *k, std::uint32_t recno)
{
    std::memmove(keys.data() + std::size_t(i) * keyLength, k, keyLength);
    recnos[i] = recno;
}

void CdxNode::moveTail(int from, CdxNode &other)
{
    other.keys.insert(other.keys.end(), keys.begin() + std::ptrdiff_t(from) * keyLength, keys.end());
    other.recnos.insert(other.recnos.end(), recnos.begin() + from, recnos.end());
    keys.resize(std::size_t(from) * keyLength);
    recnos.resize(from);
    if (!leaf()) {
        other.children.insert(other.children.end(), children.begin() + from, children.end());
        children.resize(from);
    }
}

namespace cdxnode {

namespace {

std::uint32_t get32(const CdxPage &p, int at)
{
    return p[at] | (p[at + 1] << 8) | (p[at + 2] << 16) | (std::uint32_t(p[at + 3]) << 24);
}
std::uint16_t get16(const CdxPage &p, int at)
{
    return std::uint16_t(p[at] | (p[at + 1] << 8));
}
std::uint32_t getBig32(const CdxPage &p, int at)
{
    return (std::uint32_t(p[at]) << 24) | (p[at + 1] << 16) | (p[at + 2] << 8) | p[at + 3];
}
void put32(CdxPage &p, int at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[at + i] = std::uint8_t(v >> (8 * i));
}
void put16(CdxPage &p, int at, std::uint16_t v)
{
    p[at] = std::uint8_t(v);
    p[at + 1] = std::uint8_t(v >> 8);
}
void putBig32(CdxPage &p, int at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[at + i] = std::uint8_t(v >> (24 - 8 * i));
}

// Copies and fills of a few bytes: the library calls cost more than the work at these sizes (most keys
// differ from their neighbour in a handful of bytes), and the compiler's inline string instructions too.
inline void copyBytes(std::uint8_t *to, const std::uint8_t *from, int n)
{
    for (; n >= 8; n -= 8, to += 8, from += 8) {
        std::uint64_t chunk;
        std::memcpy(&chunk, from, 8);
        std::memcpy(to, &chunk, 8);
    }
    if (n & 4) {
        std::uint32_t chunk;
        std::memcpy(&chunk, from, 4);
        std::memcpy(to, &chunk, 4);
        to += 4;
        from += 4;
    }
    if (n & 2) {
        to[0] = from[0];
        to[1] = from[1];
        to += 2;
        from += 2;
    }
    if (n & 1)
        to[0] = from[0];
}

inline void fillBytes(std::uint8_t *to, std::uint8_t value, int n)
{
    const std::uint64_t pattern = 0x0101010101010101ull * value;
    for (; n >= 8; n -= 8, to += 8)
        std::memcpy(to, &pattern, 8);
    for (; n > 0; --n)
        *to++ = value;
}

int bitsFor(std::uint32_t value)
{
    return std::max(1, int(std::bit_width(value)));
}

// The widths of a leaf's packed entry: duplicate and trailing counts take the bits the key length needs,
// the record number the rest of the smallest whole number of bytes that still holds the node's largest one.
// Other engines read entries as at least three bytes, so no entry is ever packed into fewer.
struct Layout {
    int recBits, countBits, bytes;
};
constexpr int kMinEntryBytes = 3;
Layout layoutFor(int keyLength, std::uint32_t maxRecno)
{
    const int countBits = bitsFor(std::uint32_t(keyLength));
    const int bytes = std::max(kMinEntryBytes, (bitsFor(maxRecno) + 2 * countBits + 7) / 8);
    return {bytes * 8 - 2 * countBits, countBits, bytes};
}

int trailing(const std::uint8_t *key, int keyLength, char pad)
{
    int n = 0;
    while (n < keyLength && key[keyLength - 1 - n] == std::uint8_t(pad))
        ++n;
    return n;
}

// Leading bytes shared with the previous key, compared at full width: a shared run may reach into the
// blanks that end the previous key (the reader copies them from its expanded form), but never into this
// key's own dropped tail. Other writers pack their leaves this way; packing ours the same keeps a leaf they
// filled to the brim the same size when we encode it again.
int duplicate(const std::uint8_t *prev, const std::uint8_t *key, int trail, int keyLength)
{
    const int limit = keyLength - trail;
    int n = 0;
    while (n < limit && prev[n] == key[n])
        ++n;
    return n;
}

} // namespace

int trailingCount(const std::uint8_t *key, int keyLength, char pad)
{
    return trailing(key, keyLength, pad);
}
int duplicateCount(const std::uint8_t *prev, const std::uint8_t *key, int trail, int keyLength)
{
    return duplicate(prev, key, trail, keyLength);
}
int entryBytes(int keyLength, std::uint32_t maxRecno)
{
    return layoutFor(keyLength, maxRecno).bytes;
}

namespace {

bool validPointer(std::int64_t value, std::int64_t fileEnd)
{
    return value > 0 && value % kCdxPageSize == 0 && value + kCdxPageSize <= fileEnd;
}

} // namespace

bool decode(const CdxPage &p, int keyLength, char pad, std::int64_t fileEnd, CdxNode &node, QString &error)
{
    node.keyLength = keyLength;
    node.attr = get16(p, 0);
    const int count = get16(p, 2);
    node.left = std::int32_t(get32(p, 4));
    node.right = std::int32_t(get32(p, 8));
    node.children.clear();
    if (node.attr > 7) {
        error = QStringLiteral("nieznany rodzaj węzła %1").arg(node.attr);
        return false;
    }
    for (const std::int32_t sibling : {node.left, node.right}) {
        if (sibling != -1 && !validPointer(sibling, fileEnd)) {
            error = QStringLiteral("błędne dowiązanie węzła sąsiedniego");
            return false;
        }
    }
    node.keys.resize(std::size_t(count) * keyLength);
    node.recnos.resize(count);
    if (!node.leaf()) {
        if (count * (keyLength + 8) > kInteriorArea) {
            error = QStringLiteral("za dużo kluczy w węźle");
            return false;
        }
        node.children.resize(count);
        for (int i = 0; i < count; ++i) {
            const int at = 12 + i * (keyLength + 8);
            std::memcpy(node.keys.data() + std::size_t(i) * keyLength, p.data() + at, keyLength);
            node.recnos[i] = getBig32(p, at + keyLength);
            node.children[i] = getBig32(p, at + keyLength + 4);
            if (!validPointer(node.children[i], fileEnd)) {
                error = QStringLiteral("błędne dowiązanie do węzła podrzędnego");
                return false;
            }
        }
        return true;
    }
    const int recBits = p[20], dupBits = p[21], trailBits = p[22], bytes = p[23];
    if (bytes < 1 || bytes > 8 || recBits < 1 || recBits > 32 || dupBits > 8 || trailBits > 8 ||
        recBits + dupBits + trailBits > bytes * 8 || 24 + count * bytes > kCdxPageSize) {
        error = QStringLiteral("błędny nagłówek liścia");
        return false;
    }
    const std::uint64_t recMask = (std::uint64_t(1) << recBits) - 1;
    const std::uint64_t dupMask = (std::uint64_t(1) << dupBits) - 1;
    const std::uint64_t trailMask = (std::uint64_t(1) << trailBits) - 1;
    int end = kCdxPageSize;
    const int entriesEnd = 24 + count * bytes;
    std::uint8_t *out = node.keys.data();
    for (int i = 0; i < count; ++i) {
        std::uint64_t v = 0;
        for (int b = bytes - 1; b >= 0; --b)
            v = (v << 8) | p[24 + i * bytes + b];
        node.recnos[i] = std::uint32_t(v & recMask);
        const int dup = int((v >> recBits) & dupMask);
        const int trail = int((v >> (recBits + dupBits)) & trailMask);
        const int stored = keyLength - dup - trail;
        if (stored < 0 || (i == 0 && dup > 0) || end - stored < entriesEnd) {
            error = QStringLiteral("błędny wpis w liściu");
            return false;
        }
        end -= stored;
        copyBytes(out, out - keyLength, dup);
        copyBytes(out + dup, p.data() + end, stored);
        fillBytes(out + dup + stored, std::uint8_t(pad), trail);
        out += keyLength;
    }
    return true;
}

int leafBytes(const CdxNode &node, int from, int to, char pad)
{
    const int keyLength = node.keyLength;
    std::uint32_t maxRecno = 0;
    int keyBytes = 0;
    for (int i = from; i < to; ++i) {
        maxRecno = std::max(maxRecno, node.recnos[i]);
        const int trail = trailing(node.key(i), keyLength, pad);
        const int dup = i == from ? 0 : duplicate(node.key(i - 1), node.key(i), trail, keyLength);
        keyBytes += keyLength - dup - trail;
    }
    return keyBytes + (to - from) * layoutFor(keyLength, maxRecno).bytes;
}

bool fits(const CdxNode &node, char pad)
{
    if (node.leaf())
        return leafBytes(node, 0, node.count(), pad) <= kLeafArea;
    return node.count() <= interiorCapacity(node.keyLength);
}

bool encode(const CdxNode &node, char pad, CdxPage &p)
{
    if (!node.leaf() && node.count() > interiorCapacity(node.keyLength))
        return false;
    p.fill(0);
    const int count = node.count();
    const int keyLength = node.keyLength;
    put16(p, 0, node.attr);
    put16(p, 2, std::uint16_t(count));
    put32(p, 4, std::uint32_t(node.left));
    put32(p, 8, std::uint32_t(node.right));
    if (!node.leaf()) {
        for (int i = 0; i < count; ++i) {
            const int at = 12 + i * (keyLength + 8);
            std::memcpy(p.data() + at, node.key(i), keyLength);
            putBig32(p, at + keyLength, node.recnos[i]);
            putBig32(p, at + keyLength + 4, node.children[i]);
        }
        return true;
    }
    const std::uint32_t maxRecno = count ? *std::max_element(node.recnos.begin(), node.recnos.end()) : 0;
    const Layout layout = layoutFor(keyLength, maxRecno);
    if (24 + count * layout.bytes > kCdxPageSize)
        return false;
    const std::uint64_t countMask = (std::uint64_t(1) << layout.countBits) - 1;
    put32(p, 14, std::uint32_t(std::min<std::uint64_t>((std::uint64_t(1) << layout.recBits) - 1, 0xFFFFFFFFu)));
    p[18] = std::uint8_t(countMask);
    p[19] = std::uint8_t(countMask);
    p[20] = std::uint8_t(layout.recBits);
    p[21] = std::uint8_t(layout.countBits);
    p[22] = std::uint8_t(layout.countBits);
    p[23] = std::uint8_t(layout.bytes);
    int end = kCdxPageSize;
    for (int i = 0; i < count; ++i) {
        const int trail = trailing(node.key(i), keyLength, pad);
        const int dup = i == 0 ? 0 : duplicate(node.key(i - 1), node.key(i), trail, keyLength);
        const int stored = keyLength - dup - trail;
        if (end - stored < 24 + count * layout.bytes)
            return false;
        end -= stored;
        copyBytes(p.data() + end, node.key(i) + dup, stored);
        const std::uint64_t v = node.recnos[i] | (std::uint64_t(dup) << layout.recBits) |
                                (std::uint64_t(trail) << (layout.recBits + layout.countBits));
        for (int b = 0; b < layout.bytes; ++b)
            p[24 + i * layout.bytes + b] = std::uint8_t(v >> (8 * b));
    }
    put16(p, 12, std::uint16_t(end - 24 - count * layout.bytes));
    return true;
}

namespace {

// Evenly sized pieces of at most `capacity` entries.
std::vector<int> interiorCuts(int count, int capacity, bool keepLeftFull)
{
    if (keepLeftFull && count - 1 <= capacity)
        return {count - 1};
    const int pieces = (count + capacity - 1) / capacity;
    std::vector<int> out;
    for (int k = 1; k < pieces; ++k)
        out.push_back(int(std::int64_t(count) * k / pieces));
    return out;
}

} // namespace

std::vector<int> cuts(const CdxNode &node, char pad, bool keepLeftFull)
{
    const int count = node.count();
    if (count < 2)
        return {};
    if (!node.leaf())
        return interiorCuts(count, std::max(1, interiorCapacity(node.keyLength)), keepLeftFull);
    const int kl = node.keyLength;
    // The bytes of any run [a, b) come from running sums: the first key of a piece is stored whole, every
    // later one less what it shares with the key before it.
    std::vector<int> whole(count), shared(count + 1, 0);
    for (int i = 0; i < count; ++i) {
        const int trail = trailing(node.key(i), kl, pad);
        whole[i] = kl - trail;
        const int dup = i == 0 ? 0 : duplicate(node.key(i - 1), node.key(i), trail, kl);
        shared[i + 1] = shared[i] + kl - dup - trail;
    }
    auto keyBytes = [&](int a, int b) { return whole[a] + shared[b] - shared[a + 1]; };
    std::vector<std::uint32_t> maxLeft(count + 1, 0), maxRight(count + 1, 0);
    for (int i = 0; i < count; ++i)
        maxLeft[i + 1] = std::max(maxLeft[i], node.recnos[i]);
    for (int i = count - 1; i >= 0; --i)
        maxRight[i] = std::max(maxRight[i + 1], node.recnos[i]);
    auto leftBytes = [&](int s) { return keyBytes(0, s) + s * layoutFor(kl, maxLeft[s]).bytes; };
    auto rightBytes = [&](int s) { return keyBytes(s, count) + (count - s) * layoutFor(kl, maxRight[s]).bytes; };

    if (keepLeftFull && leftBytes(count - 1) <= kLeafArea && rightBytes(count - 1) <= kLeafArea)
        return {count - 1};
    int best = -1, bestGap = 0;
    for (int s = 1; s < count; ++s) {
        const int left = leftBytes(s), right = rightBytes(s);
        if (left > kLeafArea || right > kLeafArea)
            continue;
        const int gap = std::abs(left - right);
        if (best < 0 || gap < bestGap)
            best = s, bestGap = gap;
    }
    if (best > 0)
        return {best};
    // No two pieces hold it (keys that share little, a leaf another writer packed tighter): as many as it
    // takes, each filled in turn.
    std::vector<int> out;
    for (int from = 0; from < count;) {
        int to = from + 1;
        std::uint32_t maxRecno = node.recnos[from];
        while (to < count) {
            const std::uint32_t m = std::max(maxRecno, node.recnos[to]);
            if (keyBytes(from, to + 1) + (to + 1 - from) * layoutFor(kl, m).bytes > kLeafArea)
                break;
            maxRecno = m;
            ++to;
        }
        if (to < count)
            out.push_back(to);
        from = to;
    }
    return out;
}

} // namespace cdxnode
} // namespace data
