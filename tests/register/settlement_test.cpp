/*
 * Tests Settlement, which records payments against a saved document in the register fields that
 * state() prints. The fixture saves a one-line document, leaves the register cursor on it and
 * builds a Settlement over the register. prepare fills in the amount due and the remaining amount,
 * and each RecordPayment updates the fields read back after it. formatAmount is also checked alone
 * against raw Money values.
 */
#include "register/settlement.h"
#include "support/registerfixture.h"

namespace {

class SettlementTest : public RegisterFixture {
protected:
    // A saved gross-mode document of one line worth `value`, the register handle on it.
    Settlement saved(const char *value, bool fpr = false)
    {
        document(u"FV/1"_qs, false, {{"Towar", "0", "1", value}});
        doc().setNaliczajFPR(fpr);
        EXPECT_TRUE(save());
        // After setOrder(1), first() leaves the cursor on the only saved document, which the
        // returned Settlement is built on.
        rejestr().setOrder(1);
        rejestr().first();
        return Settlement(rejestr());
    }
    QString state()
    {
        const data::Table &r = rejestr();
        // An empty DATAROZ prints as an empty string, hence the trailing space in an unsettled
        // state such as "0.00 1230.00 F ".
        return QStringLiteral("%1 %2 %3 %4")
            .arg(r.field(u"ZAPLACONO"_qs).asMoney().toString(2), r.field(u"WARTPOT"_qs).asMoney().toString(2),
                 r.field(u"ROZLICZ"_qs).asBool() ? u"T"_qs : u"F"_qs,
                 r.field(u"DATAROZ"_qs).asDate().toString(Qt::ISODate));
    }
};

TEST(SettlementFormatTest, AmountsInTheLabelFormat)
{
    const struct {
        std::int64_t raw;
        const char16_t *text;
    } cases[] = {{125000, u" 12,50"},   {0, u" 0,00"},          {12345000, u"1 234,50"}, {12345675000, u"1234 567,50"},
                 {-125000, u"- 12,50"}, {9999950, u"1 000,00"}, {-40, u" 0,00"}};
    for (const auto &c : cases)
        EXPECT_EQ(Settlement::formatAmount(Money::fromRaw(c.raw), u','), QString::fromUtf16(c.text)) << c.raw;
}

TEST_F(SettlementTest, PaymentsSettleExactlyWhenTheyReachTheAmountDue)
{
    Settlement s = saved("1230.00");
    s.prepare(); // saved without FPR: the amount due is filled in and written
    EXPECT_EQ(state(), u"0.00 1230.00 F "_qs);
    EXPECT_EQ(s.remaining().toString(2), u"1230.00"_qs);
    EXPECT_EQ(s.opis1(), u"FV/1::2018-02-13"_qs);
    EXPECT_EQ(s.opis2(), u"Jan Kowalski Handel"_qs);

    const struct {
        const char *amount;
        QDate day;
        const char16_t *state;
    } payments[] = {
        {"230", QDate(2018, 3, 1), u"230.00 1230.00 F "},
        {"1000", QDate(2018, 3, 2), u"1230.00 1230.00 T 2018-03-02"},
        {"0", QDate(2018, 3, 9), u"1230.00 1230.00 T 2018-03-09"}, // a zero payment moves the date
        {"5", QDate(2018, 3, 10), u"1235.00 1230.00 F "},          // money overpaid: no longer settled
        {"-75", QDate(2018, 3, 11), u"1160.00 1230.00 F "},
        {"70", QDate(2018, 3, 12), u"1230.00 1230.00 T 2018-03-12"},
    };
    // Payments add up. The document counts as settled only while the paid total exactly equals the
    // amount due, and each payment that leaves it settled, even a zero one, sets the date to its
    // day.
    for (const auto &p : payments) {
        s.RecordPayment(*Money::parse(QString::fromLatin1(p.amount)), p.day);
        EXPECT_EQ(state(), QString::fromUtf16(p.state)) << p.amount;
    }
}

TEST_F(SettlementTest, AnOverpaymentIsProposedBackAsANegativeAmount)
{
    Settlement s = saved("1230.00");
    s.prepare();
    s.RecordPayment(*Money::parse(u"1300"), QDate(2018, 3, 1));
    EXPECT_EQ(state(), u"1300.00 1230.00 F "_qs);
    // A second prepare after the overpayment recomputes what remains as due less paid: 1230 - 1300
    // = -70.
    s.prepare();
    EXPECT_EQ(Settlement::formatAmount(s.remaining(), u','), u"- 70,00"_qs);
    // Recording the negative remaining amount brings the paid total back to 1230, which settles
    // the document.
    s.RecordPayment(s.remaining(), QDate(2018, 3, 2));
    EXPECT_EQ(state(), u"1230.00 1230.00 T 2018-03-02"_qs);
}

TEST_F(SettlementTest, TheAmountDueComesFromTheSaveWhenFprIsCharged)
{
    // 12 345.67 net at 0 %: FPR 12.00, so 12 333.67 is due.
    Settlement s = saved("12345.67", true);
    s.prepare();
    EXPECT_EQ(state(), u"0.00 12333.67 F "_qs);
}

TEST_F(SettlementTest, ADocumentWorthItsFprOwesNothingAndIsSettledByZero)
{
    Settlement s = saved("1230.00");
    rejestr().edit();
    // With FPR equal to the whole 1230, nothing is left due.
    rejestr().field(u"FPR"_qs).setString(u"1230"_qs);
    rejestr().post();
    s.prepare();
    // Calling prepare a second time still leaves the amount due at zero.
    s.prepare();
    EXPECT_EQ(state(), u"0.00 0.00 F "_qs);
    // With nothing due, a zero payment is enough to settle the document and set the date.
    s.RecordPayment(Money(), QDate(2018, 4, 1));
    EXPECT_EQ(state(), u"0.00 0.00 T 2018-04-01"_qs);
}

} // namespace
