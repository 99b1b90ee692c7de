// The register of a firm with 100 000 documents (norvata-cli demo's firm, built once by the first
// benchmark): building it, opening the browser (filter removal and sums, the grid's rows read), changing
// the filter, one page of the grid read at a random place, and one save of a header with five lines.
// Targets: the demo under 60 s, opening and each filter change under 300 ms, one save under 5 ms.
#include "app/appcontext.h"
#include "app/document.h"
#include "app/header.h"
#include "app/registerstore.h"
#include "app/widgets/tablemodel.h"
#include "config/columnlayout.h"
#include "core/prompt.h"
#include "data/datamodule.h"
#include "data/journal.h"
#include "data/memtable.h"
#include "data/table.h"
#include "register/demo.h"
#include "register/registerview.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// NORVATA_BENCH_DOCUMENTS sets a smaller firm for a quick look.
const int kDocuments = qEnvironmentVariableIsSet("NORVATA_BENCH_DOCUMENTS")
                           ? qEnvironmentVariableIntValue("NORVATA_BENCH_DOCUMENTS")
                           : 100'000;

class SilentPrompt : public Prompt {
public:
    void message(Icon, const QString &text, const QString &) override { last = text; }
    Button ask(Icon, const QString &text, Buttons, const QString &) override
    {
        last = text;
        return Button::Cancel;
    }
    QString last;
};

struct Firm {
    QTemporaryDir dir;
    SilentPrompt prompt;
    std::unique_ptr<AppContext> app;
    double seconds = 0;

    Firm()
    {
        QFile::copy(QStringLiteral(NORVATA_PROGRAM_DIR "/PLIKI.dbf"), dir.filePath(QStringLiteral("PLIKI.dbf")));
        app = std::make_unique<AppContext>(dir.path(), prompt);
        app->dm().openTables();
        app->dm().SprawdzIndeksy();
    }
};

Firm *firm = nullptr;

Firm &demoFirm()
{
    if (!firm) {
        firm = new Firm;
        DemoOptions options;
        options.documents = kDocuments;
        fillDemoFirm(*firm->app, options);
    }
    return *firm;
}

void BM_Demo100000(benchmark::State &state)
{
    for (auto _ : state) {
        delete firm;
        firm = new Firm;
        DemoOptions options;
        options.documents = kDocuments;
        fillDemoFirm(*firm->app, options);
    }
    state.counters["documents"] = kDocuments;
}
BENCHMARK(BM_Demo100000)->Unit(benchmark::kSecond)->Iterations(1);

// The grid's model over the register handle, as the browser window has it.
QList<ColumnSpec> gridColumns()
{
    QList<ColumnSpec> columns;
    for (const char *f : {"NUMER", "DATAF", "DATAS", "DATAS2", "KONTRAH", "NIP", "WARTOSC", "WARTPOT", "DATAPLAT",
                          "ZAPLACONO", "PLATNOSC", "TERMIN", "NETTO", "VAT", "FPR", "SILOSC", "DATAROZ", "UWAGI"})
        columns.append({QString::fromLatin1(f), {}, 0, true});
    return columns;
}

void BM_OpenBrowser(benchmark::State &state)
{
    Firm &f = demoFirm();
    data::Table &t = f.app->dm().tbRejestr;
    for (auto _ : state) {
        t.setFilter(QStringLiteral("ROZLICZ=.T.")); // what the last opening may have left
        // As the window opens: the order, no filter and the sums, then the grid reads its rows.
        RegisterView view(*f.app);
        view.open(QStringLiteral("DATA"));
        TableModel model(t);
        model.setColumns(gridColumns());
        benchmark::DoNotOptimize(model.rowCount());
        benchmark::DoNotOptimize(view.sum(QStringLiteral("WARTOSC")));
        state.PauseTiming();
        view.close();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenBrowser)->Unit(benchmark::kMillisecond);

void BM_FilterChange(benchmark::State &state)
{
    Firm &f = demoFirm();
    TableModel model(f.app->dm().tbRejestr);
    model.setColumns(gridColumns());
    RegisterView view(*f.app);
    view.open(QStringLiteral("DATA"));
    const int year = QDate::currentDate().year() - 2;
    int step = 0;
    for (auto _ : state) {
        switch (step++ % 4) {
        case 0:
            view.filterByDate(0, QDate(year, 1, 1), QDate(year, 12, 31));
            break;
        case 1:
            view.SetPaymentFilter(2);
            break;
        case 2:
            view.removeDateFilter();
            break;
        default:
            view.SetPaymentFilter(0);
            break;
        }
        benchmark::DoNotOptimize(model.rowCount());
    }
    view.close();
}
BENCHMARK(BM_FilterChange)->Unit(benchmark::kMillisecond);

// What painting one screen of the grid reads: 30 rows of every column, at a random place.
void BM_GridPage(benchmark::State &state)
{
    Firm &f = demoFirm();
    TableModel model(f.app->dm().tbRejestr);
    model.setColumns(gridColumns());
    QRandomGenerator rng(3);
    for (auto _ : state) {
        const int top = rng.bounded(model.rowCount() - 30);
        for (int r = top; r < top + 30; ++r)
            for (int c = 0; c < model.columnCount(); ++c)
                benchmark::DoNotOptimize(model.data(model.index(r, c)));
    }
}
BENCHMARK(BM_GridPage)->Unit(benchmark::kMicrosecond);

// A document of five lines typed into the editor, its customer picked, ready to be saved.
void typeDocument(AppContext &app, const QString &numer)
{
    Document &doc = app.document();
    doc.setZapisany(true);
    doc.clearLines();
    app.header().setNumer(numer);
    for (int l = 0; l < 5; ++l) {
        doc.addLine();
        doc.tbPozycje().setText(LineField::NAZWA, QStringLiteral("Towar %1").arg(l));
        doc.tbPozycje().setNumber(LineField::ILOSC, 1 + l);
        doc.tbPozycje().setNumber(LineField::CENABR, 10.5 + l);
        doc.tbPozycje().post();
    }
}

void prepareSaves(AppContext &app)
{
    data::Table &k = app.dm().tbKontrah;
    k.setOrder(1);
    k.first();
    app.header().customerPicked(k.field(QStringLiteral("SKROT")).asString());
    app.header().setDataFaktury(QDate::currentDate());
    app.header().setDataSprzedazy(QDate::currentDate());
    app.document().setObliczeniaBrutto(true);
}

// The save's own work: the lookup, the header with its seven tags and five lines with theirs. Its flush is
// left out: the saves run inside one change of the benchmark's, committed after the timing.
void BM_SaveHeaderAndFiveLines(benchmark::State &state)
{
    Firm &f = demoFirm();
    prepareSaves(*f.app);
    RegisterStore store(*f.app);
    static int n = 0; // the benchmark runs several times over the same register
    data::Change change(QStringLiteral("pomiar zapisu"), {&f.app->dm().tbRejestr, &f.app->dm().tbFakturyPoz});
    for (auto _ : state) {
        state.PauseTiming();
        typeDocument(*f.app, QStringLiteral("BENCH/%1").arg(++n));
        state.ResumeTiming();
        if (!store.ZapiszRejestr()) {
            state.SkipWithError(f.prompt.last.toUtf8().constData());
            break;
        }
    }
    change.commit();
}
BENCHMARK(BM_SaveHeaderAndFiveLines)->Unit(benchmark::kMillisecond);

// The same save as the user makes it: its own change, begun and committed, flushes included.
void BM_SaveWithItsCommit(benchmark::State &state)
{
    Firm &f = demoFirm();
    prepareSaves(*f.app);
    RegisterStore store(*f.app);
    static int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        typeDocument(*f.app, QStringLiteral("COMMIT/%1").arg(++n));
        state.ResumeTiming();
        if (!store.ZapiszRejestr()) {
            state.SkipWithError(f.prompt.last.toUtf8().constData());
            break;
        }
    }
}
BENCHMARK(BM_SaveWithItsCommit)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete firm;
    return 0;
}
