#pragma once
// Sorts (key, record number) pairs for a bulk build in bounded memory, spilling sorted runs to
// temporary files when the entries outgrow the budget.

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QTemporaryFile;

namespace data {

class CdxSorter {
public:
    static constexpr std::size_t kDefaultBudget = 48u << 20;

    // `polish`: the keys are character keys, sorted in the Polish alphabetical order (else byte by byte).
    CdxSorter(int keyLength, bool polish, std::size_t memoryBudget = kDefaultBudget);
    ~CdxSorter();
    CdxSorter(const CdxSorter &) = delete;
    CdxSorter &operator=(const CdxSorter &) = delete;

    int keyLength() const { return m_keyLength; }
    bool polish() const { return m_polish; }
    std::uint64_t count() const { return m_count; }

    // `key` holds exactly keyLength() bytes.
    void add(const char *key, std::uint32_t recno);
    void add(const QByteArray &key, std::uint32_t recno) { add(key.constData(), recno); }

    // Hands every entry to `sink` in key, then record number, order; the sorter is empty afterwards.
    void drain(const std::function<void(const std::uint8_t *key, std::uint32_t recno)> &sink);

private:
    struct Slot {
        // The first sixteen bytes, big-endian (a character key's bytes as their places in the Polish
        // order), so that most comparisons stop here (a date key with its record number fits whole).
        std::uint64_t head;
        std::uint64_t next;
        std::uint32_t index;
    };
    // Entry order from byte `from` on: the key (in the Polish order for character keys), then the record
    // number, stored big-endian after it.
    int compareEntries(const std::uint8_t *a, const std::uint8_t *b, int from) const;
    void sortBuffer();
    void spill();

    int m_keyLength;
    bool m_polish;
    int m_entrySize; // key followed by the record number big-endian
    std::size_t m_budgetEntries;
    std::uint64_t m_count = 0;
    std::vector<std::uint8_t> m_buffer;
    std::vector<Slot> m_slots;
    std::vector<std::unique_ptr<QTemporaryFile>> m_runs;
};

} // namespace data
