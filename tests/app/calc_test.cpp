#include "../cli/clirunner.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class CalcTest : public ::testing::Test {
protected:
    QTemporaryDir dataDir;
    CliRun calc(const QByteArray &json) { return runCli({u"--data"_qs, dataDir.path(), u"calc"_qs, u"-"_qs}, json); }
};

// A value of the output by its path, "vat/0/brutto".
QString at(const QString &output, const QString &path)
{
    QJsonValue v = QJsonDocument::fromJson(output.toUtf8()).object();
    for (const QString &step : path.split(u'/')) {
        bool isIndex = false;
        const int i = step.toInt(&isIndex);
        v = isIndex ? v.toArray().at(i) : v.toObject().value(step);
    }
    return v.isDouble() ? QString::number(v.toInt()) : v.toString(u"<brak>"_qs);
}

TEST_F(CalcTest, PrintsTheDocumentInTheAgreedForm)
{
    const CliRun r = calc(R"({"brutto": true, "fpr": false, "pozycje": [{"nazwa": "Mleko", "sww": "", "jm": "szt.",
                             "stawka": "23", "ilosc": "3", "cena": "10.00"}]})");
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(
        r.out,
        uR"({"pozycje": [{"nazwa": "Mleko", "stawka": "23", "ilosc": "3.0000", "cenan": "8.1300", "cenabr": "10.0000", "wartnetto": "24.3900", "wartvat": "5.6100", "wartbrutto": "30.0000"}], "vat": [{"nazwa": "23%", "stawka": 23, "netto": "24.3900", "vat": "5.6100", "brutto": "30.0000"}], "wartosc": "30.0000", "fpr": "0.0000"})"
        u"\n"_qs);
}

TEST_F(CalcTest, AgreesWithTheDocumentRules)
{
    const struct {
        const char *json;
        QStringList expected; // path=value
    } cases[] = {
        {R"({"brutto": false, "pozycje": [{"nazwa": "Mleko", "stawka": 23, "ilosc": 3, "cena": 8.13}]})",
         {u"pozycje/0/cenabr=10.0000"_qs, u"pozycje/0/wartvat=5.6100"_qs, u"wartosc=30.0000"_qs}},
        {R"({"brutto": false, "pozycje": [{"nazwa": "A", "stawka": "23", "ilosc": "1", "cena": "0.02"},
                                          {"nazwa": "B", "stawka": "23", "ilosc": "1", "cena": "0.02"}]})",
         {u"pozycje/1/wartvat=0.0000"_qs, u"vat/0/netto=0.0400"_qs, u"vat/0/vat=0.0100"_qs, u"wartosc=0.0500"_qs}},
        {R"({"brutto": true, "pozycje": [{"nazwa": "A", "stawka": "23", "ilosc": 1, "cena": "10.005"}]})",
         {u"pozycje/0/cenabr=10.0050"_qs, u"pozycje/0/cenan=8.1300"_qs, u"pozycje/0/wartnetto=8.1400"_qs,
          u"pozycje/0/wartbrutto=10.0100"_qs}},
        {R"({"brutto": true, "pozycje": [{"nazwa": "A", "stawka": "ZW ", "ilosc": 1, "cena": 5},
                                         {"nazwa": "B", "stawka": "023", "ilosc": 1, "cena": 1.23},
                                         {"nazwa": "", "stawka": "8", "ilosc": 1, "cena": 100}]})",
         {u"pozycje/0/stawka=zw"_qs, u"vat/0/nazwa=zw"_qs, u"vat/1/nazwa=023"_qs, u"vat/1/stawka=23"_qs,
          u"pozycje/2/nazwa=<brak>"_qs, u"wartosc=6.2300"_qs}},
        {R"({"brutto": false, "fpr": true, "pozycje": [{"nazwa": "A", "ilosc": 1, "cena": "12345.67"}]})",
         {u"fpr=12.0000"_qs, u"pozycje/0/stawka=23"_qs}},
        {R"({"brutto": false, "fpr": true, "pozycje": [{"nazwa": "A", "ilosc": 1, "cena": "12500.00"}]})",
         {u"fpr=13.0000"_qs}},
        {R"({"brutto": false, "fpr": false, "pozycje": [{"nazwa": "A", "ilosc": 1, "cena": "12500.00"}]})",
         {u"fpr=0.0000"_qs}},
        {R"({"pozycje": []})", {u"wartosc=0.0000"_qs, u"vat/0/nazwa=<brak>"_qs}},
    };
    for (const auto &c : cases) {
        const CliRun r = calc(c.json);
        ASSERT_EQ(r.exitCode, 0) << c.json << '\n' << r.err.toStdString();
        for (const QString &e : c.expected) {
            const QString path = e.section(u'=', 0, 0);
            EXPECT_EQ(at(r.out, path), e.section(u'=', 1)) << c.json << " at " << path.toStdString();
        }
    }
}

TEST_F(CalcTest, MalformedInputGetsOneLineNamingTheFault)
{
    const QString longName(301, u'x');
    const struct {
        QByteArray json;
        const char *names;
    } cases[] = {
        {"{\"pozycje\": [", "JSON"},
        {"[]", "obiekt"},
        {"{\"brutto\": true}", "pozycje"},
        {"{\"pozycje\": {}}", "pozycje"},
        {"{\"pozycje\": [], \"ilość\": 1}", "ilość"},
        {"{\"brutto\": \"tak\", \"pozycje\": []}", "brutto"},
        {"{\"pozycje\": [3]}", "pozycje[0]"},
        {"{\"pozycje\": [{\"nazwa\": \"A\", \"ilosc\": \"abc\"}]}", "pozycje[0].ilosc"},
        {"{\"pozycje\": [{\"nazwa\": \"A\"}, {\"nazwa\": \"B\", \"cena\": \"1,5\"}]}", "pozycje[1].cena"},
        {"{\"pozycje\": [{\"nazwa\": \"A\", \"cena\": \"a\\nb\"}]}", "nie jest poprawnym zapisem"},
        {"{\"pozycje\": [{\"nazwa\": \"A\", \"cena\": true}]}", "pozycje[0].cena"},
        {"{\"pozycje\": [{\"nazwa\": 7}]}", "pozycje[0].nazwa"},
        {"{\"pozycje\": [{\"nazwa\": \"" + longName.toUtf8() + "\"}]}", "pozycje[0].nazwa"},
        {"{\"pozycje\": [{\"nazwa\": \"A\", \"stawka\": \"23.0000\"}]}", "pozycje[0].stawka"},
        {"{\"pozycje\": [{\"nazwa\": \"A\", \"ilosc\": 1e9, \"cena\": 1e6}]}", "pozycje[0]"},
    };
    for (const auto &c : cases) {
        const CliRun r = calc(c.json);
        EXPECT_EQ(r.exitCode, 1) << c.json.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << c.json.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.names)))
            << c.json.toStdString() << " -> " << r.err.toStdString();
        EXPECT_EQ(r.err.count(u'\n'), 1) << r.err.toStdString();
    }
    EXPECT_EQ(runCli({u"--data"_qs, dataDir.path(), u"calc"_qs, dataDir.filePath(u"brak.json"_qs)}).exitCode, 1);
    EXPECT_EQ(runCli({u"--data"_qs, dataDir.path(), u"calc"_qs}).exitCode, 2);
}

TEST_F(CalcTest, ReadsLineDefaultsFromTheInstallationWithoutChangingIt)
{
    const QByteArray ini = "[frmMain]\r\nDomyslnaStawka=8\r\nDomyslnaJm=kg\r\nObliczeniaBrutto=1\r\n";
    QFile f(dataDir.filePath(u"NORVATA.INI"_qs));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(ini);
    f.close();
    const CliRun r = calc(R"({"brutto": false, "pozycje": [{"nazwa": "A", "ilosc": 1, "cena": 100}]})");
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(at(r.out, u"pozycje/0/stawka"_qs), u"8"_qs);
    EXPECT_EQ(at(r.out, u"wartosc"_qs), u"108.0000"_qs);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), ini);
}

} // namespace
