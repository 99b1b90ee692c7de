#include "core/rounding.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

Money Zaokraglij2(long double x)
{
    if (!std::isfinite(x))
        throw std::range_error("Kwota poza zakresem");
    if (x == 0)
        return {};
    // 15 significant digits: "d.dddddddddddddde+XX".
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14Le", x);
    const char *p = buf;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    char digits[16];
    int n = 0;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            digits[n++] = *p;
    const int exponent = std::atoi(p + 1);
    // digits[0] stands for 10^exponent; cents keep the digits down to 10^-2, the next one decides.
    long long cents = 0;
    for (int i = 0; i < n; ++i) {
        const int power = exponent - i;
        if (power < -2)
            break;
        if (cents > 922337203685477LL)
            throw std::range_error("Kwota poza zakresem");
        cents = cents * 10 + (digits[i] - '0');
    }
    // Digits before the first significant one (|x| < 1) contribute leading zeros; the loop above
    // starts at 10^exponent, so scale up the cents for the powers it skipped above 10^-2.
    const int lowestKept = std::max(exponent - (n - 1), -2);
    for (int power = lowestKept; power > -2; --power) {
        if (cents > 92233720368547LL)
            throw std::range_error("Kwota poza zakresem");
        cents *= 10;
    }
    const int thirdIndex = exponent + 3; // index of the 10^-3 digit
    if (thirdIndex >= 0 && thirdIndex < n && digits[thirdIndex] >= '5')
        ++cents;
    if (exponent < -3)
        cents = 0;
    return Money::fromRaw((negative ? -cents : cents) * 100);
}

Money Zaokraglij2Iloczyn(Money a, Money b)
{
    const __int128 product = static_cast<__int128>(a.raw()) * b.raw(); // eight decimals
    constexpr std::int64_t kLimit = 1'000'000'000'000'000;             // 10^7 with eight decimals
    constexpr std::int64_t kCent = 1'000'000;                          // 0.01 with eight decimals
    if (product > -kLimit && product < kLimit) {
        const auto p = static_cast<std::int64_t>(product);
        std::int64_t cents = p / kCent;
        const std::int64_t rest = p % kCent;
        if (rest >= kCent / 2)
            ++cents;
        else if (rest <= -kCent / 2)
            --cents;
        return Money::fromRaw(cents * 100);
    }
    return Zaokraglij2(static_cast<long double>(product) / 1e8L);
}
