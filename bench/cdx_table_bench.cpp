// Tables with the seven register tags on 100 000 register-like records: building the tags against
// std::sort of the same keys, appending with every tag maintained, seeking, walking in DATA order summing
// five amounts, and the memory of a build over 1 000 000 records.
#include "cdxbench.h"

#include "data/cdxindex.h"
#include "data/engine.h"
#include "data/expr.h"
#include "data/table.h"

#include "core/money.h"

#include <benchmark/benchmark.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <string>
#include <vector>

using namespace data;

namespace {

constexpr int kRecords = 100000;

struct TagDef {
    const char *name;
    const char *expression;
    bool descending;
};

// The register's tags in the order the index step creates them.
const TagDef kRegisterTags[] = {
    {"NUMER", "NUMER", false},
    {"DATA", "DTOS(DATAF) + NUMER", true},
    {"DATA_ODWROTNIE", "DTOS(DATAF) + NUMER", false},
    {"DATAPLAT", "DTOS(DATAPLAT)", false},
    {"KONTRAH", "KONTRAH + DTOS(DATAS)", false},
    {"DATAF", "DTOS(DATAF)", false},
    {"DATAS", "DTOS(DATAS)", false},
};

std::vector<CdxNewTag> registerTags()
{
    std::vector<CdxNewTag> tags;
    for (const TagDef &tag : kRegisterTags)
        tags.push_back({tag.name, tag.expression, tag.descending});
    return tags;
}

std::vector<FieldDef> registerLayout()
{
    std::vector<FieldDef> f{{"NUMER", 'C', 30, 0},     {"DATAF", 'D', 8, 0},     {"DATAS", 'D', 8, 0},
                            {"DATAPLAT", 'D', 8, 0},   {"KONTRAH", 'C', 40, 0},  {"NAZWA", 'C', 200, 0},
                            {"NIP", 'C', 13, 0},       {"PLATNOSC", 'C', 20, 0}, {"UWAGI", 'C', 100, 0},
                            {"WARTOSC", 'N', 15, 2},   {"NETTO", 'N', 15, 2},    {"VAT", 'N', 15, 2},
                            {"ZAPLACONO", 'N', 15, 2}, {"FPR", 'N', 15, 2},      {"ROZLICZ", 'L', 1, 0}};
    for (const char *rate : {"23", "8", "5", "0"})
        f.push_back({QStringLiteral("NETTO") + QString::fromLatin1(rate), 'N', 15, 2});
    return f;
}

// Documents in date order over three years, numbered per year, to 500 customers; every 11th unpaid.
void appendDocuments(Table &t, int first, int count)
{
    Field numer = t.field(QStringLiteral("NUMER")), dataf = t.field(QStringLiteral("DATAF")),
          datas = t.field(QStringLiteral("DATAS")), dataplat = t.field(QStringLiteral("DATAPLAT")),
          kontrah = t.field(QStringLiteral("KONTRAH")), wartosc = t.field(QStringLiteral("WARTOSC")),
          netto = t.field(QStringLiteral("NETTO")), vat = t.field(QStringLiteral("VAT")),
          zaplacono = t.field(QStringLiteral("ZAPLACONO")), fpr = t.field(QStringLiteral("FPR"));
    QRandomGenerator rng(std::uint32_t(first + 1));
    const QDate start(2017, 1, 2);
    for (int i = first; i < first + count; ++i) {
        const QDate issued = start.addDays(qint64(i) * 1095 / kRecords);
        t.append();
        numer.setString(
            QStringLiteral("%1/%2").arg(1 + i % (kRecords / 3), 4, 10, QLatin1Char('0')).arg(issued.year()));
        dataf.setDate(issued);
        datas.setDate(issued.addDays(-qint64(rng.bounded(4))));
        dataplat.setDate(i % 11 == 0 ? QDate() : issued.addDays(14));
        kontrah.setString(QStringLiteral("KONTRAHENT %1").arg(rng.bounded(500)));
        const Money net = Money::fromRaw(1000000 + (i % 977) * 1234);
        const Money tax = Money::fromRaw(net.raw() / 100 * 23);
        netto.setMoney(net);
        vat.setMoney(tax);
        wartosc.setMoney(net + tax);
        zaplacono.setMoney(i % 3 ? net + tax : Money());
        fpr.setMoney(Money());
        t.post();
    }
}

QTemporaryDir &workDir()
{
    static QTemporaryDir dir;
    return dir;
}

// REJESTR.dbf with 100 000 documents and no index ("plain"), made once.
QString plainRegister()
{
    static const QString path = [] {
        const QString dir = workDir().filePath(QStringLiteral("plain"));
        QDir().mkpath(dir);
        createTable(dir + QStringLiteral("/REJESTR.dbf"), registerLayout());
        Engine engine(QStringLiteral("norvata"), dir);
        Table t(engine, QStringLiteral("REJESTR"));
        t.setExclusive(true);
        t.open();
        appendDocuments(t, 0, kRecords);
        t.close();
        return dir;
    }();
    return path;
}

// A working copy of the register in its own directory, with or without its seven tags.
QString registerCopy(const QString &name, bool withTags)
{
    const QString dir = workDir().filePath(name);
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    QFile::copy(plainRegister() + QStringLiteral("/REJESTR.dbf"), dir + QStringLiteral("/REJESTR.dbf"));
    if (withTags) {
        static const QString indexed = [] {
            const QString from = workDir().filePath(QStringLiteral("indexed"));
            QDir().mkpath(from);
            QFile::copy(plainRegister() + QStringLiteral("/REJESTR.dbf"), from + QStringLiteral("/REJESTR.dbf"));
            Engine engine(QStringLiteral("norvata"), from);
            Table t(engine, QStringLiteral("REJESTR"));
            t.setExclusive(true);
            t.open();
            indexTags(t, QStringLiteral("rejestr.cdx"), registerTags());
            t.close();
            return from;
        }();
        QFile::copy(indexed + QStringLiteral("/rejestr.cdx"), dir + QStringLiteral("/rejestr.cdx"));
    }
    return dir;
}

// The seven tags built together over 1 000 000 records (the indexed fields only, so the file stays near
// 100 MB). peak_MB is the process's peak resident size during the build, the kernel's high-water mark
// reset just before it; registered first, so that no other benchmark's memory is in it.
void BM_TableBuildMillionRecordsMemory(benchmark::State &state)
{
    const QString dir = workDir().filePath(QStringLiteral("million"));
    QDir().mkpath(dir);
    createTable(dir + QStringLiteral("/REJESTR.dbf"), {{"NUMER", 'C', 30, 0},
                                                       {"DATAF", 'D', 8, 0},
                                                       {"DATAS", 'D', 8, 0},
                                                       {"DATAPLAT", 'D', 8, 0},
                                                       {"KONTRAH", 'C', 40, 0},
                                                       {"WARTOSC", 'N', 15, 2},
                                                       {"NETTO", 'N', 15, 2},
                                                       {"VAT", 'N', 15, 2},
                                                       {"ZAPLACONO", 'N', 15, 2},
                                                       {"FPR", 'N', 15, 2}});
    {
        Engine engine(QStringLiteral("norvata"), dir);
        Table t(engine, QStringLiteral("REJESTR"));
        t.setExclusive(true);
        t.open();
        for (int part = 0; part < 10; ++part)
            appendDocuments(t, part * kRecords, kRecords);
    }
    long peak = 0, before = 0;
    for (auto _ : state) {
        QFile::remove(dir + QStringLiteral("/rejestr.cdx"));
        Engine engine(QStringLiteral("norvata"), dir);
        Table t(engine, QStringLiteral("REJESTR"));
        t.setExclusive(true);
        t.open();
        before = cdxbench::resetPeak();
        indexTags(t, QStringLiteral("rejestr.cdx"), registerTags());
        t.close();
        peak = std::max(peak, cdxbench::statusKb("VmHWM:"));
    }
    state.counters["peak_MB"] = double(peak) / 1024.0;
    state.counters["rise_MB"] = double(peak - before) / 1024.0;
    state.SetItemsProcessed(state.iterations() * 10 * kRecords);
}
BENCHMARK(BM_TableBuildMillionRecordsMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_TableBuildSevenTags(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const QString dir = registerCopy(QStringLiteral("build"), false);
        Engine engine(QStringLiteral("norvata"), dir);
        Table t(engine, QStringLiteral("REJESTR"));
        t.setExclusive(true);
        t.open();
        state.ResumeTiming();
        if (state.range(0)) {
            indexTags(t, QStringLiteral("rejestr.cdx"), registerTags());
        } else {
            for (const TagDef &tag : kRegisterTags)
                indexTag(t, QStringLiteral("rejestr.cdx"), tag.name, tag.expression, tag.descending);
        }
        t.close();
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
// together:1 reads the table once for the seven tags; together:0 creates them one by one.
BENCHMARK(BM_TableBuildSevenTags)->Arg(1)->Arg(0)->ArgNames({"together"})->Unit(benchmark::kMillisecond);

// The yardstick for the build: std::sort of the same seven key sets, taken from the table beforehand.
void BM_TableStdSortSameKeys(benchmark::State &state)
{
    cdxbench::KeySets keys(std::size(kRegisterTags));
    {
        Engine engine(QStringLiteral("norvata"), plainRegister());
        Table t(engine, QStringLiteral("REJESTR"));
        t.open();
        engine.setDeleted(false);
        std::vector<std::unique_ptr<Expression>> expressions;
        for (const TagDef &tag : kRegisterTags)
            expressions.push_back(t.compile(QString::fromLatin1(tag.expression)));
        std::vector<char> key(256);
        for (t.first(); !t.eof(); t.next()) {
            const ExprContext ctx{t.recordBuffer(), t.recNo(), &engine.switches()};
            for (std::size_t k = 0; k < expressions.size(); ++k)
                keys[k].emplace_back(std::string(key.data(), std::size_t(expressions[k]->evaluateKey(ctx, key.data()))),
                                     t.recNo());
        }
    }
    cdxbench::sortKeySets(state, keys, kRecords);
}
BENCHMARK(BM_TableStdSortSameKeys)->Unit(benchmark::kMillisecond);

// 10 000 documents appended and posted one by one; every post moves the seven tags' entries and writes the
// changed index pages through to the file (no sync to disk). tags:0 is the same without an index.
void BM_TableAppendWithSevenTags(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const QString dir = registerCopy(QStringLiteral("append"), state.range(0) != 0);
        {
            Engine engine(QStringLiteral("norvata"), dir);
            Table t(engine, QStringLiteral("REJESTR"));
            t.open();
            state.ResumeTiming();
            appendDocuments(t, kRecords, 10000);
            t.close();
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_TableAppendWithSevenTags)->Arg(1)->Arg(0)->ArgNames({"tags"})->Unit(benchmark::kMillisecond);

// 10 000 seeks of random document numbers through the table (the record is read too); time per item is
// the time per seek.
void BM_TableSeek(benchmark::State &state)
{
    const QString dir = registerCopy(QStringLiteral("seek"), true);
    Engine engine(QStringLiteral("norvata"), dir);
    Table t(engine, QStringLiteral("REJESTR"));
    t.open();
    t.setOrder(QStringLiteral("NUMER"));
    QRandomGenerator rng(3);
    QStringList sought;
    for (int i = 0; i < 10000; ++i)
        sought << QStringLiteral("%1/%2")
                      .arg(1 + rng.bounded(kRecords / 3), 4, 10, QLatin1Char('0'))
                      .arg(2017 + rng.bounded(3));
    std::int64_t found = 0;
    for (auto _ : state)
        for (const QString &key : sought)
            found += t.seek(key);
    state.counters["found"] = double(found) / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * sought.size());
}
BENCHMARK(BM_TableSeek)->Unit(benchmark::kMillisecond);

// Every document in DATA order (newest first), summing five amounts through fields looked up once.
void BM_TableWalkDataSumFive(benchmark::State &state)
{
    const QString dir = registerCopy(QStringLiteral("walk"), true);
    Engine engine(QStringLiteral("norvata"), dir);
    Table t(engine, QStringLiteral("REJESTR"));
    t.open();
    t.setOrder(QStringLiteral("DATA"));
    Field f[] = {t.field(QStringLiteral("WARTOSC")), t.field(QStringLiteral("NETTO")), t.field(QStringLiteral("VAT")),
                 t.field(QStringLiteral("ZAPLACONO")), t.field(QStringLiteral("FPR"))};
    std::int64_t rows = 0;
    for (auto _ : state) {
        Money sum;
        for (t.first(); !t.eof(); t.next()) {
            for (const Field &x : f)
                sum = sum + x.asMoney();
            ++rows;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["rows"] = double(rows) / double(state.iterations());
    state.SetItemsProcessed(rows);
}
BENCHMARK(BM_TableWalkDataSumFive)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
