// Posting a line of a 1 000-line document: the line calculation and the summary and total rebuilt from all lines.
#include "app/document.h"
#include "app/linecolumns.h"
#include "app/widgets/memtablemodel.h"
#include "config/settings.h"
#include "core/prompt.h"
#include "data/memtable.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

class SilentPrompt : public Prompt {
public:
    void message(Icon, const QString &, const QString &) override {}
    Button ask(Icon, const QString &, Buttons, const QString &) override { return Button::Cancel; }
};

struct Fixture {
    QTemporaryDir dir;
    Settings settings{dir.filePath(QStringLiteral("norvata.ini"))};
    SilentPrompt prompt;
    Document doc{settings, prompt};

    explicit Fixture(int lines)
    {
        static const char *const rates[] = {"23", "8", "5", "zw", "0", "np"};
        doc.setObliczeniaBrutto(true);
        MemTable &t = doc.tbPozycje();
        for (int i = 0; i < lines; ++i) {
            doc.addLine();
            t.setText(LineField::NAZWA, QStringLiteral("Towar %1").arg(i));
            t.setText(LineField::STAWKA, QString::fromLatin1(rates[i % 6]));
            t.setNumber(LineField::ILOSC, 1 + i % 7);
            t.setNumber(LineField::CENABR, 0.99 + i * 0.37);
            t.post();
        }
    }
};

void postOneLine(benchmark::State &state, Fixture &f)
{
    MemTable &t = f.doc.tbPozycje();
    t.setRecNo(static_cast<int>(t.recordCount() / 2));
    double quantity = 1;
    for (auto _ : state) {
        t.edit();
        t.setNumber(LineField::ILOSC, quantity);
        t.post();
        quantity = quantity == 1 ? 2 : 1;
    }
    benchmark::DoNotOptimize(f.doc.Wartosc());
}

void BM_PostLineOf1000(benchmark::State &state)
{
    Fixture f(1000);
    postOneLine(state, f);
}
BENCHMARK(BM_PostLineOf1000)->Unit(benchmark::kMicrosecond);

// The same with the grid's model following the table, as in the main window.
void BM_PostLineOf1000WithModel(benchmark::State &state)
{
    Fixture f(1000);
    MemTableModel model(f.doc.tbPozycje());
    model.setColumns(defaultLineColumns());
    postOneLine(state, f);
}
BENCHMARK(BM_PostLineOf1000WithModel)->Unit(benchmark::kMicrosecond);

// Switching the mode posts every line again.
void BM_SwitchModeOf1000(benchmark::State &state)
{
    Fixture f(1000);
    for (auto _ : state)
        f.doc.toggleObliczeniaBrutto();
}
BENCHMARK(BM_SwitchModeOf1000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
