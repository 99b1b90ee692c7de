#include "catalog/productrules.h"

#include "app/appcontext.h"
#include "app/document.h"
#include "config/settings.h"
#include "data/table.h"

#include <algorithm>
#include <stdexcept>

namespace {

// 1 + rate/100 in ten-thousandths.
__int128 factorRaw(int rate)
{
    return Money::Scale + static_cast<__int128>(rate) * 100;
}

std::int64_t toRaw(__int128 v)
{
    if (v > INT64_MAX || v < INT64_MIN)
        throw std::range_error("Kwota poza zakresem");
    return static_cast<std::int64_t>(v);
}

// a / b rounded to the nearest integer, ties to the even one.
__int128 divideEven(__int128 a, __int128 b)
{
    if (b < 0) {
        a = -a;
        b = -b;
    }
    __int128 q = a / b;
    const __int128 r = a % b;
    const __int128 twice = (r < 0 ? -r : r) * 2;
    if (twice > b || (twice == b && q % 2 != 0))
        q += a < 0 ? -1 : 1;
    return q;
}

class GuardScope {
public:
    explicit GuardScope(Document &document) : m_document(document) { m_document.setWTrakcieObliczen(true); }
    ~GuardScope() { m_document.setWTrakcieObliczen(false); }
    GuardScope(const GuardScope &) = delete;
    GuardScope &operator=(const GuardScope &) = delete;

private:
    Document &m_document;
};

void tbTowaryCENAChange(data::Table &t, bool netChanged, Document &document)
{
    if (document.WTrakcieObliczen())
        return;
    GuardScope guard(document);
    products::derivePrice(t, netChanged);
}

} // namespace

Money products::grossFromNet(Money net, int rate)
{
    return Money::fromRaw(toRaw(divideEven(static_cast<__int128>(net.raw()) * factorRaw(rate), Money::Scale)));
}

Money products::netFromGross(Money gross, int rate)
{
    // A rate of -100 would divide by zero; the price then stands as it is, as at 0 %.
    if (factorRaw(rate) == 0)
        rate = 0;
    return Money::fromRaw(toRaw(divideEven(static_cast<__int128>(gross.raw()) * Money::Scale, factorRaw(rate))));
}

int products::rateOf(const QString &stawka)
{
    return Document::rateOf(stawka);
}

bool products::isKnownRate(const QString &stawka)
{
    const QString t = stawka.trimmed().toLower();
    if (t.isEmpty() || t == u"zw" || t == u"np" || t == u"oo")
        return true;
    bool ok = false;
    const int percent = t.toInt(&ok);
    return ok && t.size() <= 3 && std::all_of(t.begin(), t.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }) &&
           percent >= 0 && percent <= 100;
}

void products::derivePrice(data::Table &t, bool fromNet)
{
    const int rate = Document::rateOf(t.field(QStringLiteral("STAWKA")).asString());
    // The written value as the field keeps it (with its own decimals) is what the other price follows.
    if (fromNet)
        t.field(QStringLiteral("CENABR")).setMoney(grossFromNet(t.field(QStringLiteral("CENAN")).asMoney(), rate));
    else
        t.field(QStringLiteral("CENAN")).setMoney(netFromGross(t.field(QStringLiteral("CENABR")).asMoney(), rate));
}

void attachProductHandlers(data::Table &tbTowary, Document &document, Settings &settings)
{
    tbTowary.setAfterInsert([&settings](data::Table &t) {
        t.field(QStringLiteral("SWW"))
            .setString(settings.readString(QString::fromLatin1(AppContext::MainSection), QStringLiteral("fPKWIU")));
    });
    tbTowary.onFieldChange(QStringLiteral("CENAN"),
                           [&tbTowary, &document](data::Field) { tbTowaryCENAChange(tbTowary, true, document); });
    tbTowary.onFieldChange(QStringLiteral("CENABR"),
                           [&tbTowary, &document](data::Field) { tbTowaryCENAChange(tbTowary, false, document); });
}
