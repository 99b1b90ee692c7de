#pragma once
// Walking a tag in its own order: descending tags reversed, a scope, records the caller hides skipped,
// and seeks with the engine's soft-seek and exact switches.

#include "data/cdxtag.h"

#include <QByteArray>

#include <cstdint>
#include <functional>

namespace data {

class CdxOrder {
public:
    explicit CdxOrder(CdxTag &tag) : m_cursor(tag) {}

    CdxTag &tag() const { return m_cursor.tag(); }
    bool descending() const { return tag().info().descending; }

    // Only keys from low to high (in either order), both padded to the key width, are seen. An empty
    // bound leaves that side open; two empty bounds clear the scope.
    void setScope(const QByteArray &low, const QByteArray &high);
    void clearScope() { setScope({}, {}); }
    bool hasScope() const { return m_hasLow || m_hasHigh; }

    // Records for which `visible` says false (deleted while Deleted is on, outside a query) are skipped.
    void setFilter(std::function<bool(std::uint32_t recno)> visible) { m_visible = std::move(visible); }

    bool top();
    bool bottom();
    bool next();
    bool prior();

    // True when a key matches: the whole padded key with `exact`, else a key that begins with `value`.
    // A miss leaves the order on the next key in tag order when `softSeek` is on, else at the end.
    bool seek(const QByteArray &value, bool softSeek, bool exact);
    // Onto a known entry, after the caller moved to a record some other way.
    bool goTo(const QByteArray &key, std::uint32_t recno);

    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    bool valid() const { return !m_eof && !m_bof && m_cursor.valid(); }
    std::uint32_t recno() const { return m_cursor.recno(); }
    QByteArray key() const { return m_cursor.key(); }

private:
    // Moves in tag order, which runs backwards through a descending tag's stored entries.
    bool forward() { return descending() ? m_cursor.prev() : m_cursor.next(); }
    bool backward() { return descending() ? m_cursor.next() : m_cursor.prev(); }
    // Two keys of the tag in its key order.
    int compare(const QByteArray &a, const QByteArray &b) const;
    bool belowLow() const;
    bool aboveHigh() const;
    // From the cursor's entry onwards (or backwards), the first visible entry inside the scope.
    bool settleForward();
    bool settleBackward();
    // The cursor onto the first (last) entry of the scope in tag order, or of the tag without a scope.
    bool seekStart();
    bool seekEnd();

    CdxCursor m_cursor;
    QByteArray m_low, m_high;
    bool m_hasLow = false, m_hasHigh = false;
    std::function<bool(std::uint32_t)> m_visible;
    bool m_eof = true;
    bool m_bof = false;
};

} // namespace data
