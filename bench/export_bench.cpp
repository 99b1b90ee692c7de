// The JPK_VAT export and the sales report over the register of a firm with 100 000 documents
// (norvata-cli demo's firm, built once): the export of its busiest month into a file, and a year's sales
// report (reading the period's documents and lines, merging them and laying out raport.frf).
// Targets: the export under 1 s, the report under 1 s.
#include "app/appcontext.h"
#include "config/settings.h"
#include "core/dates.h"
#include "core/prompt.h"
#include "data/datamodule.h"
#include "data/memtable.h"
#include "data/table.h"
#include "export/jpkexport.h"
#include "print/wydruk.h"
#include "register/demo.h"
#include "register/salesreport.h"
#include "report/engine.h"

#include <QFile>
#include <QGuiApplication>
#include <QMap>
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
    QDate busiestMonth;
    int busiestCount = 0;
    int year = 0;

    Firm()
    {
        QFile::copy(QStringLiteral(NORVATA_PROGRAM_DIR "/PLIKI.dbf"), dir.filePath(QStringLiteral("PLIKI.dbf")));
        // The shipped template when the source tree has it, else the tests' plain one.
        const QString shipped = QStringLiteral(NORVATA_SOURCE_DIR "/dist/raport.frf");
        QFile::copy(QFile::exists(shipped) ? shipped : QStringLiteral(NORVATA_SOURCE_DIR "/tests/register/raport.frf"),
                    dir.filePath(QStringLiteral("raport.frf")));
        app = std::make_unique<AppContext>(dir.path(), prompt);
        app->dm().openTables();
        app->dm().SprawdzIndeksy();
        installReportContract(*app);
        DemoOptions options;
        options.documents = kDocuments;
        fillDemoFirm(*app, options);

        // The month with the most documents issued, and the year before the newest.
        QMap<QDate, int> perMonth;
        data::Table &r = app->dm().tbRejestr;
        for (r.first(); !r.eof(); r.next()) {
            const QDate d = r.field(QStringLiteral("DATAF")).asDate();
            if (d.isValid())
                ++perMonth[QDate(d.year(), d.month(), 1)];
        }
        for (auto it = perMonth.cbegin(); it != perMonth.cend(); ++it) {
            if (it.value() > busiestCount) {
                busiestCount = it.value();
                busiestMonth = it.key();
            }
        }
        year = perMonth.isEmpty() ? 2018 : perMonth.lastKey().year() - 1;
    }
};

Firm &demoFirm()
{
    static Firm firm;
    return firm;
}

void BM_JpkBusiestMonth(benchmark::State &state)
{
    Firm &f = demoFirm();
    const QString file = f.dir.filePath(QStringLiteral("jpk.xml"));
    for (auto _ : state) {
        JpkExport e(*f.app);
        if (e.EksportujJPK(f.busiestMonth, 0, file) == JpkExport::Outcome::NotWritten)
            state.SkipWithError(qPrintable(f.prompt.last));
    }
    state.counters["documents"] = f.busiestCount;
}
BENCHMARK(BM_JpkBusiestMonth)->Unit(benchmark::kMillisecond);

void BM_SalesReportYear(benchmark::State &state)
{
    Firm &f = demoFirm();
    SalesReportOptions o;
    o.from = QDate(f.year, 1, 1);
    o.to = QDate(f.year, 12, 31);
    for (auto _ : state) {
        SalesReport report(*f.app);
        if (!report.build(o) || !report.prepare())
            state.SkipWithError(qPrintable(f.prompt.last));
    }
    state.counters["rows"] = f.app->tbRaport().recordCount();
    state.counters["pages"] = double(f.app->report().prepared().pages.size());
}
BENCHMARK(BM_SalesReportYear)->Unit(benchmark::kMillisecond);

// The same without the template: reading, merging and filling the tables.
void BM_SalesReportYearTables(benchmark::State &state)
{
    Firm &f = demoFirm();
    SalesReportOptions o;
    o.from = QDate(f.year, 1, 1);
    o.to = QDate(f.year, 12, 31);
    for (auto _ : state)
        SalesReport(*f.app).build(o);
}
BENCHMARK(BM_SalesReportYearTables)->Unit(benchmark::kMillisecond);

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
