// The index layer alone on register-like keys: building the seven register tags, appending with every
// tag maintained, seeking, walking, and the memory a large build needs.
#include "cdxbench.h"

#include "data/cdxfile.h"
#include "data/cdxio.h"
#include "data/cdxkey.h"
#include "data/cdxorder.h"
#include "data/cdxsort.h"
#include "data/cdxtag.h"

#include <benchmark/benchmark.h>

#include <QDate>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

using namespace data;

namespace {

constexpr int kRecords = 100000;

// One register record's indexed fields, as DTOS() and the padded character fields give them.
struct Record {
    QByteArray numer;    // C30
    QByteArray dataf;    // DTOS(DATAF)
    QByteArray datas;    // DTOS(DATAS)
    QByteArray dataplat; // DTOS(DATAPLAT), blanks when empty
    QByteArray kontrah;  // C40
};

// Documents issued in date order over three years, numbered per year, to 500 customers.
std::vector<Record> registerRecords(int count, int first = 0)
{
    QRandomGenerator rng(2018u + first);
    std::vector<Record> out;
    out.reserve(count);
    const QDate start(2017, 1, 2);
    for (int i = first; i < first + count; ++i) {
        const QDate issued = start.addDays(qint64(i) * 1095 / kRecords);
        const int number = 1 + i % (kRecords / 3);
        Record r;
        r.numer = cdxkey::character(QStringLiteral("%1/%2%3")
                                        .arg(number, 4, 10, QLatin1Char('0'))
                                        .arg(issued.year())
                                        .arg(i % 50 == 0 ? "/K" : "")
                                        .toLatin1(),
                                    30);
        r.dataf = issued.toString(QStringLiteral("yyyyMMdd")).toLatin1();
        r.datas = issued.addDays(-qint64(rng.bounded(4))).toString(QStringLiteral("yyyyMMdd")).toLatin1();
        r.dataplat =
            i % 11 == 0 ? QByteArray(8, ' ') : issued.addDays(14).toString(QStringLiteral("yyyyMMdd")).toLatin1();
        r.kontrah = cdxkey::character("KONTRAHENT " + QByteArray::number(rng.bounded(500)), 40);
        out.push_back(std::move(r));
    }
    return out;
}

struct TagDef {
    const char *name;
    const char *expression;
    bool descending;
    int keyLength;
    QByteArray (*key)(const Record &);
};

const std::array<TagDef, 7> kRegisterTags{{
    {"NUMER", "NUMER", false, 30, [](const Record &r) { return r.numer; }},
    {"DATA", "DTOS(DATAF) + NUMER", true, 38, [](const Record &r) { return r.dataf + r.numer; }},
    {"DATA_ODWROTNIE", "DTOS(DATAF) + NUMER", false, 38, [](const Record &r) { return r.dataf + r.numer; }},
    {"DATAPLAT", "DTOS(DATAPLAT)", false, 8, [](const Record &r) { return r.dataplat; }},
    {"KONTRAH", "KONTRAH + DTOS(DATAS)", false, 48, [](const Record &r) { return r.kontrah + r.datas; }},
    {"DATAF", "DTOS(DATAF)", false, 8, [](const Record &r) { return r.dataf; }},
    {"DATAS", "DTOS(DATAS)", false, 8, [](const Record &r) { return r.datas; }},
}};

const std::vector<Record> &records()
{
    static const std::vector<Record> all = registerRecords(kRecords);
    return all;
}

// One tag of the widest register key over 1 000 000 records, keys made on the fly; registered first, so that
// no earlier benchmark's memory is in the figures. peak_MB is the peak
// resident size of the process during the build (the kernel's high-water mark, reset before it); rise_MB
// is that peak less what the process held before the build (earlier benchmarks leave memory behind).
void BM_BuildMillionRecordsMemory(benchmark::State &state)
{
    QTemporaryDir dir;
    long peak = 0;
    long before = 0;
    for (auto _ : state) {
        before = cdxbench::resetPeak();
        auto file = CdxFile::create(openIndexFile(dir.filePath(QStringLiteral("duzy.cdx")), true));
        CdxSorter entries(48, true);
        QRandomGenerator rng(9);
        for (std::uint32_t r = 1; r <= 1000000; ++r)
            entries.add(cdxkey::character("KONTRAHENT " + QByteArray::number(rng.bounded(5000)), 40) +
                            QByteArray::number(20170101 + r % 1000),
                        r);
        file->createTag({"KONTRAH", "KONTRAH + DTOS(DATAS)", {}, false, false, 48, CdxKeyType::Character}, entries);
        file->flush();
        peak = std::max(peak, cdxbench::statusKb("VmHWM:"));
    }
    state.counters["peak_MB"] = double(peak) / 1024.0;
    state.counters["rise_MB"] = double(peak - before) / 1024.0;
    state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_BuildMillionRecordsMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

std::unique_ptr<CdxFile> buildRegisterIndex(const QString &path, std::size_t cachePages = CdxFile::kDefaultCachePages)
{
    auto file = CdxFile::create(openIndexFile(path, true), cachePages);
    for (const TagDef &t : kRegisterTags) {
        CdxSorter entries(t.keyLength, true);
        std::uint32_t recno = 0;
        for (const Record &r : records())
            entries.add(t.key(r), ++recno);
        file->createTag({t.name, t.expression, {}, t.descending, false, t.keyLength, CdxKeyType::Character}, entries);
    }
    file->flush();
    return file;
}

void BM_BuildSevenRegisterTags(benchmark::State &state)
{
    QTemporaryDir dir;
    records();
    for (auto _ : state)
        buildRegisterIndex(dir.filePath(QStringLiteral("rejestr.cdx")));
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_BuildSevenRegisterTags)->Unit(benchmark::kMillisecond);

// The yardstick for the build: std::sort of the same seven key sets, keys already made.
void BM_StdSortSameKeys(benchmark::State &state)
{
    cdxbench::KeySets keys(kRegisterTags.size());
    for (std::size_t t = 0; t < kRegisterTags.size(); ++t) {
        std::uint32_t recno = 0;
        for (const Record &r : records())
            keys[t].emplace_back(kRegisterTags[t].key(r).toStdString(), ++recno);
    }
    cdxbench::sortKeySets(state, keys, kRecords);
}
BENCHMARK(BM_StdSortSameKeys)->Unit(benchmark::kMillisecond);

// 10 000 new documents after the 100 000, every tag maintained, one flush at the end.
void BM_AppendWithSevenTags(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString master = dir.filePath(QStringLiteral("master.cdx"));
    buildRegisterIndex(master);
    const std::vector<Record> added = registerRecords(10000, kRecords);
    const QString work = dir.filePath(QStringLiteral("rejestr.cdx"));
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(work);
        QFile::copy(master, work);
        auto file = CdxFile::open(openIndexFile(work, false));
        state.ResumeTiming();
        std::uint32_t recno = kRecords;
        for (const Record &r : added) {
            ++recno;
            for (int t = 0; t < int(kRegisterTags.size()); ++t)
                file->tag(t + 1).insert(kRegisterTags[t].key(r), recno);
        }
        file->flush();
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_AppendWithSevenTags)->Unit(benchmark::kMillisecond);

// Exact and soft seeks of 10 000 random document numbers; the time per item is the time per seek.
void BM_Seek(benchmark::State &state)
{
    QTemporaryDir dir;
    auto file = buildRegisterIndex(dir.filePath(QStringLiteral("rejestr.cdx")), std::size_t(state.range(1)));
    CdxOrder order(file->tag(1));
    QRandomGenerator rng(5);
    std::vector<QByteArray> sought;
    for (int i = 0; i < 10000; ++i)
        sought.push_back(records()[rng.bounded(kRecords)].numer.trimmed());
    std::int64_t found = 0;
    for (auto _ : state)
        for (const QByteArray &key : sought)
            found += order.seek(key, true, state.range(0) != 0);
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(state.iterations() * std::int64_t(sought.size()));
}
BENCHMARK(BM_Seek)
    ->Args({1, CdxFile::kDefaultCachePages})
    ->Args({0, CdxFile::kDefaultCachePages})
    ->Args({1, 4096})
    ->ArgNames({"exact", "cache"})
    ->Unit(benchmark::kMillisecond);

// All 100 000 entries in DATA (descending) order; the table's fields are read by the engine on top of this.
void BM_WalkDataOrder(benchmark::State &state)
{
    QTemporaryDir dir;
    auto file = buildRegisterIndex(dir.filePath(QStringLiteral("rejestr.cdx")));
    CdxOrder order(file->tag(2));
    for (auto _ : state) {
        std::uint64_t sum = 0;
        for (bool more = order.top(); more; more = order.next())
            sum += order.recno();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_WalkDataOrder)->Unit(benchmark::kMillisecond);

// The full structure check of all seven tags, as an open that wants certainty would run it.
void BM_VerifySevenTags(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rejestr.cdx"));
    buildRegisterIndex(path);
    for (auto _ : state) {
        auto file = CdxFile::open(openIndexFile(path, false));
        file->verify();
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_VerifySevenTags)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
