/*
 * Maintains one tag: a tree of nodes in store pages, ordered by key and then record number, with a
 * two-page header made of a fields page and a pool of expression text. CdxTag finds the path from
 * the root to a leaf for an entry and edits the leaf, and settle then rewrites the changed nodes
 * from the bottom up, splitting nodes that outgrow their page, merging or releasing thin and empty
 * ones, and moving the root up or down. build drops the whole tree and lets TreeWriter pack sorted
 * entries from a CdxSorter into full leaves and interior levels, left to right. CdxCursor steps
 * through leaves by their sibling links; insert, remove, build and reload raise a change counter,
 * and a cursor that sees a new value finds its entry again before moving.
 */
#include "data/cdxtag.h"

#include "core/cp1250.h"
#include "data/cdxerror.h"
#include "data/cdxsort.h"
#include "data/cdxstore.h"

#include <algorithm>
#include <unordered_set>

namespace data {

namespace {

// Offsets in a tag header (two pages: fields, then the expression pool).
constexpr int kRootField = 0;
constexpr int kKeyLengthField = 12;
constexpr int kOptionsField = 14;
constexpr int kSignatureField = 15;
constexpr int kOrderField = 502;
constexpr int kKeyPoolField = 504;
constexpr int kForLengthField = 506;
constexpr int kKeyLengthOfExprField = 510;
constexpr std::uint8_t kSignature = 1;
// Bounds every descent, so a tree whose links loop ends in a damage error instead of running on.
constexpr int kMaxDepth = 32;

// Header fields are little-endian, unlike the big-endian record numbers and child pointers inside
// interior entries.
std::uint32_t get32(const CdxPage &p, int at)
{
    return p[at] | (p[at + 1] << 8) | (p[at + 2] << 16) | (std::uint32_t(p[at + 3]) << 24);
}
int get16(const CdxPage &p, int at)
{
    return p[at] | (p[at + 1] << 8);
}
void put32(CdxPage &p, int at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[at + i] = std::uint8_t(v >> (8 * i));
}
void put16(CdxPage &p, int at, int v)
{
    p[at] = std::uint8_t(v);
    p[at + 1] = std::uint8_t(v >> 8);
}

// The stored length counts the terminating zero, which is cut off here along with anything after
// it; the text is decoded from CP1250 and trimmed.
QString poolText(const CdxPage &pool, int from, int length)
{
    QByteArray bytes(reinterpret_cast<const char *>(pool.data()) + from, length);
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    return cp1250::decode(bytes).trimmed();
}

// Packs sorted entries into full leaves and builds the interior levels above them, left to right.
class TreeWriter {
public:
    TreeWriter(CdxStore &store, int keyLength, char pad, bool unique)
        : m_store(store), m_keyLength(keyLength), m_pad(pad), m_unique(unique)
    {
    }

    // Sorted input brings equal keys together, so a unique tag keeps only the first entry
    // delivered for each key; equality here is byte for byte.
    void add(const std::uint8_t *key, std::uint32_t recno)
    {
        if (m_unique && m_hasLast && std::memcmp(m_last.data(), key, m_keyLength) == 0)
            return;
        m_last.assign(key, key + m_keyLength);
        m_hasLast = true;
        addTo(0, key, recno, 0);
    }

    // The root of the finished tree.
    std::int64_t finish()
    {
        // No entries still give a tree: one empty leaf, which becomes the root.
        if (m_levels.empty())
            open(0, -1);
        // From the bottom up, each level's open node is the rightmost of its level, so its right
        // link is -1. Its last key goes to the level above, which may open a new level, and the
        // topmost level's node becomes the root. Example: with two leaves, level 1 already holds
        // the first; finish writes the second, adds it to level 1, and writes level 1 as the root.
        for (std::size_t level = 0;; ++level) {
            CdxNode &node = m_levels[level].node;
            node.right = -1;
            if (level + 1 == m_levels.size()) {
                node.attr |= kCdxRootNode;
                m_store.writeNode(node, m_pad);
                return node.page;
            }
            m_store.writeNode(node, m_pad);
            addTo(int(level) + 1, node.lastKey(), node.lastRecno(), std::uint32_t(node.page));
        }
    }

private:
    struct Level {
        CdxNode node;
        int keyBytes = 0;
        std::uint32_t maxRecno = 0;
    };

    void open(int level, std::int64_t left)
    {
        if (int(m_levels.size()) <= level)
            m_levels.resize(level + 1);
        Level &l = m_levels[level];
        // A reused level is reset whole; level 0 nodes are leaves.
        l = Level{};
        l.node.keyLength = m_keyLength;
        l.node.attr = level == 0 ? kCdxLeafNode : 0;
        // allocate() takes free pages first, so a build after releaseTree reuses the old tree's
        // pages.
        l.node.page = m_store.allocate();
        l.node.left = std::int32_t(left);
    }

    void addTo(int level, const std::uint8_t *key, std::uint32_t recno, std::uint32_t child)
    {
        if (int(m_levels.size()) <= level)
            open(level, -1);
        Level *l = &m_levels[level];
        const bool leaf = level == 0;
        int trail = 0, dup = 0;
        // A leaf stores each key without its trailing pad bytes and without the bytes it shares
        // with the previous key, so the space an entry takes depends on its neighbour.
        if (leaf) {
            trail = cdxnode::trailingCount(key, m_keyLength, m_pad);
            dup = l->node.count() == 0 ? 0 : cdxnode::duplicateCount(l->node.lastKey(), key, trail, m_keyLength);
        }
        // When the open node is full, the next page is allocated first so the full node can be
        // written with its right link. Its last key and page then go to the level above, which may
        // split too, and the level starts again on the new page, linked back to the old one.
        if (!room(*l, dup + trail, recno)) {
            const std::int64_t next = m_store.allocate();
            l->node.right = std::int32_t(next);
            m_store.writeNode(l->node, m_pad);
            const std::int64_t done = l->node.page;
            addTo(level + 1, l->node.lastKey(), l->node.lastRecno(), std::uint32_t(done));
            l = &m_levels[level]; // the vector may have grown
            l->node.keys.clear();
            l->node.recnos.clear();
            l->node.children.clear();
            l->node.page = next;
            l->node.left = std::int32_t(done);
            l->keyBytes = 0;
            l->maxRecno = 0;
            dup = 0; // the first key of a leaf is stored whole
        }
        if (leaf) {
            // keyBytes counts the key bytes the leaf will store; maxRecno sets the width of each
            // entry's fixed part in room().
            l->keyBytes += m_keyLength - dup - trail;
            l->maxRecno = std::max(l->maxRecno, recno);
        }
        l->node.insert(l->node.count(), key, recno, child);
    }

    // Whether an entry that drops `dropped` bytes still fits in the level's open node.
    bool room(const Level &l, int dropped, std::uint32_t recno) const
    {
        const int count = l.node.count();
        // An empty node takes any entry, so a single entry is never refused.
        if (count == 0)
            return true;
        if (l.node.attr & kCdxLeafNode) {
            // The leaf area must hold the stored key bytes, the new key's share and a fixed part
            // per entry whose width grows with the largest record number, so one large record
            // number can widen every entry.
            const int bytes = l.keyBytes + m_keyLength - dropped +
                              (count + 1) * cdxnode::entryBytes(m_keyLength, std::max(l.maxRecno, recno));
            return bytes <= cdxnode::kLeafArea;
        }
        // Interior entries have a fixed size, so only their count matters.
        return count < cdxnode::interiorCapacity(m_keyLength);
    }

    CdxStore &m_store;
    int m_keyLength;
    char m_pad;
    bool m_unique;
    bool m_hasLast = false;
    std::vector<std::uint8_t> m_last;
    std::vector<Level> m_levels;
};

} // namespace

CdxTag::CdxTag(CdxStore &store, std::int64_t header, const QString &name, CdxKeyType type) : m_store(store)
{
    m_info.name = name;
    m_info.header = header;
    reload(type);
}

void CdxTag::reload(CdxKeyType type)
{
    CdxStore &store = m_store;
    const std::int64_t header = m_info.header;
    const QString name = m_info.name;
    // Raising the change counter makes cursors on this tag find their place again.
    ++m_changes;
    // The fields page and the expression pool page must both lie before the logical end.
    if (header < 0 || header % kCdxPageSize != 0 || header + kHeaderPages * kCdxPageSize > store.end())
        store.damaged(QStringLiteral("nagłówek znacznika %1 poza plikiem").arg(name));
    CdxPage fields, pool;
    store.read(header, fields);
    store.read(header + kCdxPageSize, pool);
    // The key type is not read from the header; the caller supplies it.
    m_info.keyType = type;
    m_info.keyLength = get16(fields, kKeyLengthField);
    m_info.options = fields[kOptionsField];
    // Bit 0 of the options byte marks a unique tag; any nonzero order field means descending.
    m_info.unique = m_info.options & 0x01;
    m_info.descending = get16(fields, kOrderField) != 0;
    m_root = get32(fields, kRootField);
    const int keyPool = get16(fields, kKeyLengthOfExprField);
    const int forPool = get16(fields, kForLengthField);
    if (m_info.keyLength < 1 || m_info.keyLength > kMaxKeyLength)
        store.damaged(QStringLiteral("błędna długość klucza znacznika %1").arg(name));
    if (!store.isPage(m_root))
        store.damaged(QStringLiteral("błędny korzeń znacznika %1").arg(name));
    // The two pool lengths together must fit in the pool page.
    if (keyPool + forPool > kCdxPageSize)
        store.damaged(QStringLiteral("błędne wyrażenie znacznika %1").arg(name));
    m_info.expression = poolText(pool, 0, keyPool);
    m_info.forExpression = poolText(pool, keyPool, forPool);
}

void CdxTag::initialise(CdxStore &store, const CdxTagInfo &info, std::uint8_t options)
{
    // An empty tag is one node that is both root and leaf, on a newly allocated page; the header
    // pages at info.header are only written here, not allocated.
    CdxNode root;
    root.keyLength = info.keyLength;
    root.attr = kCdxRootNode | kCdxLeafNode;
    root.page = store.allocate();
    store.writeNode(root, cdxkey::padByte(info.keyType));

    // Text that cannot be encoded is stored as empty.
    const QByteArray key = cp1250::encode(info.expression).value_or(QByteArray());
    const QByteArray cond = cp1250::encode(info.forExpression).value_or(QByteArray());
    CdxPage fields{}, pool{};
    put32(fields, kRootField, std::uint32_t(root.page));
    put16(fields, kKeyLengthField, info.keyLength);
    fields[kOptionsField] = options;
    fields[kSignatureField] = kSignature;
    put16(fields, kOrderField, info.descending ? 1 : 0);
    // Each expression is stored with its terminating zero; an absent condition is the zero alone.
    put16(fields, kKeyPoolField, int(key.size()) + 1);
    put16(fields, kForLengthField, int(cond.size()) + 1);
    // reload takes the key pool length from this field. Example: an expression of four bytes gives
    // 5, so the condition starts at pool byte 5; with no condition its length is 1, the zero
    // alone.
    put16(fields, kKeyLengthOfExprField, int(key.size()) + 1);
    // The pool page starts zeroed, so the terminators need no writes of their own.
    std::memcpy(pool.data(), key.constData(), key.size());
    std::memcpy(pool.data() + key.size() + 1, cond.constData(), cond.size());
    store.write(info.header, fields);
    store.write(info.header + kCdxPageSize, pool);
}

QByteArray CdxTag::key(const QByteArray &value) const
{
    // Cuts or pads a value to the key length: with a key length of 6, "AB" becomes "AB" followed
    // by four pad bytes.
    QByteArray k = value.left(keyLength());
    if (k.size() < keyLength())
        k.append(keyLength() - k.size(), pad());
    return k;
}

void CdxTag::setRoot(std::int64_t root)
{
    CdxPage fields;
    // The header is read and written through the store, so the new root is cached and flushed with
    // the rest of the update.
    m_store.read(m_info.header, fields);
    put32(fields, kRootField, std::uint32_t(root));
    m_store.write(m_info.header, fields);
    m_root = root;
}

CdxNode CdxTag::node(std::int64_t page)
{
    return m_store.readNode(page, keyLength(), pad());
}

void CdxTag::write(const CdxNode &node)
{
    m_store.writeNode(node, pad());
}

CdxNode &CdxTag::at(PathItem &item)
{
    // A path item holds only a page until its node is needed; decoding happens once, into the
    // item's own node.
    if (!item.loaded) {
        m_store.readNode(item.page, keyLength(), pad(), item.node);
        item.loaded = true;
    }
    return item.node;
}

template <class Before> std::int64_t CdxTag::findLeaf(Before before, std::vector<PathItem> *path)
{
    // Interior entries are read from the cached page without decoding: entry i starts at byte 12 +
    // i * (kl + 8) and holds the key, the record number and the child page, the last two
    // big-endian.
    const int kl = keyLength();
    const int entry = kl + 8;
    std::int64_t page = m_root;
    for (int depth = 0; depth < kMaxDepth; ++depth) {
        if (!m_store.isPage(page))
            m_store.damaged(QStringLiteral("dowiązanie poza plikiem (%1)").arg(page));
        // p stays valid only until the next store call, which is the next iteration's page().
        const CdxPage &p = m_store.page(page);
        const int attr = get16(p, 0);
        if (attr & kCdxLeafNode)
            return page;
        const int count = get16(p, 2);
        // An attribute above 7 has bits a node does not use; a count of zero, or more entries than
        // the interior area holds, is damage as well.
        if (attr > 7 || count == 0 || count * entry > cdxnode::kInteriorArea)
            m_store.damaged(QStringLiteral("błędny węzeł wewnętrzny (%1)").arg(page));
        auto recnoAt = [&p, kl, entry](int i) {
            const int at = 12 + i * entry + kl;
            return (std::uint32_t(p[at]) << 24) | (p[at + 1] << 16) | (p[at + 2] << 8) | p[at + 3];
        };
        // lo becomes the first entry not before the target, that is, the first child whose
        // separator is not smaller than it.
        int lo = 0, hi = count;
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            if (before(p.data() + 12 + mid * entry, recnoAt(mid)))
                lo = mid + 1;
            else
                hi = mid;
        }
        // A target past every key still goes down the rightmost child: with three entries all
        // before it, lo is 3 and becomes 2.
        lo = std::min(lo, count - 1);
        if (path)
            path->push_back({page, lo, false, false, {}});
        const int at = 12 + lo * entry + kl + 4;
        page = (std::int64_t(p[at]) << 24) | (p[at + 1] << 16) | (p[at + 2] << 8) | p[at + 3];
    }
    // Reached only after kMaxDepth levels without a leaf, which is taken as a loop in the tree.
    m_store.damaged(QStringLiteral("zapętlone drzewo znacznika %1").arg(m_info.name));
}

std::vector<CdxTag::PathItem> CdxTag::pathTo(const std::uint8_t *key, std::uint32_t recno)
{
    const int kl = keyLength();
    // before is strictly-less over (key, record number), so the leaf index is where the entry is
    // or would be inserted.
    auto before = [key, recno, kl, polish = polish()](const std::uint8_t *k, std::uint32_t r) {
        return compareEntry(k, r, key, recno, kl, polish) < 0;
    };
    std::vector<PathItem> path;
    const std::int64_t leafPage = findLeaf(before, &path);
    // Unlike interior nodes, the leaf is decoded at once, since the caller edits it.
    PathItem leaf{leafPage, 0, false, false, {}};
    CdxNode &n = at(leaf);
    if (!n.leaf())
        m_store.damaged(QStringLiteral("węzeł wewnętrzny w miejscu liścia (%1)").arg(leafPage));
    int lo = 0, hi = n.count();
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (before(n.key(mid), n.recnos[mid]))
            lo = mid + 1;
        else
            hi = mid;
    }
    leaf.index = lo;
    path.push_back(std::move(leaf));
    return path;
}

void CdxTag::insert(const QByteArray &value, std::uint32_t recno)
{
    // A value of exactly the key length is used as it is; any other is cut or padded by key().
    const QByteArray k = value.size() == keyLength() ? value : key(value);
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(k.constData());
    if (m_info.unique) {
        // A unique tag skips the insert when an entry with the same key bytes exists, whatever its
        // record number.
        CdxCursor probe(*this);
        if (probe.seek(k) && std::memcmp(probe.keyData(), bytes, keyLength()) == 0)
            return;
    }
    auto path = pathTo(bytes, recno);
    PathItem &leaf = path.back();
    leaf.node.insert(leaf.index, bytes, recno);
    leaf.changed = true;
    // The counter rises before settle, so cursors on this tag re-find their entries.
    ++m_changes;
    settle(path, leaf.index);
}

bool CdxTag::remove(const QByteArray &value, std::uint32_t recno)
{
    const QByteArray k = value.size() == keyLength() ? value : key(value);
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(k.constData());
    auto path = pathTo(bytes, recno);
    PathItem &leaf = path.back();
    // The exact pair must sit at the search position; otherwise nothing changes and false is
    // returned.
    if (leaf.index >= leaf.node.count() ||
        compareEntry(leaf.node.key(leaf.index), leaf.node.recnos[leaf.index], bytes, recno, keyLength(), polish()) != 0)
        return false;
    leaf.node.erase(leaf.index);
    leaf.changed = true;
    ++m_changes;
    // -1 tells settle the change was a removal, which allows thin nodes to merge.
    settle(path, -1);
    return true;
}

void CdxTag::settle(std::vector<PathItem> &path, int inserted)
{
    const bool afterRemoval = inserted < 0;
    // Walks from the leaf to the root; a level that did not change means nothing above it changed
    // either, so the walk stops there.
    for (int level = int(path.size()) - 1; level >= 0; --level) {
        if (!path[level].changed)
            return;
        if (level == 0) {
            CdxNode &root = at(path[0]);
            // An interior root with one child gives its place to that child; one with no children
            // becomes an empty leaf root.
            if (!root.leaf() && root.count() == 1) {
                handOverRoot(root);
                return;
            }
            if (!root.leaf() && root.count() == 0) {
                root.attr = kCdxRootNode | kCdxLeafNode;
                write(root);
                return;
            }
            CdxPage encoded;
            // A root that fits is written, and the walk ends.
            if (cdxnode::encode(root, pad(), encoded)) {
                m_store.write(root.page, encoded);
                return;
            }
            // A root that no longer fits becomes the only child of a new root, and splits under it.
            CdxNode top;
            top.keyLength = keyLength();
            top.attr = kCdxRootNode;
            top.page = m_store.allocate();
            top.insert(0, root.lastKey(), root.lastRecno(), std::uint32_t(root.page));
            root.attr &= ~kCdxRootNode;
            root.left = root.right = -1;
            // The new top goes to the front of the path and becomes the tag's root; level moves up
            // by one, so the old root is handled below as the child at index 0 of the new top.
            path.insert(path.begin(), PathItem{top.page, 0, true, true, std::move(top)});
            setRoot(path[0].page);
            ++level;
        }
        PathItem &item = path[level];
        PathItem &parent = path[level - 1];
        CdxNode &n = at(item);
        // An emptied node is unlinked from both siblings, its page freed and its entry removed
        // from the parent, which then needs rewriting.
        if (n.count() == 0) {
            if (n.left != -1)
                m_store.patchSibling(n.left, false, n.right);
            if (n.right != -1)
                m_store.patchSibling(n.right, true, n.left);
            m_store.release(n.page);
            at(parent).erase(parent.index);
            parent.changed = true;
            // -1 because the parent lost an entry and gained none.
            inserted = -1;
            continue;
        }
        CdxPage encoded;
        if (cdxnode::encode(n, pad(), encoded)) {
            // After a removal, a node that fits but is thin is first offered to a neighbour; a
            // merge updates the parent itself.
            if (afterRemoval && underfull(n) && mergeWithNeighbour(n, parent))
                continue;
            m_store.write(n.page, encoded);
            // The parent's separator follows the node's last entry when that changed, for example
            // after the last entry was removed or a larger one appended.
            if (compareEntry(at(parent).key(parent.index), at(parent).recnos[parent.index], n.lastKey(), n.lastRecno(),
                             keyLength(), polish()) != 0) {
                at(parent).setKey(parent.index, n.lastKey(), n.lastRecno());
                parent.changed = true;
            }
            inserted = -1;
            continue;
        }
        // Too big for its page: after an insert, or after a removal or a change of bit widths made the rest
        // take more bytes than before. It splits into pieces that each fit, never a page written half.
        const bool atRightEdge = inserted == n.count() - 1 && n.right == -1;
        const std::vector<int> cuts = cdxnode::cuts(n, pad(), atRightEdge);
        // A node that cannot be cut into pieces that fit is treated as damage.
        if (cuts.empty())
            m_store.damaged(QStringLiteral("węzeł nie mieści się na stronie (%1)").arg(n.page));
        std::vector<CdxNode> pieces(cuts.size());
        // Pieces are filled from the last cut backwards, so each moveTail takes the tail past the
        // current cut and the earlier cut positions still index n correctly.
        for (std::size_t k = cuts.size(); k-- > 0;) {
            pieces[k].keyLength = keyLength();
            pieces[k].attr = n.attr & ~kCdxRootNode;
            n.moveTail(cuts[k], pieces[k]);
        }
        // Sibling links run from n through the pieces in order to n's old right neighbour, whose
        // left link is patched to the last piece.
        const std::int32_t after = n.right;
        std::int32_t left = std::int32_t(n.page);
        for (CdxNode &piece : pieces) {
            piece.page = m_store.allocate();
            piece.left = left;
            left = std::int32_t(piece.page);
        }
        n.right = std::int32_t(pieces.front().page);
        for (std::size_t k = 0; k < pieces.size(); ++k)
            pieces[k].right = k + 1 < pieces.size() ? std::int32_t(pieces[k + 1].page) : after;
        if (after != -1)
            m_store.patchSibling(after, true, std::int32_t(pieces.back().page));
        write(n);
        CdxNode &above = at(parent);
        // n keeps its parent entry with a new separator, and each piece's entry follows it in
        // order.
        above.setKey(parent.index, n.lastKey(), n.lastRecno());
        for (std::size_t k = 0; k < pieces.size(); ++k) {
            write(pieces[k]);
            above.insert(parent.index + 1 + int(k), pieces[k].lastKey(), pieces[k].lastRecno(),
                         std::uint32_t(pieces[k].page));
        }
        parent.changed = true;
        // The level above learns where the last new entry went: a node at parent index 4 split
        // into two pieces gives 6.
        inserted = parent.index + int(pieces.size());
    }
}

void CdxTag::handOverRoot(const CdxNode &root)
{
    // A root with one child hands the root over to it, as often as that repeats. The child keeps its bytes:
    // only its attributes and sibling links change, so a node another writer packed needs no new encoding.
    std::int64_t page = root.children[0];
    // The old root page goes straight to the free list; each single-child node on the way down
    // follows it.
    m_store.release(root.page);
    for (int depth = 0; depth < kMaxDepth; ++depth) {
        const CdxNode child = node(page);
        if (child.leaf() || child.count() != 1) {
            // The new root keeps its entries and gains the root flag; as the root it has no
            // siblings.
            m_store.patchHeader(page, std::uint16_t(child.attr | kCdxRootNode), -1, -1);
            setRoot(page);
            return;
        }
        m_store.release(page);
        page = child.children[0];
    }
    m_store.damaged(QStringLiteral("zapętlone drzewo znacznika %1").arg(m_info.name));
}

bool CdxTag::underfull(const CdxNode &n) const
{
    // A node is thin below a quarter of its capacity: for a leaf, a quarter of the leaf area in
    // encoded bytes; for an interior node, a quarter of its entry count.
    if (n.leaf())
        return cdxnode::leafBytes(n, 0, n.count(), pad()) < cdxnode::kLeafArea / 4;
    return n.count() < cdxnode::interiorCapacity(keyLength()) / 4;
}

bool CdxTag::mergeWithNeighbour(CdxNode &n, PathItem &parent)
{
    // Join a thin node with a neighbour under the same parent when both fit in one page.
    CdxNode &above = at(parent);
    if (parent.index > 0) {
        // The left neighbour under the same parent is tried first: n's entries are appended to a
        // copy of it, and the join happens only if the result encodes within one page.
        CdxNode merged = node(above.children[parent.index - 1]);
        CdxNode moved = n;
        moved.moveTail(0, merged);
        CdxPage encoded;
        if (cdxnode::encode(merged, pad(), encoded)) {
            // The merged node takes over n's right link, the node beyond is pointed back at it,
            // n's page is freed, and the parent keeps one entry with the merged node's last key.
            merged.right = n.right;
            if (n.right != -1)
                m_store.patchSibling(n.right, true, std::int32_t(merged.page));
            write(merged);
            m_store.release(n.page);
            above.setKey(parent.index - 1, merged.lastKey(), merged.lastRecno());
            above.erase(parent.index);
            parent.changed = true;
            return true;
        }
    }
    // Otherwise n absorbs its right neighbour in the same way and keeps its own page.
    if (parent.index + 1 < above.count()) {
        CdxNode right = node(above.children[parent.index + 1]);
        CdxNode merged = n;
        CdxNode moved = right;
        moved.moveTail(0, merged);
        CdxPage encoded;
        if (cdxnode::encode(merged, pad(), encoded)) {
            merged.right = right.right;
            if (right.right != -1)
                m_store.patchSibling(right.right, true, std::int32_t(merged.page));
            write(merged);
            m_store.release(right.page);
            above.setKey(parent.index, merged.lastKey(), merged.lastRecno());
            above.erase(parent.index + 1);
            parent.changed = true;
            return true;
        }
    }
    // When no neighbour fits, the caller writes n as it is.
    return false;
}

void CdxTag::releaseTree(std::int64_t top)
{
    // A stack instead of recursion; the seen set turns a page reached twice into a damage error
    // instead of releasing it a second time.
    std::vector<std::int64_t> pending{top};
    std::unordered_set<std::int64_t> seen;
    while (!pending.empty()) {
        const std::int64_t page = pending.back();
        pending.pop_back();
        if (!seen.insert(page).second)
            m_store.damaged(QStringLiteral("zapętlone drzewo znacznika %1").arg(m_info.name));
        const CdxNode n = node(page);
        if (!n.leaf())
            pending.insert(pending.end(), n.children.begin(), n.children.end());
        m_store.release(page);
    }
}

void CdxTag::build(CdxSorter &sorted)
{
    // The old tree's pages go to the free list first, so the new tree is written into them before
    // the file grows.
    releaseTree(m_root);
    TreeWriter writer(m_store, keyLength(), pad(), m_info.unique);
    // drain delivers entries in key and record order, which TreeWriter needs because it only
    // appends.
    sorted.drain([&writer](const std::uint8_t *key, std::uint32_t recno) { writer.add(key, recno); });
    setRoot(writer.finish());
    ++m_changes;
}

std::uint64_t CdxTag::keyCount()
{
    CdxCursor walk(*this);
    std::uint64_t count = 0;
    if (!walk.first())
        return 0;
    // Whole leaves at a time: the cursor is on the first entry of each.
    const std::int64_t limit = m_store.end() / kCdxPageSize;
    // More leaf steps than the file has pages can come only from a loop in the sibling links.
    for (std::int64_t steps = 0; steps <= limit; ++steps) {
        count += walk.m_leaf.count();
        // With the cursor on the last entry, stepRight moves to the first entry of the next
        // non-empty leaf.
        walk.m_index = walk.m_leaf.count() - 1;
        if (!walk.stepRight())
            return count;
    }
    m_store.damaged(QStringLiteral("zapętlona lista liści znacznika %1").arg(m_info.name));
}

std::uint64_t CdxTag::verify(bool exactParents, std::vector<std::int64_t> *pages)
{
    // visit checks one subtree depth-first, left to right; lastKey carries the last entry seen in
    // any leaf so far, so order is checked across leaf boundaries too.
    struct Walk {
        CdxTag &tag;
        bool exactParents;
        std::unordered_set<std::int64_t> seen;
        std::vector<CdxNode> leaves; // headers only are needed, but leaves are small
        int leafDepth = -1;
        bool hasLast = false;
        std::vector<std::uint8_t> lastKey;
        std::uint32_t lastRecno = 0;
        std::uint64_t entries = 0;

        [[noreturn]] void fail(const QString &what, std::int64_t page)
        {
            tag.m_store.damaged(QStringLiteral("%1 (znacznik %2, węzeł %3)").arg(what, tag.m_info.name).arg(page));
        }

        // Returns false for an empty node (allowed only as the root).
        bool visit(std::int64_t page, int depth, const std::uint8_t *bound, std::uint32_t boundRecno)
        {
            // A page seen twice, or a depth of kMaxDepth, means the tree loops or shares nodes.
            if (depth >= kMaxDepth || !seen.insert(page).second)
                fail(QStringLiteral("zapętlone drzewo"), page);
            CdxNode n = tag.node(page);
            const int kl = tag.keyLength();
            for (int i = 0; i < n.count(); ++i) {
                // A leaf's first key is compared with the previous leaf's last entry; an interior
                // node's first key has nothing before it to check.
                const std::uint8_t *prev = i > 0 ? n.key(i - 1) : (hasLast && n.leaf() ? lastKey.data() : nullptr);
                const std::uint32_t prevRecno = i > 0 ? n.recnos[i - 1] : lastRecno;
                if (prev && compareEntry(prev, prevRecno, n.key(i), n.recnos[i], kl, tag.polish()) > 0)
                    fail(QStringLiteral("klucze w złej kolejności"), page);
            }
            // Every entry of a node must be at or below the separator its parent holds for it.
            if (n.count() > 0 && bound &&
                compareEntry(n.lastKey(), n.lastRecno(), bound, boundRecno, kl, tag.polish()) > 0)
                fail(QStringLiteral("klucz węzła nadrzędnego mniejszy niż klucze węzła"), page);
            // All leaves must be at one depth.
            if (n.leaf()) {
                if (leafDepth == -1)
                    leafDepth = depth;
                else if (leafDepth != depth)
                    fail(QStringLiteral("liście na różnych poziomach"), page);
                if (n.count() > 0) {
                    lastKey.assign(n.lastKey(), n.lastKey() + kl);
                    lastRecno = n.lastRecno();
                    hasLast = true;
                }
                const bool empty = n.count() == 0;
                entries += std::uint64_t(n.count());
                leaves.push_back(std::move(n));
                // An empty leaf is reported to the caller; the top call ignores the result, so an
                // empty root leaf passes.
                return !empty;
            }
            if (n.count() == 0)
                fail(QStringLiteral("pusty węzeł wewnętrzny"), page);
            for (int i = 0; i < n.count(); ++i) {
                // After the visit, lastKey holds the last entry of that subtree, which the exact
                // check compares with the separator.
                if (!visit(n.children[i], depth + 1, n.key(i), n.recnos[i]))
                    fail(QStringLiteral("pusty liść"), n.children[i]);
                // A larger parent key still leads every search the right way; only the deep check wants it
                // equal, as every writer leaves it.
                if (exactParents && (lastRecno != n.recnos[i] || std::memcmp(lastKey.data(), n.key(i), kl) != 0))
                    fail(QStringLiteral("klucz węzła nadrzędnego różni się od ostatniego klucza węzła podrzędnego"),
                         page);
            }
            return true;
        }
    } walk{*this, exactParents, {}, {}, -1, false, {}, 0, 0};

    // The walk starts at the root with no bound.
    walk.visit(m_root, 0, nullptr, 0);
    if (pages)
        pages->insert(pages->end(), walk.seen.begin(), walk.seen.end());
    // The leaves, collected left to right, must be linked in that order, the first with no left
    // and the last with no right neighbour.
    for (std::size_t i = 0; i < walk.leaves.size(); ++i) {
        const std::int32_t left = i == 0 ? -1 : std::int32_t(walk.leaves[i - 1].page);
        const std::int32_t right = i + 1 == walk.leaves.size() ? -1 : std::int32_t(walk.leaves[i + 1].page);
        if (walk.leaves[i].left != left || walk.leaves[i].right != right)
            walk.fail(QStringLiteral("błędne dowiązania liści"), walk.leaves[i].page);
    }
    // The number of entries over all leaves.
    return walk.entries;
}

template <class Before> bool CdxCursor::descend(Before before)
{
    // Recording the counter now marks the cursor as current for the tag's present state.
    m_seen = m_tag->changes();
    m_valid = false;
    // The leaf is decoded into m_leaf, reusing its buffers.
    const std::int64_t leaf = m_tag->findLeaf(before, nullptr);
    m_tag->m_store.readNode(leaf, m_tag->keyLength(), m_tag->pad(), m_leaf);
    int lo = 0, hi = m_leaf.count();
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (before(m_leaf.key(mid), m_leaf.recnos[mid]))
            lo = mid + 1;
        else
            hi = mid;
    }
    m_index = lo;
    // A position inside the leaf is the answer; past its end, the search continues to the right.
    if (lo < m_leaf.count()) {
        m_valid = true;
        return true;
    }
    m_index = m_leaf.count() - 1;
    // Interior keys larger than their child's real last key lead here: the place is further right.
    while (stepRight())
        if (!before(keyData(), recno()))
            return true;
    return false;
}

bool CdxCursor::stepRight()
{
    const std::int64_t limit = m_tag->m_store.end() / kCdxPageSize;
    // While at the last entry or in an empty leaf, the cursor moves to the right neighbour;
    // m_index -1 makes the increment land on its first entry, and empty leaves are passed over.
    // More steps than pages means the links loop.
    for (std::int64_t steps = 0; m_index + 1 >= m_leaf.count(); ++steps) {
        if (m_leaf.right == -1 || steps > limit) {
            if (m_leaf.right != -1)
                m_tag->m_store.damaged(QStringLiteral("zapętlona lista liści"));
            m_valid = false;
            return false;
        }
        m_tag->m_store.readNode(m_leaf.right, m_tag->keyLength(), m_tag->pad(), m_leaf);
        m_index = -1;
    }
    ++m_index;
    m_valid = true;
    return true;
}

bool CdxCursor::stepLeft()
{
    const std::int64_t limit = m_tag->m_store.end() / kCdxPageSize;
    // Mirrors stepRight: m_index = count makes the decrement land on the last entry.
    for (std::int64_t steps = 0; m_index <= 0; ++steps) {
        if (m_leaf.left == -1 || steps > limit) {
            if (m_leaf.left != -1)
                m_tag->m_store.damaged(QStringLiteral("zapętlona lista liści"));
            m_valid = false;
            return false;
        }
        m_tag->m_store.readNode(m_leaf.left, m_tag->keyLength(), m_tag->pad(), m_leaf);
        m_index = m_leaf.count();
    }
    --m_index;
    m_valid = true;
    return true;
}

bool CdxCursor::first()
{
    // A predicate that is never true puts the cursor on the first entry of the leftmost leaf, or
    // further right past empty leaves.
    return descend([](const std::uint8_t *, std::uint32_t) { return false; });
}

bool CdxCursor::last()
{
    m_seen = m_tag->changes();
    m_valid = false;
    // Follows the last child at each level, then steps left from past the end, which passes over
    // empty leaves on the right.
    std::int64_t page = m_tag->root();
    for (int depth = 0; depth < kMaxDepth; ++depth) {
        CdxNode n = m_tag->node(page);
        if (n.leaf()) {
            m_leaf = std::move(n);
            m_index = m_leaf.count();
            return stepLeft();
        }
        if (n.count() == 0)
            m_tag->m_store.damaged(QStringLiteral("pusty węzeł wewnętrzny (%1)").arg(page));
        page = n.children.back();
    }
    m_tag->m_store.damaged(QStringLiteral("zapętlone drzewo znacznika %1").arg(m_tag->info().name));
}

bool CdxCursor::seek(const QByteArray &key, std::uint32_t recno)
{
    const int kl = m_tag->keyLength();
    const int len = std::min<int>(key.size(), kl);
    const auto *k = reinterpret_cast<const std::uint8_t *>(key.constData());
    // A shorter key compares as a prefix, so the cursor lands on the first entry with that prefix
    // or after it. The record number counts only when the full key length was given; the cursor
    // then lands on the first entry not before (key, recno).
    return descend([k, len, kl, recno, polish = m_tag->polish()](const std::uint8_t *entry, std::uint32_t entryRecno) {
        const int c = compareKeys(entry, k, len, polish);
        return c < 0 || (c == 0 && len == kl && entryRecno < recno);
    });
}

bool CdxCursor::seekAfter(const QByteArray &prefix)
{
    const int len = std::min<int>(prefix.size(), m_tag->keyLength());
    const auto *k = reinterpret_cast<const std::uint8_t *>(prefix.constData());
    // Entries with an equal prefix count as before, so the cursor lands on the first entry whose
    // prefix is greater: with prefix "AB", every entry starting with "AB" is passed over.
    return descend([k, len, polish = m_tag->polish()](const std::uint8_t *entry, std::uint32_t) {
        return compareKeys(entry, k, len, polish) <= 0;
    });
}

bool CdxCursor::refind()
{
    const QByteArray k = key();
    const std::uint32_t r = recno();
    // Succeeds only when seek finds the very same key and record number; otherwise the cursor
    // stands on the entry after the old position, or is invalid.
    return seek(k, r) && recno() == r && key() == k;
}

bool CdxCursor::next()
{
    if (!m_valid)
        return false;
    // After a change, the cursor first re-finds its entry; if that entry is gone, the cursor
    // already stands on its successor.
    if (m_seen != m_tag->changes() && !refind())
        return m_valid; // the old entry is gone and the cursor already stands on the one after it
    return stepRight();
}

bool CdxCursor::prev()
{
    if (!m_valid)
        return false;
    // If the entry is gone and nothing follows it, the last entry comes before the old position
    // and becomes the answer; if something follows, stepLeft from there reaches the predecessor.
    if (m_seen != m_tag->changes() && !refind() && !m_valid)
        return last();
    return stepLeft();
}

} // namespace data
