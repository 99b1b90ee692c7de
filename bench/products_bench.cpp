// The product catalogue: importing a 10 000-row price list into a fresh catalogue, and a name sought in it.
#include "catalog/productimport.h"
#include "config/settings.h"
#include "core/prompt.h"
#include "data/datamodule.h"
#include "data/engine.h"
#include "data/table.h"
#include "data/textcase.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

class SilentPrompt : public Prompt {
public:
    void message(Icon, const QString &, const QString &) override {}
    Button ask(Icon, const QString &, Buttons, const QString &) override { return Button::Cancel; }
};

QByteArray priceList(int rows)
{
    static const char *const rates[] = {"23", "8", "5", "zw", "0"};
    QByteArray csv = "NAZWA;SWW;JM;STAWKA;CENABR\n";
    for (int i = 0; i < rows; ++i)
        csv += QStringLiteral("Towar numer %1 z cennika;10.%2;szt.;%3;%4,%5\n")
                   .arg((i * 7919) % rows, 5, 10, QChar(u'0'))
                   .arg(i % 90)
                   .arg(QString::fromLatin1(rates[i % 5]))
                   .arg(1 + i % 500)
                   .arg(i % 100, 2, 10, QChar(u'0'))
                   .toUtf8();
    return csv;
}

// A fresh data directory with the shipped dictionary, TOWARY opened as the program opens it.
struct Catalogue {
    QTemporaryDir dir;
    SilentPrompt prompt;
    Settings settings{dir.filePath(QStringLiteral("norvata.ini"))};
    std::unique_ptr<TDM> dm;

    Catalogue()
    {
        QFile::copy(QStringLiteral(NORVATA_PROGRAM_DIR "/PLIKI.dbf"), dir.filePath(QStringLiteral("PLIKI.dbf")));
        dm = std::make_unique<TDM>(dir.path(), prompt);
        dm->openTables();
        dm->SprawdzIndeksy(); // towary.cdx with its NAZWA tag: the import keeps it up to date
    }
};

void BM_ImportPriceList10000(benchmark::State &state)
{
    const QByteArray csv = priceList(10000);
    for (auto _ : state) {
        state.PauseTiming();
        auto c = std::make_unique<Catalogue>();
        state.ResumeTiming();
        const ImportResult r = importProducts(c->dm->tbTowary, c->settings, csv);
        if (r.imported != 10000)
            state.SkipWithError("import failed");
        state.PauseTiming();
        c.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ImportPriceList10000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// What the list's search box does for each typed character, in a catalogue of 10 000 products.
void BM_SeekInCatalogue10000(benchmark::State &state)
{
    Catalogue c;
    importProducts(c.dm->tbTowary, c.settings, priceList(10000));
    data::Table &t = c.dm->tbTowary;
    t.engine().setSoftSeek(true);
    int i = 0;
    for (auto _ : state) {
        const QString typed = QStringLiteral("towar numer %1").arg((i++ * 7) % 10000, 5, 10, QChar(u'0'));
        benchmark::DoNotOptimize(t.seek(data::polishUpper(typed)));
    }
}
BENCHMARK(BM_SeekInCatalogue10000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
