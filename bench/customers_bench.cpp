// Importing a customer file: 1 000 rows with every KONTRAH field filled, into an empty table created
// from the shipped dictionary with its index file (tags SKROT and NIP kept up). Target: under 1 s per file.
#include "catalog/customerrules.h"
#include "config/settings.h"
#include "core/prompt.h"
#include "data/datamodule.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

class SilentPrompt : public Prompt {
public:
    void message(Icon, const QString &, const QString &) override {}
    Button ask(Icon, const QString &, Buttons, const QString &) override { return Button::Cancel; }
};

QByteArray customerFile(int rows)
{
    QByteArray csv = "SKROT;NAZWA;KODMIEJSC;ADRES;NIP;NAZWISKO;BANK;KONTO;PESEL;DOKTYP;DOKNUMER;DOKDATAW;DOKWYDAL;"
                     "TELEFON;EMAIL;UWAGI;NRGOSP\n";
    for (int i = 0; i < rows; ++i) {
        const QByteArray n = QByteArray::number(i);
        csv += "firma" + n + ";\"Przedsiębiorstwo Handlowe \"\"Żuraw\"\" nr " + n + "\";;ul. Długa " + n +
               ";526-025-02-74;Jan Kowalski;PKO BP;12 1020 0000 0000 0000 0000 " + n +
               ";80010112345;DOWÓD OSOBISTY;ABC" + n + ";2015-03-1" + QByteArray::number(i % 10) +
               ";Prezydent Miasta;+48 600 000 " + n + ";biuro" + n + "@firma.pl;stały klient;" + n + "\n";
    }
    return csv;
}

void ImportCustomers(benchmark::State &state)
{
    const QByteArray csv = customerFile(int(state.range(0)));
    SilentPrompt prompt;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        QFile::copy(QStringLiteral(NORVATA_PROGRAM_DIR "/PLIKI.dbf"), dir.filePath(QStringLiteral("PLIKI.dbf")));
        Settings settings(dir.filePath(QStringLiteral("norvata.ini")));
        settings.writeString(QStringLiteral("frmMain"), QStringLiteral("fKontrahMiejsc"),
                             QStringLiteral("00-950 Warszawa"));
        TDM dm(dir.path(), prompt);
        dm.openTables();
        dm.SprawdzIndeksy();
        state.ResumeTiming();

        const ImportResult r = importCustomers(dm.tbKontrah, settings, csv);
        // Closing writes out what the index layer still holds.
        dm.ApolloDB1.closeAll();
        if (r.imported != state.range(0))
            state.SkipWithError("import failed");
    }
    state.counters["rows/s"] =
        benchmark::Counter(double(state.range(0)) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(ImportCustomers)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
