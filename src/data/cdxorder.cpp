#include "data/cdxorder.h"

#include <cstring>

namespace data {

void CdxOrder::setScope(const QByteArray &low, const QByteArray &high)
{
    m_hasLow = !low.isEmpty();
    m_hasHigh = !high.isEmpty();
    m_low = m_hasLow ? tag().key(low) : QByteArray();
    m_high = m_hasHigh ? tag().key(high) : QByteArray();
    if (m_hasLow && m_hasHigh && compare(m_low, m_high) > 0)
        std::swap(m_low, m_high);
}

namespace {

const std::uint8_t *bytesOf(const QByteArray &bytes)
{
    return reinterpret_cast<const std::uint8_t *>(bytes.constData());
}

} // namespace

int CdxOrder::compare(const QByteArray &a, const QByteArray &b) const
{
    return compareKeys(bytesOf(a), bytesOf(b), int(std::min(a.size(), b.size())), tag().polish());
}

bool CdxOrder::belowLow() const
{
    return m_hasLow && compareKeys(m_cursor.keyData(), bytesOf(m_low), int(m_low.size()), tag().polish()) < 0;
}

bool CdxOrder::aboveHigh() const
{
    return m_hasHigh && compareKeys(m_cursor.keyData(), bytesOf(m_high), int(m_high.size()), tag().polish()) > 0;
}

bool CdxOrder::settleForward()
{
    m_bof = false;
    while (m_cursor.valid()) {
        if (descending() ? belowLow() : aboveHigh())
            break;
        const bool outside = descending() ? aboveHigh() : belowLow();
        if (!outside && (!m_visible || m_visible(m_cursor.recno()))) {
            m_eof = false;
            return true;
        }
        forward();
    }
    m_eof = true;
    return false;
}

bool CdxOrder::settleBackward()
{
    m_eof = false;
    while (m_cursor.valid()) {
        if (descending() ? aboveHigh() : belowLow())
            break;
        const bool outside = descending() ? belowLow() : aboveHigh();
        if (!outside && (!m_visible || m_visible(m_cursor.recno()))) {
            m_bof = false;
            return true;
        }
        backward();
    }
    m_bof = true;
    return false;
}

bool CdxOrder::seekStart()
{
    // The smallest key in range for an ascending tag, the largest for a descending one.
    if (!descending())
        return m_hasLow ? m_cursor.seek(m_low) : m_cursor.first();
    if (m_hasHigh)
        return m_cursor.seekAfter(m_high) ? m_cursor.prev() : m_cursor.last();
    return m_cursor.last();
}

bool CdxOrder::seekEnd()
{
    if (descending())
        return m_hasLow ? m_cursor.seek(m_low) : m_cursor.first();
    if (m_hasHigh)
        return m_cursor.seekAfter(m_high) ? m_cursor.prev() : m_cursor.last();
    return m_cursor.last();
}

bool CdxOrder::top()
{
    seekStart();
    return settleForward();
}

bool CdxOrder::bottom()
{
    seekEnd();
    const bool found = settleBackward();
    m_eof = !found;
    return found;
}

bool CdxOrder::next()
{
    if (m_eof)
        return false;
    // At the beginning the first entry is current, so a step forward leaves it.
    m_bof = false;
    forward();
    return settleForward();
}

bool CdxOrder::prior()
{
    // One step back from the end is the last entry, as a skip back from the end of a table is.
    if (m_eof)
        return bottom();
    if (m_bof)
        return false;
    backward();
    if (settleBackward())
        return true;
    // Nothing before: stay on the first entry, flagged as the beginning.
    top();
    m_bof = true;
    return false;
}

bool CdxOrder::seek(const QByteArray &value, bool softSeek, bool exact)
{
    const int keyLength = tag().keyLength();
    // A character key is matched on the sought text alone unless Exact asks for the whole padded key;
    // other key types arrive already encoded at full width.
    const QByteArray target =
        exact || tag().info().keyType != CdxKeyType::Character || value.size() >= keyLength ? tag().key(value) : value;
    if (descending()) {
        if (m_cursor.seekAfter(target))
            m_cursor.prev();
        else
            m_cursor.last();
    } else {
        m_cursor.seek(target);
    }
    // A seek before the scope starts where the scope does.
    if (m_cursor.valid() && (descending() ? aboveHigh() : belowLow()))
        seekStart();
    const bool landed = settleForward();
    const bool found = landed && std::memcmp(m_cursor.keyData(), target.constData(), std::size_t(target.size())) == 0;
    if (!found && !softSeek) {
        m_eof = true;
        return false;
    }
    return found;
}

bool CdxOrder::goTo(const QByteArray &key, std::uint32_t recno)
{
    m_bof = false;
    m_eof = !(m_cursor.seek(tag().key(key), recno) && m_cursor.recno() == recno);
    return !m_eof;
}

} // namespace data
