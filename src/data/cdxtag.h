#pragma once
// One tag of a compound index: its header, its B-tree, maintenance and a cursor in stored order.

#include "data/cdxkey.h"
#include "data/cdxnode.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace data {

class CdxStore;
class CdxSorter;

struct CdxTagInfo {
    QString name; // as the directory holds it: upper case, at most 10 characters
    QString expression;
    QString forExpression; // empty when the tag has no condition
    bool descending = false;
    bool unique = false;
    int keyLength = 0;
    CdxKeyType keyType = CdxKeyType::Character;
    std::uint8_t options = 0;
    std::int64_t header = 0; // file offset of the tag's two header pages
};

class CdxTag {
public:
    static constexpr int kMaxKeyLength = 240;
    static constexpr int kHeaderPages = 2;

    // Reads and checks the header at `header`; throws a damage error when it is not sound.
    CdxTag(CdxStore &store, std::int64_t header, const QString &name, CdxKeyType type);
    CdxTag(const CdxTag &) = delete;
    CdxTag &operator=(const CdxTag &) = delete;

    // Writes a fresh header with an empty root leaf; the caller has allocated the two header pages.
    static void initialise(CdxStore &store, const CdxTagInfo &info, std::uint8_t options);

    const CdxTagInfo &info() const { return m_info; }
    int keyLength() const { return m_info.keyLength; }
    char pad() const { return cdxkey::padByte(m_info.keyType); }
    // Character keys sort in the Polish alphabetical order, the other key types byte by byte.
    bool polish() const { return m_info.keyType == CdxKeyType::Character; }
    // A value cut or padded to the key width with the tag's pad byte.
    QByteArray key(const QByteArray &value) const;

    // Keys must be exactly keyLength() bytes (see key()). A unique tag keeps only the first record of a key.
    void insert(const QByteArray &key, std::uint32_t recno);
    // False when the tag holds no such entry.
    bool remove(const QByteArray &key, std::uint32_t recno);

    // Replaces the whole tree by the sorted entries, freeing the old pages.
    void build(CdxSorter &sorted);
    // Frees every page of the tree; the tag is unusable afterwards until initialised and reloaded.
    void drop() { releaseTree(m_root); }
    // Reads the header again after initialise() wrote a new one; cursors on the tag find their place anew.
    void reload(CdxKeyType type);

    std::uint64_t keyCount();
    // Walks the whole tree and throws a damage error on the first inconsistency; returns the entry count.
    // `exactParents` also wants every parent key equal to its child's last key (not only not smaller);
    // `pages` receives every page of the tree.
    std::uint64_t verify(bool exactParents = false, std::vector<std::int64_t> *pages = nullptr);
    // Grows with every change, so that cursors know to find their place again.
    std::uint64_t changes() const { return m_changes; }

private:
    friend class CdxCursor;
    // One level of the way from the root to a leaf; interior nodes are decoded only when a change needs them.
    struct PathItem {
        std::int64_t page;
        int index;
        bool changed = false;
        bool loaded = false;
        CdxNode node;
    };

    std::int64_t root() const { return m_root; }
    void setRoot(std::int64_t root);
    CdxNode node(std::int64_t page);
    CdxNode &at(PathItem &item);
    // From the root down to the leaf holding the first entry that `before` rejects; the interior levels are
    // searched in place and recorded in `path` when one is given.
    template <class Before> std::int64_t findLeaf(Before before, std::vector<PathItem> *path);
    void write(const CdxNode &node);
    std::vector<PathItem> pathTo(const std::uint8_t *key, std::uint32_t recno);
    // Writes the changed nodes of `path` from the leaf up: splits what no longer fits, joins what became
    // thin after a removal, keeps every parent key equal to its child's last key. `inserted` is the leaf
    // index of an inserted entry, -1 after a removal.
    void settle(std::vector<PathItem> &path, int inserted);
    void handOverRoot(const CdxNode &root);
    bool underfull(const CdxNode &node) const;
    bool mergeWithNeighbour(CdxNode &node, PathItem &parent);
    void releaseTree(std::int64_t root);
    int depthLimit() const;

    CdxStore &m_store;
    CdxTagInfo m_info;
    std::int64_t m_root = 0;
    std::uint64_t m_changes = 0;
};

// A position among a tag's entries in stored (ascending) order; it finds its place again after the tag
// changes under it.
class CdxCursor {
public:
    explicit CdxCursor(CdxTag &tag) : m_tag(&tag) {}

    bool first();
    bool last();
    bool next();
    bool prev();
    // The first entry whose first `key.size()` bytes are not less than `key` (a full-width key also
    // compares record numbers); false past the end.
    bool seek(const QByteArray &key, std::uint32_t recno = 0);
    // The first entry whose first `prefix.size()` bytes are greater than `prefix`.
    bool seekAfter(const QByteArray &prefix);

    bool valid() const { return m_valid; }
    const std::uint8_t *keyData() const { return m_leaf.key(m_index); }
    QByteArray key() const { return QByteArray(reinterpret_cast<const char *>(keyData()), m_leaf.keyLength); }
    std::uint32_t recno() const { return m_leaf.recnos[m_index]; }
    CdxTag &tag() const { return *m_tag; }

private:
    friend class CdxTag;
    template <class Before> bool descend(Before before);
    bool stepRight();
    bool stepLeft();
    // After a change of the tag: back on the same entry (true) or on the one that now follows it (false).
    bool refind();

    CdxTag *m_tag;
    CdxNode m_leaf;
    int m_index = 0;
    bool m_valid = false;
    std::uint64_t m_seen = 0;
};

} // namespace data
