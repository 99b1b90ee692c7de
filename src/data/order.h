#pragma once
// The order a handle walks its records in: natural record order here, index tags from the index layer.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

namespace data {

class Order {
public:
    virtual ~Order() = default;
    // Record numbers in this order, 0 when there is none; `record` is the whole record buffer of `from`.
    virtual std::uint32_t first() = 0;
    virtual std::uint32_t last() = 0;
    virtual std::uint32_t next(std::uint32_t from, const char *record) = 0;
    virtual std::uint32_t prior(std::uint32_t from, const char *record) = 0;
    // The first record whose key equals `key` (as the Exact switch compares), or with soft seek the next
    // greater one; `found` tells an equal key. Returns 0 when nothing qualifies.
    virtual std::uint32_t seek(const QByteArray &key, bool softSeek, bool exact, bool *found) = 0;
    // Keys low..high inclusive; both empty clears the scope.
    virtual void setScope(const QByteArray &low, const QByteArray &high) = 0;
    // Whether `record` (number `recno`) has a key a seek for `key` would take as found: a seek whose first
    // match is hidden (deleted, filtered) still finds a later visible record with the same key.
    virtual bool keyMatches(std::uint32_t recno, const char *record, const QByteArray &key, bool exact)
    {
        (void)recno, (void)record, (void)key, (void)exact;
        return false;
    }
};

// The tags of the index file that opens with a table.
class OrderSource {
public:
    virtual ~OrderSource() = default;
    virtual int tagCount() const = 0;
    virtual QString tagName(int tag) const = 0; // tag numbers from 1, in order of creation
    virtual QString tagExpression(int tag) const = 0;
    virtual std::unique_ptr<Order> makeOrder(int tag) = 0;
    // The tag a name selects, 0 when none; the index decides how names compare (a compound index keeps
    // ten characters of a longer name).
    virtual int tagNumber(const QString &name) const
    {
        for (int t = 1; t <= tagCount(); ++t)
            if (tagName(t).compare(name.trimmed(), Qt::CaseInsensitive) == 0)
                return t;
        return 0;
    }
};

} // namespace data
