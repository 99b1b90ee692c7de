#pragma once
// What the index benchmarks share: the process's memory figures and the std::sort yardstick.

#include <benchmark/benchmark.h>

#include <QFile>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace cdxbench {

// A "Vm...:" line of /proc/self/status in KiB: VmHWM is the peak resident size, VmRSS the current one.
inline long statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').first().toLong();
    return -1;
}

// Starts the kernel's high-water mark of resident memory afresh; returns the resident size now (KiB).
inline long resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
    clear.close();
    return statusKb("VmRSS:");
}

using KeySets = std::vector<std::vector<std::pair<std::string, std::uint32_t>>>;

// Sorts copies of the key sets with std::sort, the copying left out of the time.
inline void sortKeySets(benchmark::State &state, const KeySets &keys, std::int64_t records)
{
    for (auto _ : state) {
        state.PauseTiming();
        KeySets work = keys;
        state.ResumeTiming();
        for (auto &k : work)
            std::sort(k.begin(), k.end());
        benchmark::DoNotOptimize(work);
    }
    state.SetItemsProcessed(state.iterations() * records);
}

} // namespace cdxbench
