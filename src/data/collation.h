#pragma once
// The Polish alphabetical order of Windows-1250 text, used by character index keys and text comparisons.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace data::collation {

namespace detail {

// A Ą B C Ć ... Z Ź Ż take the places between '@' and '[', a ą b ... ź ż those between '`' and '{'; every
// other byte keeps its byte order. Other xBase engines running with the Polish Windows code page write
// their character keys in this order, so both sides can maintain each other's index files.
inline constexpr unsigned char kUpper[] = "A\xA5"
                                          "BC\xC6"
                                          "DE\xCA"
                                          "FGHIJKL\xA3"
                                          "MN\xD1"
                                          "O\xD3"
                                          "PQRS\x8C"
                                          "TUVWXYZ\x8F\xAF";
inline constexpr unsigned char kLower[] = "a\xB9"
                                          "bc\xE6"
                                          "de\xEA"
                                          "fghijkl\xB3"
                                          "mn\xF1"
                                          "o\xF3"
                                          "pqrs\x9C"
                                          "tuvwxyz\x9F\xBF";
inline constexpr int kLetters = 35;
static_assert(sizeof kUpper == kLetters + 1 && sizeof kLower == kLetters + 1);

constexpr std::array<std::uint8_t, 256> makeWeights()
{
    bool letter[256] = {};
    for (int i = 0; i < kLetters; ++i)
        letter[kUpper[i]] = letter[kLower[i]] = true;
    std::array<std::uint8_t, 256> weight{};
    int next = 0;
    for (int b = 0; b < 256; ++b) {
        if (b == '[')
            for (int i = 0; i < kLetters; ++i)
                weight[kUpper[i]] = std::uint8_t(next++);
        if (b == '{')
            for (int i = 0; i < kLetters; ++i)
                weight[kLower[i]] = std::uint8_t(next++);
        if (!letter[b])
            weight[b] = std::uint8_t(next++);
    }
    return weight;
}

constexpr std::array<std::uint8_t, 256> invert(const std::array<std::uint8_t, 256> &weight)
{
    std::array<std::uint8_t, 256> byte{};
    for (int b = 0; b < 256; ++b)
        byte[weight[b]] = std::uint8_t(b);
    return byte;
}

} // namespace detail

// Each byte's place in the order. The table is a permutation of 0..255: two texts are equal in this order
// exactly when their bytes are, and their first differing byte decides.
inline constexpr std::array<std::uint8_t, 256> kWeight = detail::makeWeights();
// The byte at each place (the inverse of kWeight).
inline constexpr std::array<std::uint8_t, 256> kByteAt = detail::invert(kWeight);

// Negative, zero or positive as `a` sorts before, with or after `b` over their first `n` bytes.
inline int compare(const std::uint8_t *a, const std::uint8_t *b, std::size_t n)
{
    std::size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        // Equal bytes have equal weights, so only the first byte that differs needs the table.
        for (; i + 8 <= n; i += 8) {
            std::uint64_t x, y;
            std::memcpy(&x, a + i, 8);
            std::memcpy(&y, b + i, 8);
            if (x != y) {
                i += std::size_t(std::countr_zero(x ^ y) / 8);
                return int(kWeight[a[i]]) - int(kWeight[b[i]]);
            }
        }
    }
    for (; i < n; ++i)
        if (a[i] != b[i])
            return int(kWeight[a[i]]) - int(kWeight[b[i]]);
    return 0;
}

inline int compare(const char *a, const char *b, std::size_t n)
{
    return compare(reinterpret_cast<const std::uint8_t *>(a), reinterpret_cast<const std::uint8_t *>(b), n);
}

} // namespace data::collation
