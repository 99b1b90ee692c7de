// Interoperability with independent xBase readers and writers (Debian's python3-dbf and python3-dbfread).
#include "data/dbffile.h"
#include "data/engine.h"
#include "data/engineerror.h"
#include "data/table.h"

#include "core/money.h"

#include "datatestutil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace data;

namespace {

// Prints the visible records of a table as JSON through one of the readers: dates ISO, blanks as null.
const char *kReadScript = R"(
import sys, json
path, reader = sys.argv[1], sys.argv[2]
def norm(v):
    if v is None: return None
    if hasattr(v, 'isoformat'): return v.isoformat()
    if isinstance(v, bytes): return v.decode('cp1250')
    if isinstance(v, str): return v.rstrip()
    if isinstance(v, bool): return v
    if isinstance(v, (int, float)): return float(v)
    return str(v)
rows = []
if reader == 'dbfread':
    import dbfread
    for r in dbfread.DBF(path, encoding='cp1250', char_decode_errors='strict'):
        rows.append({k: norm(v) for k, v in r.items()})
else:
    import dbf
    t = dbf.Table(path, codepage='cp1250')
    t.open(dbf.READ_ONLY)
    for r in t:
        if dbf.is_deleted(r): continue
        rows.append({k.upper(): norm(r[k]) for k in t.field_names})
    t.close()
print(json.dumps(rows))
)";

const char *kWriteScript = R"(
import sys, datetime, dbf
t = dbf.Table(sys.argv[1], 'NAZWA C(30); KWOTA N(12,2); ILOSC N(10,4); DATA D; FLAGA L; UWAGI M',
              dbf_type=sys.argv[2], codepage='cp1250')
t.open(dbf.READ_WRITE)
t.append(('Zażółć gęślą jaźń', -1234.56, 0.125, datetime.date(2012, 2, 29), True, 'Notatka\r\nąęśćżźń' * 20))
t.append(('', 0, 0, None, False, ''))
t.close()
)";

bool haveReaders(QString *why)
{
    if (datatest::debianPython().isEmpty()) {
        *why = QStringLiteral("python3 is not installed");
        return false;
    }
    QString error;
    datatest::runPython(QStringLiteral("import dbf, dbfread"), {}, &error);
    if (!error.isEmpty()) {
        *why = QStringLiteral("python3-dbf or python3-dbfread is not installed: ") + error;
        return false;
    }
    return true;
}

#define SKIP_WITHOUT_READERS()                                                                                         \
    do {                                                                                                               \
        QString why;                                                                                                   \
        if (!haveReaders(&why))                                                                                        \
            GTEST_SKIP() << why.toStdString();                                                                         \
    } while (0)

QJsonArray readWith(const QString &path, const char *reader)
{
    QString error;
    const QString out =
        datatest::runPython(QString::fromLatin1(kReadScript), {path, QString::fromLatin1(reader)}, &error);
    EXPECT_TRUE(error.isEmpty()) << reader << ": " << error.toStdString();
    return QJsonDocument::fromJson(out.toUtf8()).array();
}

// Our view of the current record in the readers' terms.
QJsonObject ourRecord(Table &t)
{
    QJsonObject o;
    for (int i = 1; i <= t.fieldCount(); ++i) {
        const Field f = t.field(i);
        switch (f.type()) {
        case 'N':
            o[f.name()] = f.asDouble();
            break;
        case 'D':
            o[f.name()] = f.asDate().isValid() ? QJsonValue(f.asDate().toString(Qt::ISODate)) : QJsonValue();
            break;
        case 'L':
            o[f.name()] = f.asBool();
            break;
        default:
            o[f.name()] = f.asString();
        }
    }
    return o;
}

void expectSame(const QJsonObject &ours, const QJsonObject &theirs, const char *reader, int row)
{
    for (auto it = ours.begin(); it != ours.end(); ++it) {
        QJsonValue v = theirs.value(it.key());
        // Blank logicals and memos: readers say null or false / empty where we say false / empty.
        if (v.isNull() && it.value().isBool())
            v = false;
        if (v.isNull() && it.value().isString())
            v = QString();
        if (it.value().isString()) // trailing blanks are padding to every xBase reader
            EXPECT_EQ(it.value().toString().trimmed().toStdString(), v.toString().trimmed().toStdString())
                << reader << " row " << row << " " << it.key().toStdString();
        else if (it.value().isDouble())
            EXPECT_NEAR(it.value().toDouble(), v.toDouble(), 1e-9)
                << reader << " row " << row << " " << it.key().toStdString();
        else
            EXPECT_EQ(it.value().toVariant().toString().toStdString(), v.toVariant().toString().toStdString())
                << reader << " row " << row << " " << it.key().toStdString();
    }
}

TEST(Interop, TablesWeWriteReadTheSameElsewhere)
{
    SKIP_WITHOUT_READERS();
    QTemporaryDir dir;
    Engine engine(QStringLiteral("norvata"), dir.path());
    datatest::create(dir.filePath(QStringLiteral("REJESTR.dbf")), {{QStringLiteral("NUMER"), 'C', 30, 0},
                                                                   {QStringLiteral("WARTOSC"), 'N', 15, 2},
                                                                   {QStringLiteral("ILOSC"), 'N', 12, 4},
                                                                   {QStringLiteral("DATAF"), 'D', 8, 0},
                                                                   {QStringLiteral("DATAROZ"), 'D', 8, 0},
                                                                   {QStringLiteral("ROZLICZ"), 'L', 1, 0},
                                                                   {QStringLiteral("UWAGI"), 'M', 10, 0}});
    Table t(engine, QStringLiteral("REJESTR"));
    t.open();
    for (int i = 0; i < 12; ++i) {
        t.append();
        t.field(QStringLiteral("NUMER")).setString(QStringLiteral("FV %1/2012 Łódź").arg(i));
        t.field(QStringLiteral("WARTOSC")).setMoney(Money::fromRaw(-123456789 + i * 777777));
        t.field(QStringLiteral("ILOSC")).setMoney(Money::fromRaw(i * 1251));
        t.field(QStringLiteral("DATAF")).setDate(QDate(2012, 1, 1).addDays(i * 31));
        if (i % 3 == 0)
            t.field(QStringLiteral("DATAROZ")).setDate(QDate(2012, 12, 31));
        t.field(QStringLiteral("ROZLICZ")).setBool(i % 2);
        if (i % 4 != 1)
            t.putBlob(QStringLiteral("UWAGI"), QByteArray("Uwagi \xb9\xea\x9c;").repeated(i * 7));
        t.post();
        if (i == 5)
            t.deleteRecord();
    }
    for (const char *reader : {"dbfread", "dbf"}) {
        const QJsonArray rows = readWith(t.filePath(), reader);
        ASSERT_EQ(rows.size(), 11) << reader;
        int row = 0;
        for (t.first(); !t.eof(); t.next(), ++row)
            expectSame(ourRecord(t), rows[row].toObject(), reader, row);
    }
}

class WrittenElsewhere : public ::testing::TestWithParam<const char *> {};

// FoxPro tables with an FPT memo, and dBASE III tables with a DBT memo.
TEST_P(WrittenElsewhere, ReadTheSameHere)
{
    SKIP_WITHOUT_READERS();
    QTemporaryDir dir;
    QString error;
    datatest::runPython(QString::fromUtf8(kWriteScript),
                        {dir.filePath(QStringLiteral("obcy.dbf")), QString::fromLatin1(GetParam())}, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    Engine engine(QStringLiteral("norvata"), dir.path());
    Table t(engine, QStringLiteral("OBCY"));
    t.open();
    EXPECT_EQ(t.file()->version(), QByteArray(GetParam()) == "fp" ? 0xF5 : 0x83);
    ASSERT_EQ(t.recCount(), 2u);
    t.first();
    EXPECT_EQ(t.field(QStringLiteral("NAZWA")).asString(), QStringLiteral("Zażółć gęślą jaźń"));
    EXPECT_EQ(t.field(QStringLiteral("KWOTA")).asMoney(), Money::fromRaw(-12345600));
    EXPECT_EQ(t.field(QStringLiteral("ILOSC")).asMoney(), Money::fromRaw(1250));
    EXPECT_EQ(t.field(QStringLiteral("DATA")).asDate(), QDate(2012, 2, 29));
    EXPECT_TRUE(t.field(QStringLiteral("FLAGA")).asBool());
    EXPECT_EQ(t.field(QStringLiteral("UWAGI")).asString(), QStringLiteral("Notatka\r\nąęśćżźń").repeated(20));
    t.next();
    EXPECT_FALSE(t.field(QStringLiteral("DATA")).asDate().isValid());
    EXPECT_TRUE(t.field(QStringLiteral("UWAGI")).asString().isEmpty());

    if (QByteArray(GetParam()) != "fp") {
        t.append(); // .dbt memos are read, never written: the post fails and nothing is added
        t.putBlob(QStringLiteral("UWAGI"), QByteArray("nowa notatka"));
        EXPECT_THROW(t.post(), EngineError);
        t.cancel();
        EXPECT_EQ(t.recCount(), 2u);
        return;
    }
    // And what we add to their file stays readable to them.
    t.append();
    t.field(QStringLiteral("NAZWA")).setString(QStringLiteral("Dopisany ŁÓDŹ"));
    t.putBlob(QStringLiteral("UWAGI"), QByteArray("nowa notatka"));
    t.post();
    const QJsonArray rows = readWith(t.filePath(), "dbf");
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[2].toObject().value(QStringLiteral("NAZWA")).toString(), QStringLiteral("Dopisany ŁÓDŹ"));
    EXPECT_EQ(rows[2].toObject().value(QStringLiteral("UWAGI")).toString(), QStringLiteral("nowa notatka"));
}

INSTANTIATE_TEST_SUITE_P(Formats, WrittenElsewhere, ::testing::Values("fp", "db3"));

TEST(Interop, ForeignRegisterReadsAsAnotherReaderSeesIt)
{
    SKIP_WITHOUT_READERS();
    Engine engine(QStringLiteral("norvata"), QStringLiteral(NORVATA_DATA_FIXTURES));
    Table t(engine, QStringLiteral("REJESTR"));
    t.setReadOnly(true);
    t.open();
    const QJsonArray rows = readWith(t.filePath(), "dbfread");
    ASSERT_EQ(rows.size(), 1847);
    int row = 0;
    for (t.first(); !t.eof(); t.next(), ++row)
        expectSame(ourRecord(t), rows[row].toObject(), "dbfread", row);
}

} // namespace
