#include "app/document.h"

#include "app/appcontext.h"
#include "app/linecolumns.h"
#include "config/settings.h"
#include "core/prompt.h"
#include "core/rounding.h"
#include "data/memtable.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace {

const QString kSection = QString::fromLatin1(AppContext::MainSection);

// Sets a flag for the length of a scope, and clears it also when the scope ends in an exception, so
// that one failed calculation cannot leave the price coupling switched off.
class FlagScope {
public:
    explicit FlagScope(bool &flag) : m_flag(flag) { m_flag = true; }
    ~FlagScope() { m_flag = false; }
    FlagScope(const FlagScope &) = delete;
    FlagScope &operator=(const FlagScope &) = delete;

private:
    bool &m_flag;
};

// 1 + r/100 as a four-decimal number; exact for every whole rate.
Money rateFactor(int rate)
{
    return Money::fromRaw(Money::Scale + static_cast<std::int64_t>(rate) * 100);
}
Money ratePart(int rate)
{
    return Money::fromRaw(static_cast<std::int64_t>(rate) * 100);
}

// The exact product of two four-decimal numbers in extended precision: its 15-digit decimal form, on
// which Zaokraglij2 decides, is the exact product's own. Money's operator* would first round to four
// decimals (0.0045 x 1.11 = 0.004995 would become 0.0050 and then 0.01 instead of 0.00).
long double product(Money a, Money b)
{
    return static_cast<long double>(static_cast<__int128>(a.raw()) * b.raw()) / 1e8L;
}

} // namespace

Document::Document(Settings &settings, Prompt &prompt, QObject *parent)
    : QObject(parent), m_settings(settings), m_prompt(prompt),
      // A line's name holds no more than the register keeps (254, the widest text field a table can
      // have), so the grid and the line dialog refuse what saving would have to cut.
      m_lines(std::make_unique<MemTable>(QStringLiteral("tbPozycje"),
                                         QList<FieldDef>{{QStringLiteral("NAZWA"), FieldType::Text, 254},
                                                         {QStringLiteral("SWW"), FieldType::Text, 20},
                                                         {QStringLiteral("ILOSC"), FieldType::Float},
                                                         {QStringLiteral("JM"), FieldType::Text, 5},
                                                         {QStringLiteral("STAWKA"), FieldType::Text, 6},
                                                         {QStringLiteral("CENABR"), FieldType::Float},
                                                         {QStringLiteral("CENAN"), FieldType::Currency},
                                                         {QStringLiteral("WARTBRUTTO"), FieldType::Float},
                                                         {QStringLiteral("WARTVAT"), FieldType::Float},
                                                         {QStringLiteral("WARTNETTO"), FieldType::Float}})),
      m_vat(std::make_unique<MemTable>(QStringLiteral("tbVAT"),
                                       QList<FieldDef>{{QStringLiteral("STAWKA"), FieldType::Integer},
                                                       {QStringLiteral("NETTO"), FieldType::Currency},
                                                       {QStringLiteral("VAT"), FieldType::Currency},
                                                       {QStringLiteral("BRUTTO"), FieldType::Currency},
                                                       {QStringLiteral("NAZWA"), FieldType::Text, 10}}))
{
    m_lines->onNewRecord = [this] { newLineDefaults(); };
    m_lines->afterEdit = [this] { m_zapisany = false; };
    m_lines->beforePost = [this] { calculateLine(); };
    m_lines->afterPost = [this] { afterLinePosted(); };
    m_lines->afterDelete = [this] { afterLineDeleted(); };
    m_lines->setChangeHandler(LineField::CENAN, [this] { couplePrices(LineField::CENAN); });
    m_lines->setChangeHandler(LineField::CENABR, [this] { couplePrices(LineField::CENABR); });
}

Document::~Document() = default;

void Document::setWartosc(Money value)
{
    m_wartosc = value;
    emit totalChanged(totalText());
}

QString Document::totalText() const
{
    return formatTotal(m_wartosc, QLocale());
}

QString Document::formatTotal(Money value, const QLocale &locale)
{
    QString text = value.toString(2);
    text.replace(u'.', locale.decimalPoint());
    return text + u' ';
}

void Document::setObliczeniaBrutto(bool value)
{
    if (value == m_obliczeniaBrutto)
        return;
    m_settings.writeFlag(kSection, QStringLiteral("ObliczeniaBrutto"), value);
    m_obliczeniaBrutto = value;
    emit modeChanged(statusText());
    PrzeliczPozycje();
}

QString Document::statusText() const
{
    return m_obliczeniaBrutto ? QStringLiteral(" Obliczenia od cen brutto")
                              : QStringLiteral(" Obliczenia od cen netto");
}

void Document::setNaliczajFPR(bool value)
{
    if (value == m_naliczajFPR)
        return;
    m_naliczajFPR = value;
    emit fprChanged(value);
}

int Document::defaultRate() const
{
    return std::max(0, m_settings.readInteger(kSection, QStringLiteral("DomyslnaStawka"), 23));
}

void Document::setDefaultRate(int value)
{
    if (value != m_settings.readInteger(kSection, QStringLiteral("DomyslnaStawka"), 23))
        m_settings.writeInteger(kSection, QStringLiteral("DomyslnaStawka"), value);
}

int Document::rateOf(QStringView stawka)
{
    const QStringView t = stawka.trimmed();
    qsizetype i = (!t.isEmpty() && (t.front() == u'+' || t.front() == u'-')) ? 1 : 0;
    if (i == t.size() || t.size() - i > 9)
        return 0;
    int value = 0;
    for (; i < t.size(); ++i) {
        if (t[i] < u'0' || t[i] > u'9')
            return 0;
        value = value * 10 + (t[i].unicode() - u'0');
    }
    return t.front() == u'-' ? 0 : value;
}

void Document::newLineDefaults()
{
    m_zapisany = false;
    m_lines->setText(LineField::STAWKA, QString::number(defaultRate()));
    m_lines->setText(LineField::SWW, m_settings.readString(kSection, QStringLiteral("fPKWIU")));
    m_lines->setText(LineField::JM,
                     m_settings.readString(kSection, QStringLiteral("DomyslnaJm"), QStringLiteral("szt.")));
}

void Document::couplePrices(int changedField)
{
    if (m_wTrakcieObliczen)
        return;
    FlagScope guard(m_wTrakcieObliczen);
    const Money factor = rateFactor(rateOf(m_lines->text(LineField::STAWKA)));
    if (changedField == LineField::CENAN)
        m_lines->setNumber(LineField::CENABR,
                           Zaokraglij2(product(m_lines->money(LineField::CENAN), factor)).toDouble());
    else
        m_lines->setMoney(LineField::CENAN, Zaokraglij2(divide(m_lines->money(LineField::CENABR), factor)));
}

void Document::calculateLine()
{
    FlagScope guard(m_wTrakcieObliczen);
    MemTable &t = *m_lines;
    QString stawka = t.text(LineField::STAWKA).toLower();
    stawka.remove(u' ');
    if (stawka.isEmpty())
        stawka = QString::number(defaultRate());
    t.setText(LineField::STAWKA, stawka);
    const int rate = rateOf(stawka);
    const Money factor = rateFactor(rate);

    if (m_obliczeniaBrutto) {
        t.setMoney(LineField::CENAN, Zaokraglij2(divide(t.money(LineField::CENABR), factor)));
        const Money brutto = Zaokraglij2(product(t.money(LineField::CENABR), t.money(LineField::ILOSC)));
        t.setNumber(LineField::WARTBRUTTO, brutto.toDouble());
        const Money netto = Zaokraglij2(divide(t.money(LineField::WARTBRUTTO), factor));
        t.setNumber(LineField::WARTNETTO, netto.toDouble());
        t.setNumber(LineField::WARTVAT,
                    Zaokraglij2(t.money(LineField::WARTBRUTTO) - t.money(LineField::WARTNETTO)).toDouble());
    } else {
        t.setNumber(LineField::CENABR, Zaokraglij2(product(t.money(LineField::CENAN), factor)).toDouble());
        t.setNumber(LineField::WARTNETTO,
                    Zaokraglij2(product(t.money(LineField::CENAN), t.money(LineField::ILOSC))).toDouble());
        t.setNumber(LineField::WARTVAT, Zaokraglij2(product(t.money(LineField::WARTNETTO), ratePart(rate))).toDouble());
        t.setNumber(LineField::WARTBRUTTO, (t.money(LineField::WARTNETTO) + t.money(LineField::WARTVAT)).toDouble());
    }
}

void Document::afterLinePosted()
{
    if (m_lines->text(LineField::NAZWA).isEmpty()) {
        m_lines->deleteRecord(); // its after-delete step recomputes the total
        return;
    }
    recalculateTotal();
}

void Document::afterLineDeleted()
{
    // A deleted line is a change to the document like an edited one: without this a document whose
    // line was deleted after saving would count as saved, and the deletion could be lost unasked.
    m_zapisany = false;
    recalculateTotal();
}

void Document::recalculateTotal()
{
    if (m_batch)
        return;
    setWartosc(PrzeliczVAT());
    emit linesChanged();
}

Money Document::PrzeliczVAT()
{
    struct Row {
        QString nazwa;
        int stawka;
        Money netto, vat, brutto;
    };
    std::vector<Row> rows; // a document has few distinct rates: a plain search beats hashing here
    const MemTable &t = *m_lines;
    for (int r = 0; r < t.recordCount(); ++r) {
        const QString *text = std::get_if<QString>(&t.recordValue(r, LineField::STAWKA));
        const QStringView key = text ? QStringView(*text).trimmed() : QStringView();
        auto row = std::find_if(rows.begin(), rows.end(), [&](const Row &x) { return x.nazwa == key; });
        if (row == rows.end()) {
            // The row's rate is the one the lines were computed with, so a negative rate text is 0 % here
            // too and the summary cannot disagree with its lines.
            rows.push_back(Row{key.toString(), rateOf(key), {}, {}, {}});
            row = rows.end() - 1;
        }
        row->netto += t.recordMoney(r, LineField::WARTNETTO);
        row->brutto += t.recordMoney(r, LineField::WARTBRUTTO);
        row->vat += t.recordMoney(r, LineField::WARTVAT);
    }

    Money total;
    for (Row &row : rows) {
        if (row.nazwa == QString::number(row.stawka))
            row.nazwa += u'%';
        if (m_obliczeniaBrutto)
            row.netto = Zaokraglij2(divide(row.brutto, rateFactor(row.stawka)));
        else
            row.brutto = Zaokraglij2(product(row.netto, rateFactor(row.stawka)));
        row.vat = row.brutto - row.netto;
        total += row.brutto;
    }

    MemTable &v = *m_vat;
    v.emptyTable();
    for (const Row &row : rows) {
        v.append();
        v.setInteger(VatField::STAWKA, row.stawka);
        v.setMoney(VatField::NETTO, row.netto);
        v.setMoney(VatField::VAT, row.vat);
        v.setMoney(VatField::BRUTTO, row.brutto);
        v.setText(VatField::NAZWA, row.nazwa);
        v.post();
    }
    return total;
}

void Document::PrzeliczPozycje()
{
    MemTable &t = *m_lines;
    if (t.rowCount() == 0)
        return; // no line, nothing to recalculate: the total and its label stay as they are
    const int current = t.recNo();
    try {
        FlagScope batch(m_batch);
        t.checkBrowseMode();
        for (int r = 0; r < t.recordCount();) {
            const int before = t.recordCount();
            t.setRecNo(r);
            t.edit();
            t.post();
            if (t.recordCount() == before) // a line without a name was removed by its post
                ++r;
        }
    } catch (...) {
        // The total must match the lines as they now stand, also when one of them failed.
        t.cancel();
        setWartosc(PrzeliczVAT());
        emit linesChanged();
        throw;
    }
    if (t.recordCount() > 0)
        t.setRecNo(current);
    setWartosc(PrzeliczVAT());
    emit linesChanged();
}

Money Document::fprCharge() const
{
    const MemTable &t = *m_lines;
    __int128 sum = 0; // scale 10^8: the products are exact and so is their sum
    for (int r = 0; r < t.recordCount(); ++r)
        sum +=
            static_cast<__int128>(t.recordMoney(r, LineField::CENAN).raw()) * t.recordMoney(r, LineField::ILOSC).raw();
    const Money a = Zaokraglij2(static_cast<long double>(sum) / 1e11L);        // S x 0.001
    const Money units = Zaokraglij2(static_cast<long double>(a.raw()) / 1e6L); // a x 0.01
    return Money::fromRaw(units.raw() * 100);
}

bool Document::enterPrice(int field, const QString &text, const QLocale &locale)
{
    MemTable &t = *m_lines;
    if (!t.isEditing())
        t.edit();
    QString cleaned;
    cleaned.reserve(text.size());
    for (QChar c : text)
        if (!c.isSpace())
            cleaned += c;
    QLocale strict = locale;
    strict.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = strict.toDouble(cleaned, &ok);
    if (ok && std::isfinite(value)) {
        try {
            t.setNumber(field, value);
            return true;
        } catch (const std::exception &) {
            // Too large to calculate with: treated like text that is no number.
        }
    }
    t.setNumber(field, 0);
    m_prompt.warning(QStringLiteral("%1\r\nnie jest poprawnym zapisem wartości.").arg(text));
    return false;
}

bool Document::enterQuantity(const QString &text, const QLocale &locale)
{
    MemTable &t = *m_lines;
    QString cleaned;
    cleaned.reserve(text.size());
    for (QChar c : text)
        if (!c.isSpace())
            cleaned += c;
    if (!t.isEditing())
        t.edit();
    if (cleaned.isEmpty()) {
        t.clear(LineField::ILOSC);
        return true;
    }
    QLocale strict = locale;
    strict.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = strict.toDouble(cleaned, &ok);
    if (ok && std::isfinite(value)) {
        try {
            t.setNumber(LineField::ILOSC, Money::fromDouble(value).rounded(quantityDecimals(m_settings)).toDouble());
            return true;
        } catch (const std::exception &) {
            // Too large to calculate with: refused like text that is no number.
        }
    }
    m_prompt.warning(QStringLiteral("%1\r\nnie jest poprawną liczbą.").arg(text));
    return false;
}

void Document::addLine()
{
    m_lines->append();
}

bool Document::startNextLine()
{
    MemTable &t = *m_lines;
    if (t.state() == MemTable::State::Insert && t.text(LineField::NAZWA).isEmpty())
        return false;
    t.append(); // completes the line being typed first
    return true;
}

void Document::deleteLine()
{
    m_lines->deleteRecord();
}

void Document::completeLine()
{
    MemTable &t = *m_lines;
    if (!t.isEditing())
        return;
    if (t.text(LineField::NAZWA).isEmpty())
        t.cancel();
    else
        t.post();
}

void Document::clearLines()
{
    m_lines->emptyTable();
    m_vat->emptyTable();
    setWartosc(Money());
    emit linesChanged();
}
