// Table engine speed and memory on a generated register of 35 fields.
//
// Targets: a full scan summing five amounts through field lookup, and a two-date DTOS filter query, each
// within 3x of reading the file's bytes sequentially (counter vs_raw); appending and posting at 300 000
// records/s or more; peak RSS of a scan independent of the table's size (ScanPeakRss at 100 000 and
// 1 000 000 records).
#include "data/engine.h"
#include "data/table.h"

#include "core/money.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <fcntl.h>
#include <map>
#include <sys/resource.h>
#include <unistd.h>

using namespace data;

namespace {

std::vector<FieldDef> registerLayout()
{
    std::vector<FieldDef> f = {{QStringLiteral("NUMER"), 'C', 30, 0},   {QStringLiteral("DATAF"), 'D', 8, 0},
                               {QStringLiteral("DATAS"), 'D', 8, 0},    {QStringLiteral("DATAS2"), 'D', 8, 0},
                               {QStringLiteral("KONTRAH"), 'C', 40, 0}, {QStringLiteral("NAZWA"), 'C', 200, 0},
                               {QStringLiteral("NIP"), 'C', 13, 0},     {QStringLiteral("PLATNOSC"), 'C', 20, 0},
                               {QStringLiteral("TERMIN"), 'C', 10, 0},  {QStringLiteral("DATAPLAT"), 'D', 8, 0},
                               {QStringLiteral("UWAGI"), 'C', 100, 0},  {QStringLiteral("WARTOSC"), 'N', 15, 2},
                               {QStringLiteral("BRUTTO"), 'L', 1, 0},   {QStringLiteral("SILOSC"), 'N', 15, 4},
                               {QStringLiteral("FPR"), 'N', 15, 2},     {QStringLiteral("WARTPOT"), 'N', 15, 2},
                               {QStringLiteral("LICZFPR"), 'L', 1, 0},  {QStringLiteral("ZAPLACONO"), 'N', 15, 2},
                               {QStringLiteral("ROZLICZ"), 'L', 1, 0},  {QStringLiteral("DATAROZ"), 'D', 8, 0}};
    for (const char *rate : {"", "23", "8", "7", "5", "4", "0"}) {
        f.push_back({QStringLiteral("NETTO") + QString::fromLatin1(rate), 'N', 15, 2});
        if (QByteArray(rate) != "0")
            f.push_back({QStringLiteral("VAT") + QString::fromLatin1(rate), 'N', 15, 2});
    }
    f.push_back({QStringLiteral("NETTOZW"), 'N', 15, 2});
    f.push_back({QStringLiteral("NETTONP"), 'N', 15, 2});
    return f; // 35 fields
}

QTemporaryDir &workDir()
{
    static QTemporaryDir dir;
    return dir;
}

// Appends `count` register records; `fields` are looked up once, as the register's totals do.
void fillRegister(Table &t, int count)
{
    Field numer = t.field(QStringLiteral("NUMER")), dataf = t.field(QStringLiteral("DATAF")),
          kontrah = t.field(QStringLiteral("KONTRAH")), wartosc = t.field(QStringLiteral("WARTOSC")),
          netto = t.field(QStringLiteral("NETTO")), vat = t.field(QStringLiteral("VAT")),
          netto23 = t.field(QStringLiteral("NETTO23")), vat23 = t.field(QStringLiteral("VAT23")),
          rozlicz = t.field(QStringLiteral("ROZLICZ"));
    const QDate start(2010, 1, 1);
    for (int i = 0; i < count; ++i) {
        t.append();
        numer.setString(QStringLiteral("%1/2012").arg(i));
        dataf.setDate(start.addDays(i % 4000));
        kontrah.setString(QStringLiteral("KONTRAHENT %1").arg(i % 500));
        const Money net = Money::fromRaw(1000000 + (i % 977) * 1234);
        const Money tax = Money::fromRaw(net.raw() / 100 * 23);
        netto.setMoney(net);
        vat.setMoney(tax);
        netto23.setMoney(net);
        vat23.setMoney(tax);
        wartosc.setMoney(net + tax);
        rozlicz.setBool(i % 3 == 0);
        t.post();
    }
}

// The generated register of `records` records, made once per size.
QString registerPath(int records)
{
    static std::map<int, QString> made;
    if (auto it = made.find(records); it != made.end())
        return it->second;
    const QString name = QStringLiteral("REJ%1.dbf").arg(records);
    const QString path = workDir().filePath(name);
    QFile::remove(path);
    createTable(path, registerLayout());
    Engine engine(QStringLiteral("norvata"), workDir().path());
    Table t(engine, name);
    t.setExclusive(true);
    t.open();
    fillRegister(t, records);
    t.close();
    return made[records] = path;
}

double g_rawSeconds = 0; // one sequential read of the 100 000-record file, measured first in the same run

double rawRead(const QString &path)
{
    const auto begin = std::chrono::steady_clock::now();
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    std::vector<char> buf(64 * 1024);
    std::uint64_t sum = 0;
    for (ssize_t n; (n = ::read(fd, buf.data(), buf.size())) > 0;)
        sum += static_cast<unsigned char>(buf[size_t(n) - 1]);
    ::close(fd);
    benchmark::DoNotOptimize(sum);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

void BM_RawSequentialRead(benchmark::State &state)
{
    const QString path = registerPath(100000);
    rawRead(path); // into the page cache
    double total = 0;
    std::int64_t n = 0;
    for (auto _ : state) {
        total += rawRead(path);
        ++n;
    }
    g_rawSeconds = total / double(n);
    state.SetBytesProcessed(n * QFile(path).size());
}
BENCHMARK(BM_RawSequentialRead)->Unit(benchmark::kMillisecond);

void reportVsRaw(benchmark::State &state, double seconds, std::int64_t iterations)
{
    if (g_rawSeconds > 0)
        state.counters["vs_raw"] = seconds / double(iterations) / g_rawSeconds;
}

void BM_ScanSumFiveFields(benchmark::State &state)
{
    const int records = static_cast<int>(state.range(0));
    Engine engine(QStringLiteral("norvata"), workDir().path());
    Table t(engine, QFileInfo(registerPath(records)).fileName());
    t.open();
    const Field fields[] = {t.field(QStringLiteral("WARTOSC")), t.field(QStringLiteral("NETTO")),
                            t.field(QStringLiteral("VAT")), t.field(QStringLiteral("NETTO23")),
                            t.field(QStringLiteral("VAT23"))};
    double total = 0;
    std::int64_t n = 0;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        Money sum;
        for (t.first(); !t.eof(); t.next())
            for (const Field &f : fields)
                sum += f.asMoney();
        benchmark::DoNotOptimize(sum);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        ++n;
    }
    state.SetItemsProcessed(n * records);
    reportVsRaw(state, total, n);
}
BENCHMARK(BM_ScanSumFiveFields)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_DtosFilterQuery(benchmark::State &state)
{
    Engine engine(QStringLiteral("norvata"), workDir().path());
    Table t(engine, QFileInfo(registerPath(100000)).fileName());
    t.open();
    double total = 0;
    std::int64_t n = 0;
    std::uint32_t matched = 0;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        t.setQuery(QStringLiteral("DTOS(DATAF)>=\"20120101\" .AND. DTOS(DATAF)<=\"20121231\""));
        matched = t.queryRecCount();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        ++n;
    }
    state.counters["matched"] = matched;
    state.SetItemsProcessed(n * 100000);
    reportVsRaw(state, total, n);
}
BENCHMARK(BM_DtosFilterQuery)->Unit(benchmark::kMillisecond);

// Shared open (header and record locks per append) and exclusive open (no locks needed).
void BM_AppendPost(benchmark::State &state)
{
    const bool exclusive = state.range(0) != 0;
    constexpr int kRecords = 100000;
    for (auto _ : state) {
        state.PauseTiming();
        const QString name = QStringLiteral("APPEND.dbf");
        QFile::remove(workDir().filePath(name));
        createTable(workDir().filePath(name), registerLayout());
        Engine engine(QStringLiteral("norvata"), workDir().path());
        Table t(engine, name);
        t.setExclusive(exclusive);
        t.open();
        state.ResumeTiming();
        fillRegister(t, kRecords);
        t.close();
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
    state.SetLabel(exclusive ? "exclusive" : "shared");
}
BENCHMARK(BM_AppendPost)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Peak RSS after scanning: the same at 100 000 and 1 000 000 records when nothing is loaded whole.
void BM_ScanPeakRss(benchmark::State &state)
{
    const int records = static_cast<int>(state.range(0));
    const QString path = registerPath(records);
    Engine engine(QStringLiteral("norvata"), workDir().path());
    Table t(engine, QFileInfo(path).fileName());
    t.open();
    const Field f = t.field(QStringLiteral("WARTOSC"));
    for (auto _ : state) {
        Money sum;
        for (t.first(); !t.eof(); t.next())
            sum += f.asMoney();
        benchmark::DoNotOptimize(sum);
    }
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    state.counters["peak_rss_MB"] = double(ru.ru_maxrss) / 1024.0;
    state.counters["file_MB"] = double(QFile(path).size()) / 1e6;
    state.SetItemsProcessed(state.iterations() * records);
}
BENCHMARK(BM_ScanPeakRss)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
