#include "clirunner.h"
#include "support/datadir.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class RegisterCliTest : public ::testing::Test {
protected:
    QTemporaryDir dir;

    void SetUp() override
    {
        ASSERT_TRUE(installDictionary(dir.path()));
        const CliRun r = run({u"import-customers"_qs, file(u"k.csv"_qs, "SKROT;NAZWA;NIP\nABC;ABC Sp. z o.o.;\n")});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    }
    QString file(const QString &name, const QByteArray &contents)
    {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(contents);
        return f.fileName();
    }
    CliRun run(QStringList args) { return runCli(QStringList{u"--data"_qs, dir.path()} + args); }
    // The issue's example document, with the number, dates and lines given.
    CliRun importInvoice(const char *numer, const char *issued, const char *lines, bool replace = false,
                         const char *customer = "ABC")
    {
        const QByteArray json = QByteArray(R"({"numer": ")") + numer + R"(", "kontrahent": ")" + customer +
                                R"(", "data_faktury": ")" + issued + R"(", "data_sprzedazy": ")" + issued +
                                R"(", "data_sprzedazy2": null, "platnosc": "Przelew", "termin": "14", "uwagi": "",
                                   "brutto": false, "fpr": false, "pozycje": [)" +
                                lines + "]}";
        QStringList args{u"import-invoice"_qs, file(u"d.json"_qs, json)};
        if (replace)
            args << u"--replace"_qs;
        return run(args);
    }
};

TEST_F(RegisterCliTest, ImportsADocumentThroughTheSave)
{
    const char *milk = R"({"nazwa": "Mleko", "stawka": "23", "ilosc": 3, "cena": "8.13"})";
    CliRun r = importInvoice("0007/2018", "2018-02-13", milk);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, u"30.00\n"_qs);

    // A number already saved is refused unless replacing.
    r = importInvoice("0007/2018", "2018-02-13", R"({"nazwa": "Ser", "stawka": "8", "ilosc": 1, "cena": "10"})");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(u"Dokument nie został zapisany..."_qs)) << r.err.toStdString();
    r = importInvoice("0007/2018", "2018-02-13", R"({"nazwa": "Ser", "stawka": "8", "ilosc": 1, "cena": "10"})", true);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, u"10.80\n"_qs);

    const struct {
        const char *name;
        CliRun run;
        const char16_t *message;
    } refused[] = {
        {"unknown customer", importInvoice("1", "2018-02-13", milk, false, "XYZ"),
         u"Proszę wybrać kontrahenta przed zapisem dokumentu."},
        {"a name longer than the register keeps",
         importInvoice("1", "2018-02-13", QByteArray(R"({"nazwa": ")" + QByteArray(255, 'x') + R"("})").constData()),
         u"pozycje[0].nazwa: tekst dłuższy niż 254 znaków"},
        {"bad date", importInvoice("1", "13.02.2018", milk), u"data_faktury: oczekiwana data rrrr-mm-dd"},
    };
    for (const auto &c : refused) {
        EXPECT_EQ(c.run.exitCode, 1) << c.name;
        EXPECT_TRUE(c.run.err.contains(QString::fromUtf16(c.message))) << c.name << ": " << c.run.err.toStdString();
    }
    r = run({u"register"_qs, u"--order"_qs, u"NUMER"_qs});
    EXPECT_EQ(r.out, u"NUMER;DATAF;DATAS;KONTRAH;WARTOSC;WARTPOT;ZAPLACONO;ROZLICZ;DATAROZ\n"
                     "0007/2018;2018-02-13;2018-02-13;ABC;10.80;0.00;0.00;F;\n"
                     "SUMY;1.00;0.00;0.00;10.00;10.80\n"_qs);
}

TEST_F(RegisterCliTest, RegisterFiltersOrdersAndSumsAsTheBrowser)
{
    for (const auto &[numer, issued, price] :
         {std::tuple{"A", "2012-03-01", "100"}, {"B", "2012-12-31", "200"}, {"C", "2013-01-05", "400"}}) {
        const QByteArray line = QByteArray(R"({"nazwa": "T", "stawka": "0", "ilosc": 1, "cena": ")") + price + "\"}";
        ASSERT_EQ(importInvoice(numer, issued, line.constData()).exitCode, 0);
    }
    const CliRun paid = run({u"pay"_qs, u"A"_qs, u"100,00"_qs});
    EXPECT_EQ(paid.out, u"ZAPLACONO;WARTPOT;ROZLICZ\n100.00;100.00;T\n"_qs) << paid.err.toStdString();
    const CliRun part = run({u"pay"_qs, u"B"_qs, u"50"_qs});
    EXPECT_EQ(part.out, u"ZAPLACONO;WARTPOT;ROZLICZ\n50.00;200.00;F\n"_qs);

    const struct {
        QStringList args;
        const char16_t *numbers; // the first column, in order
        const char16_t *sums;
    } cases[] = {
        {{}, u"C B A", u"SUMY;3.00;0.00;300.00;700.00;700.00"}, // DATA: newest first
        {{u"--order"_qs, u"DATA_ODWROTNIE"_qs}, u"A B C", u"SUMY;3.00;0.00;300.00;700.00;700.00"},
        {{u"--from"_qs, u"2012-01-01"_qs, u"--to"_qs, u"2012-12-31"_qs},
         u"B A",
         u"SUMY;2.00;0.00;300.00;300.00;300.00"},
        {{u"--from"_qs, u"2012-01-01"_qs, u"--to"_qs, u"2012-12-31"_qs, u"--field"_qs, u"DATAPLAT"_qs},
         u"A",
         u"SUMY;1.00;0.00;100.00;100.00;100.00"},
        {{u"--unpaid"_qs}, u"C B", u"SUMY;2.00;0.00;200.00;600.00;600.00"},
        {{u"--paid"_qs, u"--order"_qs, u"NUMER"_qs}, u"A", u"SUMY;1.00;0.00;100.00;100.00;100.00"},
    };
    for (const auto &c : cases) {
        const CliRun r = run(QStringList{u"register"_qs} + c.args);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        QStringList rows = r.out.split(u'\n', Qt::SkipEmptyParts);
        const QString sums = rows.takeLast();
        rows.removeFirst();
        QStringList numbers;
        for (const QString &row : rows)
            numbers << row.section(u';', 0, 0);
        EXPECT_EQ(numbers.join(u' '), QString::fromUtf16(c.numbers)) << c.args.join(u' ').toStdString();
        EXPECT_EQ(sums, QString::fromUtf16(c.sums)) << c.args.join(u' ').toStdString();
    }

    const struct {
        QStringList args;
        int code;
    } bad[] = {{{u"register"_qs, u"--from"_qs, u"2012-01-01"_qs}, 2},
               {{u"register"_qs, u"--order"_qs, u"NIEMA"_qs}, 2},
               {{u"pay"_qs, u"X"_qs, u"10"_qs}, 1},
               {{u"pay"_qs, u"A"_qs, u"1.005"_qs}, 1}};
    for (const auto &b : bad)
        EXPECT_EQ(run(b.args).exitCode, b.code) << b.args.join(u' ').toStdString();
}

} // namespace

namespace {

TEST(DemoCliTest, FillsAnEmptyDirectoryOnce)
{
    QTemporaryDir empty; // not even the dictionary: it comes from beside the program
    const CliRun demo =
        runCli({u"--data"_qs, empty.path(), u"demo"_qs, u"--documents"_qs, u"60"_qs, u"--seed"_qs, u"5"_qs});
    ASSERT_EQ(demo.exitCode, 0) << demo.err.toStdString();
    EXPECT_TRUE(demo.out.startsWith(u"Kontrahentów: 300, towarów: 2000, dokumentów: 60"_qs)) << demo.out.toStdString();

    const CliRun all = runCli({u"--data"_qs, empty.path(), u"register"_qs});
    QStringList rows = all.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), 62); // title, documents, sums
    int settled = 0, partly = 0;
    for (const QString &row : rows.mid(1, 60)) {
        const QStringList cells = row.split(u';');
        settled += cells[7] == u"T"_qs;
        partly += cells[7] == u"F"_qs && cells[6] != u"0.00"_qs;
    }
    EXPECT_GT(settled, 5);
    EXPECT_GT(partly, 0);

    const CliRun again = runCli({u"--data"_qs, empty.path(), u"demo"_qs, u"--documents"_qs, u"5"_qs});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_TRUE(again.err.contains(u"nie jest pusty"_qs)) << again.err.toStdString();
}

} // namespace
