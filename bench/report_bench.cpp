// Preparing printouts. Targets: the 40-line invoice (the shipped template, three VAT rates, two pages)
// under 50 ms; a register-like listing of 1 000 records from the REJESTR table with page totals, carried
// totals and "Strona X z Y" under 1 s.
#include "app/appcontext.h"
#include "core/prompt.h"
#include "data/datamodule.h"
#include "data/table.h"
#include "print/wydruk.h"
#include "report/engine.h"
#include "support/invoicedocument.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

class SilentPrompt : public Prompt {
public:
    void message(Icon, const QString &, const QString &) override {}
    Button ask(Icon, const QString &, Buttons, const QString &) override { return Button::Cancel; }
};

struct Installation {
    QTemporaryDir dir;
    SilentPrompt prompt;
    std::unique_ptr<AppContext> ctx;

    Installation()
    {
        QFile::copy(QStringLiteral(NORVATA_PROGRAM_DIR "/PLIKI.dbf"), dir.filePath(QStringLiteral("PLIKI.dbf")));
        QFile::copy(QStringLiteral(NORVATA_SOURCE_DIR "/dist/faktura.frf"), dir.filePath(QStringLiteral("faktura.frf")));
        ctx = std::make_unique<AppContext>(dir.path(), prompt);
        ctx->dm().openTables();
        ctx->dm().SprawdzIndeksy();
        installReportContract(*ctx);
    }
};

void PrepareInvoice(benchmark::State &state)
{
    Installation inst;
    fillInvoice(*inst.ctx, 40);
    report::Engine &engine = inst.ctx->report();
    engine.loadTemplate(inst.dir.filePath(QStringLiteral("faktura.frf")));
    for (auto _ : state) {
        if (!engine.prepareReport() || engine.prepared().pages.size() != 2)
            state.SkipWithError("the invoice did not prepare into two pages");
    }
}
BENCHMARK(PrepareInvoice)->Unit(benchmark::kMillisecond);

report::Object cell(const QString &name, const QString &text, double x, double w, report::HAlign align = report::HAlign::Left)
{
    report::Object o;
    o.name = name;
    o.text = text;
    o.rect = QRectF(x, 0, w, 5);
    o.font.size = 8;
    o.halign = align;
    o.frame = {true, true, true, true, 0.2, Qt::black};
    if (align == report::HAlign::Right)
        o.format = QStringLiteral("#,##0.00");
    return o;
}

report::Band band(report::BandType type, const QString &name, std::vector<report::Object> objects)
{
    report::Band b;
    b.type = type;
    b.name = name;
    b.height = 5;
    b.objects = std::move(objects);
    return b;
}

void RegisterListing(benchmark::State &state)
{
    Installation inst;
    data::Table &r = inst.ctx->dm().tbRejestr;
    for (int i = 1; i <= state.range(0); ++i) {
        r.append();
        r.field(QStringLiteral("NUMER")).setString(QStringLiteral("%1/2018").arg(i, 4, 10, QChar(u'0')));
        r.field(QStringLiteral("DATAF")).setDate(QDate(2018, 1, 1).addDays(i % 365));
        r.field(QStringLiteral("KONTRAH")).setString(QStringLiteral("KLIENT%1").arg(i % 50));
        r.field(QStringLiteral("NAZWA")).setString(QStringLiteral("Przedsiębiorstwo „Żuraw” nr %1").arg(i % 50));
        r.field(QStringLiteral("NETTO")).setDouble(100 + i * 0.37);
        r.field(QStringLiteral("VAT")).setDouble((100 + i * 0.37) * 0.23);
        r.field(QStringLiteral("WARTOSC")).setDouble((100 + i * 0.37) * 1.23);
        r.post();
    }
    using report::BandType;
    using report::HAlign;
    report::Template t;
    report::Page page;
    page.width = 297;
    page.height = 210;
    page.bands.push_back(band(BandType::PageHeader, QStringLiteral("Naglowek"),
                              {cell(QStringLiteral("T"), QStringLiteral("Rejestr sprzedaży VAT [FNAZWA]"), 0, 200)}));
    page.bands.push_back(band(BandType::ColumnHeader, QStringLiteral("Kolumny"),
                              {cell(QStringLiteral("H1"), QStringLiteral("Lp."), 0, 10), cell(QStringLiteral("H2"), QStringLiteral("Numer"), 10, 30),
                               cell(QStringLiteral("H3"), QStringLiteral("Data"), 40, 22), cell(QStringLiteral("H4"), QStringLiteral("Kontrahent"), 62, 90),
                               cell(QStringLiteral("H5"), QStringLiteral("Netto"), 152, 30), cell(QStringLiteral("H6"), QStringLiteral("VAT"), 182, 30),
                               cell(QStringLiteral("H7"), QStringLiteral("Brutto"), 212, 30)}));
    auto data = band(BandType::MasterData, QStringLiteral("Dane"),
                     {cell(QStringLiteral("D1"), QStringLiteral("[LINE#]"), 0, 10, HAlign::Center),
                      cell(QStringLiteral("D2"), QStringLiteral("[Rejestr.\"NUMER\"]"), 10, 30),
                      cell(QStringLiteral("D3"), QStringLiteral("[FORMATDATETIME('yyyy-mm-dd', [Rejestr.\"DATAF\"])]"), 40, 22),
                      cell(QStringLiteral("D4"), QStringLiteral("[Rejestr.\"NAZWA\"]"), 62, 90),
                      cell(QStringLiteral("D5"), QStringLiteral("[Rejestr.\"NETTO\"]"), 152, 30, HAlign::Right),
                      cell(QStringLiteral("D6"), QStringLiteral("[Rejestr.\"VAT\"]"), 182, 30, HAlign::Right),
                      cell(QStringLiteral("D7"), QStringLiteral("[Rejestr.\"WARTOSC\"]"), 212, 30, HAlign::Right)});
    data.dataset = QStringLiteral("Rejestr");
    page.bands.push_back(data);
    page.bands.push_back(band(BandType::PageFooter, QStringLiteral("Stopka"),
                              {cell(QStringLiteral("F1"), QStringLiteral("Razem strona: [SUM([Rejestr.\"WARTOSC\"])]"), 62, 90),
                               cell(QStringLiteral("F2"), QStringLiteral("Narastająco: [SUM([Rejestr.\"WARTOSC\"], Dane, 1)]"), 152, 60),
                               cell(QStringLiteral("F3"), QStringLiteral("Strona [PAGE#] z [TOTALPAGES]"), 212, 30)}));
    page.bands.push_back(band(BandType::ReportSummary, QStringLiteral("Razem"),
                              {cell(QStringLiteral("S1"), QStringLiteral("Razem"), 62, 90),
                               cell(QStringLiteral("S2"), QStringLiteral("[SUM([Rejestr.\"NETTO\"])]"), 152, 30, HAlign::Right),
                               cell(QStringLiteral("S3"), QStringLiteral("[SUM([Rejestr.\"VAT\"])]"), 182, 30, HAlign::Right),
                               cell(QStringLiteral("S4"), QStringLiteral("[SUM([Rejestr.\"WARTOSC\"])]"), 212, 30, HAlign::Right)}));
    t.pages.push_back(page);
    report::Engine &engine = inst.ctx->report();
    engine.setTemplate(t);
    for (auto _ : state) {
        if (!engine.prepareReport() || engine.prepared().pages.size() < 20)
            state.SkipWithError("the listing did not prepare");
    }
    state.counters["pages"] = double(engine.prepared().pages.size());
}
BENCHMARK(RegisterListing)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Fonts need a GUI application; no window is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
