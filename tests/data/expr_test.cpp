#include "data/engine.h"
#include "data/expr.h"
#include "data/table.h"
#include "data/textcase.h"

#include "datatestutil.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace data;

namespace {

// One record: NAZWA "Kowalski", KWOTA 123.45, ILOSC 7, DATAF 2012-03-04, PUSTA empty, ROZLICZ never set.
class ExprFixture {
public:
    ExprFixture() : engine(QStringLiteral("norvata"), dir.path())
    {
        datatest::create(dir.filePath(QStringLiteral("T.dbf")), {{QStringLiteral("NAZWA"), 'C', 10, 0},
                                                                 {QStringLiteral("KWOTA"), 'N', 10, 2},
                                                                 {QStringLiteral("ILOSC"), 'N', 5, 0},
                                                                 {QStringLiteral("DATAF"), 'D', 8, 0},
                                                                 {QStringLiteral("PUSTA"), 'D', 8, 0},
                                                                 {QStringLiteral("ROZLICZ"), 'L', 1, 0}});
        table.setTableName(QStringLiteral("T"));
        table.open();
        table.append();
        table.field(QStringLiteral("NAZWA")).setString(QStringLiteral("Kowalski"));
        table.field(QStringLiteral("KWOTA")).setString(QStringLiteral("123.45"));
        table.field(QStringLiteral("ILOSC")).setInteger(7);
        table.field(QStringLiteral("DATAF")).setDate(QDate(2012, 3, 4));
        table.post();
    }
    QTemporaryDir dir;
    Engine engine;
    Table table{engine};
};

ExprFixture &fixture()
{
    static ExprFixture f;
    return f;
}

struct EvalCase {
    const char *expr;
    int exact; // 1 on, 0 off, -1 both
    const char *expected;
};

class ExprEval : public ::testing::TestWithParam<EvalCase> {};

TEST_P(ExprEval, GivesTheXbaseValue)
{
    const EvalCase c = GetParam();
    ExprFixture &f = fixture();
    for (int exact : {0, 1}) {
        if (c.exact >= 0 && exact != c.exact)
            continue;
        f.engine.setExact(exact);
        EXPECT_EQ(f.table.evalString(QString::fromUtf8(c.expr)), QString::fromUtf8(c.expected))
            << c.expr << " exact=" << exact;
    }
    f.engine.setExact(true);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExprEval,
    ::testing::Values(
        // precedence
        EvalCase{"1+2*3", -1, "7"}, EvalCase{"(1+2)*3", -1, "9"}, EvalCase{"-2*3+10/4", -1, "-3.50"},
        EvalCase{".NOT. ROZLICZ .AND. KWOTA > 100 .OR. .F.", -1, ".T."}, EvalCase{".F. .AND. .F. .OR. .T.", -1, ".T."},
        EvalCase{"!ROZLICZ .AND. !(ILOSC = 7)", -1, ".F."},
        // the Exact switch on "=", never on "=="
        EvalCase{"\"abc\" = \"ab\"", 0, ".T."}, EvalCase{"\"abc\" = \"ab\"", 1, ".F."},
        EvalCase{"\"ab\" = \"abc\"", -1, ".F."}, EvalCase{"\"abc\" = \"\"", 0, ".T."},
        EvalCase{"\"abc\" = \"\"", 1, ".F."}, EvalCase{"\"abc\" == \"ab\"", 0, ".F."},
        EvalCase{"\"abc  \" = \"abc\"", 1, ".T."}, EvalCase{"\"abc  \" == \"abc\"", -1, ".F."},
        EvalCase{"NAZWA = \"Kow\"", 0, ".T."}, EvalCase{"NAZWA = \"Kow\"", 1, ".F."},
        EvalCase{"NAZWA # \"Kow\"", 0, ".F."}, EvalCase{"norvata->NAZWA = \"Kowalski\"", 1, ".T."},
        EvalCase{"\"b\" > \"abc\"", -1, ".T."}, EvalCase{"NAZWA <= \"Kowalski\"", -1, ".T."},
        // texts order alphabetically in Polish; equality stays byte for byte
        EvalCase{"\"ĆMA\" > \"CMA\" .AND. \"ĆMA\" < \"DOM\"", -1, ".T."}, EvalCase{"\"ŻABKA\" > \"ZETA\"", -1, ".T."},
        EvalCase{"\"ŹRÓDŁO\" < \"ŻABKA\"", -1, ".T."},
        EvalCase{"\"ŁÓDŹ\" < \"MAKA\" .AND. \"ŁÓDŹ\" > \"LODZ\"", -1, ".T."},
        EvalCase{"\"MAŁA\" >= \"MAMA\"", -1, ".F."}, EvalCase{"\"ą\" > \"Ż\" .AND. \"ą\" < \"b\"", -1, ".T."},
        EvalCase{"\"[\" > \"Ż\" .AND. \"[\" < \"a\"", -1, ".T."}, EvalCase{"\"Ś\" <= \"S\"", -1, ".F."},
        EvalCase{"\"A\" < \"Ab\" .AND. \"A  \" >= \"A\"", -1, ".T."}, EvalCase{"\"Ą\" = \"A\"", -1, ".F."},
        // contained in
        EvalCase{"\"wal\" $ NAZWA", -1, ".T."}, EvalCase{"\"WAL\" $ NAZWA", -1, ".F."},
        EvalCase{"\"\" $ NAZWA", -1, ".F."},
        // dates: an empty date's DTOS is blanks, so a range filter leaves it out
        EvalCase{"DTOS(DATAF)", -1, "20120304"}, EvalCase{"DTOS(PUSTA)", -1, "        "},
        EvalCase{"DTOS(PUSTA) >= \"20120101\"", -1, ".F."},
        EvalCase{"DTOS(DATAF)>=\"20120101\" .AND. DTOS(DATAF)<=\"20121231\"", -1, ".T."},
        EvalCase{"DTOS(DATAF)>=\"20120305\"", -1, ".F."}, EvalCase{"CTOD(\"04.03.2012\") = DATAF", -1, ".T."},
        EvalCase{"DATAF + 30", -1, "03.04.2012"}, EvalCase{"DATAF - CTOD(\"01.03.2012\")", -1, "3"},
        EvalCase{"DTOS(CTOD(\"31.02.2012\"))", -1, "        "}, EvalCase{"EMPTY(PUSTA)", -1, ".T."},
        EvalCase{"YEAR(DATAF) * 100 + MONTH(DATAF)", -1, "201203"}, EvalCase{"DTOC(PUSTA)", -1, "  .  .    "},
        // text functions
        EvalCase{"UPPER(\"zażółć gęślą jaźń\")", -1, "ZAŻÓŁĆ GĘŚLĄ JAŹŃ"}, EvalCase{"LOWER(\"ŻÓŁW Ą\")", -1, "żółw ą"},
        EvalCase{"TRIM(NAZWA) + \"|\"", -1, "Kowalski|"}, EvalCase{"ALLTRIM(\"  a  \") + \"|\"", -1, "a|"},
        EvalCase{"LTRIM(\"  a\")", -1, "a"}, EvalCase{"\"ab  \" - \"cd\"", -1, "abcd  "},
        EvalCase{"SUBSTR(NAZWA, 2, 3)", -1, "owa"}, EvalCase{"SUBSTR(NAZWA, 20)", -1, ""},
        EvalCase{"LEFT(NAZWA, 3)", -1, "Kow"}, EvalCase{"RIGHT(TRIM(NAZWA), 3)", -1, "ski"},
        EvalCase{"LEN(NAZWA)", -1, "10"}, EvalCase{"LEN(TRIM(NAZWA))", -1, "8"},
        EvalCase{"IIF(ROZLICZ, \"tak\", \"nie\")", -1, "nie"}, EvalCase{"PADL(\"7\", 3)", -1, "  7"},
        EvalCase{"AT(\"al\", NAZWA)", -1, "4"},
        // numbers
        EvalCase{"STR(KWOTA, 10, 2)", -1, "    123.45"}, EvalCase{"STR(KWOTA)", -1, "       123"},
        EvalCase{"STR(2.5, 3)", -1, "  3"}, EvalCase{"STR(1234567, 3)", -1, "***"},
        EvalCase{"VAL(\"12.5\") * 2", -1, "25.00"}, EvalCase{"KWOTA * ILOSC", -1, "864.15"},
        EvalCase{"ROUND(KWOTA, 1)", -1, "123.5"}, EvalCase{"RECNO()", -1, "1"}, EvalCase{"DELETED()", -1, ".F."},
        EvalCase{"ROZLICZ = .F.", -1, ".T."}));

struct ErrorCase {
    const char *expr;
    int position; // 1-based, as the message shows it
};

class ExprErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ExprErrors, NameWhereTheyFail)
{
    const ErrorCase c = GetParam();
    try {
        fixture().table.compile(QString::fromUtf8(c.expr));
        FAIL() << "compiled: " << c.expr;
    } catch (const ExprError &e) {
        EXPECT_EQ(e.position() + 1, c.position) << c.expr << ": " << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("pozycji %1").arg(c.position))) << e.message().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ExprErrors,
                         ::testing::Values(ErrorCase{"NAZWA = 1", 7}, ErrorCase{"\"abc", 1}, ErrorCase{"NIEMA + 1", 1},
                                           ErrorCase{"TRIM(", 6}, ErrorCase{"KWOTA >", 8}, ErrorCase{"XYZ(1)", 1},
                                           ErrorCase{"TRIM(KWOTA)", 6}, ErrorCase{"KWOTA > 1 .AND.", 16},
                                           ErrorCase{"(KWOTA > 1", 11}, ErrorCase{"obcy->NAZWA", 1},
                                           ErrorCase{"1 2", 3}, ErrorCase{"", 1}, ErrorCase{"KWOTA ? 2", 7}));

TEST(ExprQuery, SyntaxErrorGivesTheEngineMessageAndKeepsTheFilter)
{
    ExprFixture &f = fixture();
    f.table.setQuery(QStringLiteral("ILOSC = 7"));
    for (const char *bad : {"ILOSC = ", "NAZWA", "ILOSC = \"7\""}) {
        try {
            f.table.setQuery(QString::fromLatin1(bad));
            FAIL() << bad;
        } catch (const EngineError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Nieprawidłowe wyrażenie zapytania")) << bad;
        }
    }
    EXPECT_EQ(f.table.filter(), QStringLiteral("ILOSC = 7"));
    EXPECT_EQ(f.table.queryRecCount(), 1u);
    f.table.setQuery(QString());
}

struct ShapeCase {
    const char *expr;
    ExprType type;
    int width;
};

class ExprShape : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(ExprShape, StaticTypeAndWidth)
{
    const auto e = fixture().table.compile(QString::fromUtf8(GetParam().expr));
    EXPECT_EQ(e->type(), GetParam().type) << GetParam().expr;
    if (GetParam().type == ExprType::Char) {
        EXPECT_EQ(e->width(), GetParam().width) << GetParam().expr;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExprShape,
    ::testing::Values(
        ShapeCase{"NAZWA", ExprType::Char, 10}, ShapeCase{"UPPER(TRIM(NAZWA))", ExprType::Char, 10},
        ShapeCase{"ALLTRIM(NAZWA)", ExprType::Char, 10}, ShapeCase{"DTOS(DATAF) + NAZWA", ExprType::Char, 18},
        ShapeCase{"NAZWA + DTOS(PUSTA)", ExprType::Char, 18}, ShapeCase{"SUBSTR(NAZWA, 3, 4)", ExprType::Char, 4},
        ShapeCase{"SUBSTR(NAZWA, 3)", ExprType::Char, 8}, ShapeCase{"LEFT(NAZWA, 2)", ExprType::Char, 2},
        ShapeCase{"RIGHT(NAZWA, 4)", ExprType::Char, 4}, ShapeCase{"STR(KWOTA, 12, 2)", ExprType::Char, 12},
        ShapeCase{"STR(KWOTA)", ExprType::Char, 10}, ShapeCase{"IIF(ROZLICZ, NAZWA, \"x\")", ExprType::Char, 10},
        ShapeCase{"KWOTA * 2", ExprType::Numeric, 0}, ShapeCase{"DATAF + 1", ExprType::Date, 8},
        ShapeCase{"CTOD(\"01.01.2012\")", ExprType::Date, 8}, ShapeCase{"ROZLICZ", ExprType::Logical, 1}));

TEST(ExprKey, KeyBytesArePaddedToTheWidth)
{
    ExprFixture &f = fixture();
    const auto e = f.table.compile(QStringLiteral("UPPER(TRIM(NAZWA))"));
    char key[16] = {};
    const ExprContext ctx{f.table.recordBuffer(), f.table.recNo(), &f.engine.switches()};
    ASSERT_EQ(e->evaluateKey(ctx, key), 10);
    EXPECT_EQ(QByteArray(key, 10), QByteArray("KOWALSKI  "));
    const auto d = f.table.compile(QStringLiteral("DTOS(DATAF) + NAZWA"));
    ASSERT_EQ(d->evaluateKey(ctx, key), 18);
}

TEST(TextCase, PolishLettersFollowOneRule)
{
    EXPECT_EQ(polishUpper(u"ąćęłńóśźż ĄĆĘŁŃÓŚŹŻ abc ß"), QStringLiteral("ĄĆĘŁŃÓŚŹŻ ĄĆĘŁŃÓŚŹŻ ABC ß"));
    EXPECT_EQ(polishLower(u"ĄĆĘŁŃÓŚŹŻ XYZ"), QStringLiteral("ąćęłńóśźż xyz"));
    // A character outside the code page stays as it is rather than turning into another letter.
    EXPECT_EQ(polishUpper(u"ё"), QStringLiteral("ё"));
}

} // namespace
