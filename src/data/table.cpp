#include "data/table.h"

#include "data/dbffile.h"
#include "data/dbfformat.h"
#include "data/engine.h"
#include "data/expr.h"
#include "data/fileio.h"
#include "data/memofile.h"
#include "data/order.h"

#include "core/cp1250.h"
#include "core/money.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace data {
namespace {

constexpr int kMaxHookDepth = 16;

QString noCurrentRecord()
{
    return QStringLiteral("Brak bieżącego rekordu");
}
QString notEditing()
{
    return QStringLiteral("Tabela nie jest w trybie edycji ani dopisywania");
}
QString seekNeedsOrder()
{
    return QStringLiteral("Wyszukiwanie i zakres wymagają aktywnego indeksu (porządek 0 to kolejność rekordów)");
}

bool isBinaryType(char t)
{
    return t == 'I' || t == 'B' || t == 'Y' || t == 'T' || t == '0';
}
bool isMemoType(char t)
{
    return t == 'M' || t == 'G' || t == 'W';
}

bool nullBitSet(const FieldDesc &, const DbfFile &file, const char *record, int bit)
{
    const FieldDesc *nf = file.nullFlags();
    if (bit < 0 || !nf || bit / 8 >= nf->width)
        return false;
    return (static_cast<unsigned char>(record[nf->offset + bit / 8]) >> (bit % 8)) & 1;
}

// An N/F field's text as money: exact for up to four decimals, rounded ties-to-even beyond. Text that is not
// a number (overflow stars, garbage) reads as no amount; a number too large for an amount is an error, never
// a value made of what is left after an overflow.
std::int64_t parseMoneyRaw(const char *p, const FieldDesc &d)
{
    const int width = d.width;
    auto tooLarge = [&] {
        return EngineError(QStringLiteral("Wartość %1 pola %2 nie mieści się w zakresie kwot")
                               .arg(QString::fromLatin1(QByteArray(p, width).trimmed()), QString::fromLatin1(d.name)));
    };
    int i = 0;
    while (i < width && p[i] == ' ')
        ++i;
    bool negative = false;
    if (i < width && (p[i] == '-' || p[i] == '+'))
        negative = p[i++] == '-';
    __int128 raw = 0;
    int fraction = -1;
    for (; i < width; ++i) {
        const char c = p[i];
        if (c >= '0' && c <= '9') {
            if (fraction >= 4) {
                const auto text = QByteArray(p, width).trimmed();
                const auto m = Money::parse(QString::fromLatin1(text));
                if (!m)
                    throw tooLarge();
                return m->raw();
            }
            raw = raw * 10 + (c - '0');
            if (raw > std::numeric_limits<std::int64_t>::max())
                throw tooLarge();
            if (fraction >= 0)
                ++fraction;
        } else if (c == '.' && fraction < 0) {
            fraction = 0;
        } else if (c == ' ') {
            break;
        } else {
            return 0; // overflow stars or garbage read as no amount
        }
    }
    for (int f = std::max(fraction, 0); f < 4; ++f)
        raw *= 10;
    if (raw > std::numeric_limits<std::int64_t>::max())
        throw tooLarge();
    return static_cast<std::int64_t>(negative ? -raw : raw);
}

// A character the code page has no byte for, named whole: an emoji is one character, not half of a pair.
EngineError unencodable(const QString &text, qsizetype at, const QString &field)
{
    char32_t cp = text[at].unicode();
    if (text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate())
        cp = QChar::surrogateToUcs4(text[at], text[at + 1]);
    return EngineError(
        QStringLiteral("Znak \"%1\" (U+%2) nie może być zapisany w polu %3 (strona kodowa Windows-1250)")
            .arg(QString::fromUcs4(&cp, 1), QString::number(cp, 16).toUpper().rightJustified(4, u'0'), field));
}

QString dateText(std::int64_t jd, bool german)
{
    if (jd <= 0)
        return {};
    int y, m, d;
    ymdFromJulian(jd, y, m, d);
    return german ? QStringLiteral("%1.%2.%3")
                        .arg(d, 2, 10, QChar(u'0'))
                        .arg(m, 2, 10, QChar(u'0'))
                        .arg(y, 4, 10, QChar(u'0'))
                  : QStringLiteral("%1/%2/%3")
                        .arg(m, 2, 10, QChar(u'0'))
                        .arg(d, 2, 10, QChar(u'0'))
                        .arg(y, 4, 10, QChar(u'0'));
}

class NaturalOrder final : public Order {
public:
    explicit NaturalOrder(const DbfFile &file) : m_file(file) {}
    std::uint32_t first() override { return m_file.recordCount() ? 1 : 0; }
    std::uint32_t last() override { return m_file.recordCount(); }
    std::uint32_t next(std::uint32_t from, const char *) override { return from < m_file.recordCount() ? from + 1 : 0; }
    std::uint32_t prior(std::uint32_t from, const char *) override
    {
        return from > 1 ? std::min(from - 1, m_file.recordCount()) : 0;
    }
    std::uint32_t seek(const QByteArray &, bool, bool, bool *) override { throw EngineError(seekNeedsOrder()); }
    void setScope(const QByteArray &, const QByteArray &) override { throw EngineError(seekNeedsOrder()); }

private:
    const DbfFile &m_file;
};

} // namespace

// Relays writes made through any handle of the file to this handle's listeners; exists only while
// someone listens, so a plain scan pays nothing for it.
class Table::FileWatch final : public RecordObserver {
public:
    explicit FileWatch(Table &t) : m_table(t) {}
    void recordWritten(std::uint32_t recno, const char *oldRecord, const char *) override
    {
        const auto listeners = m_table.m_listeners;
        for (TableListener *l : listeners) {
            if (oldRecord)
                l->recordChanged(recno);
            else
                l->recordAppended(recno);
        }
    }

private:
    Table &m_table;
};

// ---------------------------------------------------------------------------------------------------------
// Field

const FieldDesc &Field::desc() const
{
    if (!m_table || !m_table->m_file)
        throw EngineError(msg::closedTable());
    return m_table->descAt(m_index);
}

const char *Field::raw() const
{
    return m_table->m_buffer.data() + desc().offset;
}

QString Field::name() const
{
    return QString::fromLatin1(desc().name);
}
char Field::type() const
{
    return desc().type;
}
int Field::width() const
{
    return desc().width;
}
int Field::decimals() const
{
    return desc().decimals;
}

int Field::number() const
{
    const auto &v = m_table->m_visibleFields;
    const auto it = std::find(v.begin(), v.end(), m_index);
    return it == v.end() ? 0 : static_cast<int>(it - v.begin()) + 1;
}

bool Field::isNull() const
{
    const FieldDesc &d = desc();
    const char *record = m_table->m_buffer.data();
    if (nullBitSet(d, *m_table->m_file, record, d.nullBit))
        return true;
    if (isMemoType(d.type))
        return m_table->m_pendingMemos.count(m_index) ? m_table->m_pendingMemos.at(m_index).isEmpty()
                                                      : m_table->m_file->memoBlock(record, d) == 0;
    if (isBinaryType(d.type))
        return false;
    const char *p = record + d.offset;
    return std::all_of(p, p + d.width, [](char c) { return c == ' '; });
}

QString Field::asPadded() const
{
    const FieldDesc &d = desc();
    if (d.type == 'C')
        return cp1250::decode(std::string_view(raw(), size_t(d.width)));
    if (d.type == 'V') {
        QString s = asString();
        return s.leftJustified(d.width, u' ');
    }
    return asString();
}

QString Field::asString() const
{
    const FieldDesc &d = desc();
    const char *p = raw();
    const char *record = m_table->m_buffer.data();
    if (nullBitSet(d, *m_table->m_file, record, d.nullBit))
        return {};
    switch (d.type) {
    case 'C':
    case 'N':
    case 'F': {
        std::string_view s(p, size_t(d.width));
        while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
            s.remove_suffix(1);
        if (d.type != 'C')
            while (!s.empty() && s.front() == ' ')
                s.remove_prefix(1);
        return cp1250::decode(s);
    }
    case 'V': {
        size_t len = size_t(d.width);
        if (nullBitSet(d, *m_table->m_file, record, d.varLengthBit))
            len = std::min<size_t>(static_cast<unsigned char>(p[d.width - 1]), len);
        std::string_view s(p, len);
        while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
            s.remove_suffix(1);
        return cp1250::decode(s);
    }
    case 'D':
    case 'T': {
        const QDate date = asDate();
        if (!date.isValid())
            return {};
        QString text = dateText(date.toJulianDay(), m_table->m_engine.germanDates());
        if (d.type == 'T') {
            std::int32_t ms;
            std::memcpy(&ms, p + 4, 4);
            text += QTime::fromMSecsSinceStartOfDay(std::clamp(ms, 0, 86399999)).toString(QStringLiteral(" HH:mm:ss"));
        }
        return text;
    }
    case 'L':
        return isNull() ? QString() : (asBool() ? QStringLiteral("T") : QStringLiteral("F"));
    case 'I':
        return QString::number(asInteger());
    case 'B':
        return QString::number(asDouble(), 'f', d.decimals);
    case 'Y':
        return asMoney().toString(4);
    case 'M':
    case 'W':
    case 'G':
        return cp1250::decode(asBytes());
    default:
        return cp1250::decode(std::string_view(p, size_t(d.width)));
    }
}

Money Field::asMoney() const
{
    const FieldDesc &d = desc();
    const char *p = raw();
    switch (d.type) {
    case 'N':
    case 'F':
        return Money::fromRaw(parseMoneyRaw(p, d));
    case 'Y': {
        std::int64_t v;
        std::memcpy(&v, p, 8);
        return Money::fromRaw(v);
    }
    case 'I':
        return Money::fromUnits(asInteger());
    case 'B':
        try {
            return Money::fromDouble(asDouble());
        } catch (const std::range_error &) {
            return {};
        }
    case 'C': {
        const auto m = Money::parse(asString().trimmed());
        return m ? *m : Money();
    }
    default:
        return {};
    }
}

double Field::asDouble() const
{
    const FieldDesc &d = desc();
    const char *p = raw();
    switch (d.type) {
    case 'N':
    case 'F':
        return parseNumber(p, d.width);
    case 'B': {
        double v;
        std::memcpy(&v, p, 8);
        return std::isfinite(v) ? v : 0.0;
    }
    case 'Y':
        return asMoney().toDouble();
    case 'I':
        return static_cast<double>(asInteger());
    case 'C':
        return asString().trimmed().toDouble();
    default:
        return 0;
    }
}

std::int64_t Field::asInteger() const
{
    const FieldDesc &d = desc();
    if (d.type == 'I') {
        std::int32_t v;
        std::memcpy(&v, raw(), 4);
        return v;
    }
    return std::llround(asDouble());
}

QDate Field::asDate() const
{
    const FieldDesc &d = desc();
    const char *p = raw();
    if (nullBitSet(d, *m_table->m_file, m_table->m_buffer.data(), d.nullBit))
        return {};
    if (d.type == 'D') {
        const std::int64_t jd = julianFromDtos(p);
        return jd ? QDate::fromJulianDay(jd) : QDate();
    }
    if (d.type == 'T') {
        std::int32_t jd;
        std::memcpy(&jd, p, 4);
        return jd > 0 ? QDate::fromJulianDay(jd) : QDate();
    }
    return {};
}

bool Field::asBool() const
{
    const FieldDesc &d = desc();
    if (d.type != 'L')
        return false;
    const char c = *raw();
    return c == 'T' || c == 't' || c == 'Y' || c == 'y';
}

QByteArray Field::asBytes() const
{
    const FieldDesc &d = desc();
    if (isMemoType(d.type))
        return m_table->memoOf(m_index);
    return QByteArray(raw(), d.width);
}

void Field::setString(const QString &value)
{
    const FieldDesc &d = desc();
    switch (d.type) {
    case 'N':
    case 'F': {
        const QString t = value.trimmed();
        if (t.isEmpty())
            return clear();
        const auto m = Money::parse(t, t.contains(u',') ? u',' : u'.');
        if (!m)
            throw EngineError(QStringLiteral("\"%1\" nie jest liczbą (pole %2)").arg(value, name()));
        return setMoney(*m);
    }
    case 'D': {
        const QString t = value.trimmed();
        if (t.isEmpty())
            return clear();
        QDate date = QDate::fromString(t, m_table->m_engine.germanDates() ? QStringLiteral("dd.MM.yyyy")
                                                                          : QStringLiteral("MM/dd/yyyy"));
        if (!date.isValid())
            date = QDate::fromString(t, Qt::ISODate);
        if (!date.isValid())
            throw EngineError(QStringLiteral("\"%1\" nie jest datą (pole %2)").arg(value, name()));
        return setDate(date);
    }
    case 'L':
        return setBool(value.trimmed().startsWith(u'T', Qt::CaseInsensitive) ||
                       value.trimmed().startsWith(u'Y', Qt::CaseInsensitive) || value.trimmed() == u"1");
    default:
        break;
    }
    if (d.type == 'C') { // straight into the buffer: the common case, kept free of allocations
        m_table->checkEditing();
        for (qsizetype i = 0; i < value.size(); ++i) // every character is checked before any byte changes
            if (cp1250::fromUnicode(value[i].unicode()) < 0)
                throw unencodable(value, i, name());
        char *p = m_table->m_buffer.data() + d.offset;
        const qsizetype n = std::min<qsizetype>(value.size(), d.width); // longer text is cut at the width
        for (qsizetype i = 0; i < n; ++i)
            p[i] = static_cast<char>(cp1250::fromUnicode(value[i].unicode()));
        std::memset(p + n, ' ', size_t(d.width - n));
        m_table->fieldWritten(m_index);
        return;
    }
    QChar bad;
    const auto bytes = cp1250::encode(value, &bad);
    if (!bytes)
        throw unencodable(value, value.indexOf(bad), name());
    setBytes(*bytes);
}

namespace {

// An amount as an N field shows it: `decimals` places, dropped places rounded half away from zero (as
// Money::toString does). Returns the length written into `out` (room for 48 bytes).
int formatAmount(std::int64_t raw, int decimals, char *out)
{
    const int kept = std::min(decimals, 4);
    std::uint64_t mag = raw < 0 ? std::uint64_t(0) - std::uint64_t(raw) : std::uint64_t(raw);
    std::uint64_t div = 1;
    for (int i = kept; i < 4; ++i)
        div *= 10;
    std::uint64_t q = mag / div;
    if ((mag % div) * 2 >= div && div > 1)
        ++q;
    char digits[48];
    int n = 0;
    for (int i = 0; i < decimals - kept; ++i)
        digits[n++] = '0';
    for (int i = 0; i < kept; ++i) {
        digits[n++] = static_cast<char>('0' + q % 10);
        q /= 10;
    }
    if (decimals > 0)
        digits[n++] = '.';
    do {
        digits[n++] = static_cast<char>('0' + q % 10);
        q /= 10;
    } while (q);
    const bool negative = raw < 0 && std::any_of(digits, digits + n, [](char c) { return c > '0' && c <= '9'; });
    if (negative)
        digits[n++] = '-';
    for (int i = 0; i < n; ++i)
        out[i] = digits[n - 1 - i];
    return n;
}

} // namespace

void Field::setMoney(const Money &value)
{
    const FieldDesc &d = desc();
    if (d.type == 'C')
        return setString(value.toString(4));
    if (d.type != 'N' && d.type != 'F')
        return setDouble(value.toDouble());
    char text[48];
    const int len = formatAmount(value.raw(), d.decimals, text);
    if (len > d.width)
        throw EngineError(QStringLiteral("Wartość %1 nie mieści się w polu %2 (%3,%4)")
                              .arg(QString::fromLatin1(text, len), name())
                              .arg(d.width)
                              .arg(d.decimals));
    m_table->checkEditing();
    char *p = m_table->m_buffer.data() + d.offset;
    std::memset(p, ' ', size_t(d.width - len));
    std::memcpy(p + d.width - len, text, size_t(len));
    m_table->fieldWritten(m_index);
}

void Field::setDouble(double value)
{
    const FieldDesc &d = desc();
    if (!std::isfinite(value))
        throw EngineError(QStringLiteral("Niepoprawna liczba dla pola %1").arg(name()));
    if (d.type == 'N' || d.type == 'F') {
        if (d.decimals <= 4 && std::fabs(value) < 9e14)
            return setMoney(Money::fromDouble(value));
        const QString text = QString::number(value, 'f', d.decimals);
        if (text.size() > d.width)
            throw EngineError(QStringLiteral("Wartość %1 nie mieści się w polu %2 (%3,%4)")
                                  .arg(text, name())
                                  .arg(d.width)
                                  .arg(d.decimals));
        m_table->checkEditing();
        char *p = m_table->m_buffer.data() + d.offset;
        std::memset(p, ' ', size_t(d.width));
        std::memcpy(p + d.width - text.size(), text.toLatin1().constData(), size_t(text.size()));
        m_table->fieldWritten(m_index);
        return;
    }
    m_table->checkEditing();
    char *p = m_table->m_buffer.data() + d.offset;
    switch (d.type) {
    case 'B':
        std::memcpy(p, &value, 8);
        break;
    case 'I': {
        const auto v = static_cast<std::int32_t>(std::clamp<double>(std::round(value), INT32_MIN, INT32_MAX));
        std::memcpy(p, &v, 4);
        break;
    }
    case 'Y': {
        const std::int64_t v = Money::fromDouble(value).raw();
        std::memcpy(p, &v, 8);
        break;
    }
    default:
        throw EngineError(QStringLiteral("Pole %1 nie przyjmuje liczby").arg(name()));
    }
    m_table->fieldWritten(m_index);
}

void Field::setInteger(std::int64_t value)
{
    constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max() / Money::Scale;
    if (value > limit || value < -limit)
        throw EngineError(QStringLiteral("Wartość %1 nie mieści się w polu %2").arg(value).arg(name()));
    setMoney(Money::fromUnits(value));
}

void Field::setDate(const QDate &value)
{
    const FieldDesc &d = desc();
    if (d.type != 'D')
        throw EngineError(QStringLiteral("Pole %1 nie jest polem daty").arg(name()));
    m_table->checkEditing();
    char *p = m_table->m_buffer.data() + d.offset;
    if (!value.isValid() || value.year() < 1 || value.year() > 9999)
        std::memset(p, ' ', 8);
    else
        dtosFromJulian(value.toJulianDay(), p);
    m_table->fieldWritten(m_index);
}

void Field::setBool(bool value)
{
    const FieldDesc &d = desc();
    if (d.type != 'L')
        throw EngineError(QStringLiteral("Pole %1 nie jest polem logicznym").arg(name()));
    m_table->checkEditing();
    m_table->m_buffer[size_t(d.offset)] = value ? 'T' : 'F';
    m_table->fieldWritten(m_index);
}

void Field::setBytes(const QByteArray &value)
{
    const FieldDesc &d = desc();
    m_table->checkEditing();
    if (isMemoType(d.type)) {
        if (!m_table->m_file->memo())
            throw EngineError(m_table->m_file->fileName(), QStringLiteral("brak pliku memo"));
        m_table->m_pendingMemos[m_index] = value;
        m_table->m_modified = true;
        m_table->fieldWritten(m_index);
        return;
    }
    if (d.type != 'C')
        throw EngineError(QStringLiteral("Zapis pola %1 typu %2 nie jest obsługiwany").arg(name()).arg(QChar(d.type)));
    char *p = m_table->m_buffer.data() + d.offset;
    const auto n = std::min<qsizetype>(value.size(), d.width); // longer text is cut at the field's width
    std::memcpy(p, value.constData(), size_t(n));
    std::memset(p + n, ' ', size_t(d.width - n));
    m_table->fieldWritten(m_index);
}

void Field::clear()
{
    const FieldDesc &d = desc();
    m_table->checkEditing();
    if (isMemoType(d.type))
        return setBytes({});
    char *p = m_table->m_buffer.data() + d.offset;
    std::memset(p, isBinaryType(d.type) ? 0 : ' ', size_t(d.width));
    m_table->fieldWritten(m_index);
}

// ---------------------------------------------------------------------------------------------------------
// Creating a table

bool createTable(const QString &path, const std::vector<FieldDef> &fields, QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (fields.empty())
        return fail(QStringLiteral("tabela musi mieć co najmniej jedno pole"));
    if (fields.size() > 255)
        return fail(QStringLiteral("za dużo pól (%1)").arg(fields.size()));
    std::vector<FieldDef> defs = fields;
    bool memo = false;
    int recordLength = 1;
    QStringList seen;
    for (FieldDef &f : defs) {
        f.name = f.name.trimmed().toUpper();
        f.type = static_cast<char>(std::toupper(static_cast<unsigned char>(f.type)));
        const QString n = f.name;
        const bool nameOk = !n.isEmpty() && n.size() <= fmt::kMaxFieldNameLength && n[0].isLetter() &&
                            std::all_of(n.begin(), n.end(), [](QChar c) {
                                return (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
                            });
        if (!nameOk)
            return fail(QStringLiteral("niepoprawna nazwa pola \"%1\"").arg(f.name));
        if (seen.contains(n))
            return fail(QStringLiteral("pole %1 występuje dwa razy").arg(n));
        seen << n;
        switch (f.type) {
        case 'C':
            if (f.width < 1 || f.width > 254)
                return fail(QStringLiteral("pole %1: szerokość tekstu musi być od 1 do 254").arg(n));
            f.decimals = 0;
            break;
        case 'N':
        case 'F':
            if (f.width < 1 || f.width > 20 || f.decimals < 0 || (f.decimals > 0 && f.decimals > f.width - 2))
                return fail(QStringLiteral("pole %1: niepoprawna szerokość %2,%3").arg(n).arg(f.width).arg(f.decimals));
            break;
        case 'D':
            f.width = fmt::kDateWidth;
            f.decimals = 0;
            break;
        case 'L':
            f.width = fmt::kLogicalWidth;
            f.decimals = 0;
            break;
        case 'M':
            f.width = fmt::kMemoWidthAscii;
            f.decimals = 0;
            memo = true;
            break;
        default:
            return fail(QStringLiteral("pole %1: typ %2 nie jest obsługiwany").arg(n).arg(QChar(f.type)));
        }
        recordLength += f.width;
    }
    if (recordLength > 65535)
        return fail(QStringLiteral("rekord jest za długi"));

    const QFileInfo info(path);
    const QString memoPath = info.absolutePath() + u'/' + info.completeBaseName() + QStringLiteral(".fpt");
    if (info.exists())
        return fail(QStringLiteral("plik %1 już istnieje").arg(info.fileName()));
    if (memo && QFileInfo::exists(memoPath))
        return fail(QStringLiteral("plik %1 już istnieje").arg(QFileInfo(memoPath).fileName()));

    const int headerLength = fmt::kHeaderSize + fmt::kDescriptorSize * static_cast<int>(defs.size()) + 1;
    QByteArray header(headerLength + 1, '\0');
    auto *h = reinterpret_cast<unsigned char *>(header.data());
    const QDate today = QDate::currentDate();
    h[fmt::kOffVersion] = memo ? fmt::kFoxPro2Memo : fmt::kDbase3;
    h[fmt::kOffUpdateDate] = static_cast<unsigned char>(today.year() - 1900);
    h[fmt::kOffUpdateDate + 1] = static_cast<unsigned char>(today.month());
    h[fmt::kOffUpdateDate + 2] = static_cast<unsigned char>(today.day());
    h[fmt::kOffHeaderLength] = static_cast<unsigned char>(headerLength);
    h[fmt::kOffHeaderLength + 1] = static_cast<unsigned char>(headerLength >> 8);
    h[fmt::kOffRecordLength] = static_cast<unsigned char>(recordLength);
    h[fmt::kOffRecordLength + 1] = static_cast<unsigned char>(recordLength >> 8);
    h[fmt::kOffCodePage] = fmt::kCodePageWindows1250;
    int offset = 1;
    for (size_t i = 0; i < defs.size(); ++i) {
        unsigned char *d = h + fmt::kHeaderSize + i * fmt::kDescriptorSize;
        const QByteArray name = defs[i].name.toLatin1();
        std::memcpy(d + fmt::kDescName, name.constData(), size_t(name.size()));
        d[fmt::kDescType] = static_cast<unsigned char>(defs[i].type);
        for (int b = 0; b < 4; ++b)
            d[fmt::kDescDisplacement + b] = static_cast<unsigned char>(offset >> (8 * b));
        d[fmt::kDescWidth] = static_cast<unsigned char>(defs[i].width);
        d[fmt::kDescDecimals] = static_cast<unsigned char>(defs[i].decimals);
        offset += defs[i].width;
    }
    h[headerLength - 1] = fmt::kHeaderTerminator;
    h[headerLength] = fmt::kEndOfFile;

    try {
        {
            auto io = openFile(path, OpenMode::Create);
            io->writeAt(0, header.constData(), header.size());
        }
        if (memo)
            MemoFile::create(memoPath, fmt::kFptDefaultBlockSize);
    } catch (const EngineError &e) {
        QFile::remove(path); // only what this call created: an existing file was refused above
        return fail(e.message());
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// Table

Table::Table(Engine &engine, const QString &tableName) : m_engine(engine), m_tableName(tableName)
{
    m_engine.m_tables.push_back(this);
}

Table::~Table()
{
    try {
        close();
    } catch (const EngineError &) {
        // A failed post while the handle goes away cannot be reported to anyone; the record stays as it was.
    }
    auto &t = m_engine.m_tables;
    t.erase(std::remove(t.begin(), t.end(), this), t.end());
}

void Table::setTableName(const QString &name)
{
    if (isOpen())
        throw EngineError(QStringLiteral("Nie można zmienić nazwy otwartej tabeli"));
    m_tableName = name;
}

void Table::setExclusive(bool on)
{
    if (isOpen())
        throw EngineError(QStringLiteral("Nie można zmienić trybu otwartej tabeli"));
    m_exclusive = on;
}

void Table::setReadOnly(bool on)
{
    m_readOnly = on;
}

QString Table::filePath() const
{
    return m_file ? m_file->path() : m_engine.tablePath(m_tableName);
}

QStringList Table::damage() const
{
    return m_file ? m_file->damage() : QStringList();
}

void Table::open()
{
    if (isOpen())
        return;
    if (m_tableName.isEmpty())
        throw EngineError(QStringLiteral("Nie podano nazwy tabeli"));
    if (m_beforeOpen)
        m_beforeOpen(*this);
    m_file = DbfFile::open(m_engine.tablePath(m_tableName), m_exclusive);

    const auto &fields = m_file->fields();
    m_visibleFields.clear();
    m_fieldIndex.clear();
    m_fieldHooks.assign(fields.size(), nullptr);
    for (int i = 0; i < static_cast<int>(fields.size()); ++i) {
        if (fields[size_t(i)].hidden)
            continue;
        m_visibleFields.push_back(i);
        m_fieldIndex.insert(fields[size_t(i)].name, i);
        if (auto it = m_fieldHookNames.find(QString::fromLatin1(fields[size_t(i)].name)); it != m_fieldHookNames.end())
            m_fieldHooks[size_t(i)] = &it->second;
    }
    const size_t len = size_t(m_file->recordLength());
    m_blank.assign(len, ' ');
    for (const FieldDesc &f : fields)
        if (isBinaryType(f.type) || (isMemoType(f.type) && f.width == fmt::kMemoWidthBinary))
            std::memset(m_blank.data() + f.offset, 0, size_t(f.width));
    m_buffer = m_blank;
    m_scan = m_blank;
    m_natural = std::make_unique<NaturalOrder>(*m_file);
    m_state = State::Browse;
    m_modified = false;
    m_pendingMemos.clear();

    try {
        if (m_engine.indexOpener() && !m_orderSource)
            m_orderSource = m_engine.indexOpener()(m_file);
        const int wanted = m_orderNumber;
        m_orderNumber = 0;
        if (wanted)
            setOrder(wanted);
        if (!m_filterText.isEmpty()) {
            try {
                m_filter = compile(m_filterText);
            } catch (const EngineError &) {
                m_filter.reset(); // a filter set for another layout no longer applies
                m_filterText.clear();
            }
        }
        if (!m_listeners.empty() && !m_watch) {
            m_watch = std::make_unique<FileWatch>(*this);
            m_file->addObserver(m_watch.get());
        }
        first();
    } catch (...) {
        m_order.reset();
        m_file.reset();
        m_state = State::Inactive;
        throw;
    }
    notifyReset();
}

void Table::close()
{
    if (!isOpen())
        return;
    try {
        settle();
    } catch (...) {
        m_state = State::Browse;
        m_pendingMemos.clear();
        throw;
    }
    if (m_watch)
        m_file->removeObserver(m_watch.get());
    m_watch.reset();
    m_order.reset();
    m_natural.reset();
    m_orderSource.reset();
    m_filter.reset();
    m_fieldHooks.clear();
    m_file.reset();
    m_state = State::Inactive;
    m_recno = 0;
    m_eof = m_bof = true;
    notifyReset();
}

void Table::checkOpen() const
{
    if (!m_file)
        throw EngineError(msg::closedTable());
}

void Table::checkWritable() const
{
    if (m_readOnly)
        throw EngineError(m_file->fileName(), QStringLiteral("tabela jest tylko do odczytu"));
    if (!m_file->writable())
        throw EngineError(m_file->fileName(), m_file->refusal());
}

void Table::resync()
{
    if (!isOpen())
        return;
    m_state = State::Browse;
    m_modified = false;
    m_pendingMemos.clear();
    if (!m_eof && m_recno >= 1 && m_recno <= m_file->recordCount()) {
        m_file->readRecord(m_recno, m_buffer.data());
    } else {
        positionAtEnd();
        m_bof = m_file->recordCount() == 0;
    }
    notifyReset();
}

void Table::checkEditing() const
{
    checkOpen();
    if (m_state != State::Edit && m_state != State::Insert)
        throw EngineError(notEditing());
}

const FieldDesc &Table::descAt(int index) const
{
    return m_file->fields()[size_t(index)];
}

int Table::descIndex(const QString &name) const
{
    checkOpen();
    QByteArray key = name.trimmed().toUpper().toLatin1();
    if (const int arrow = key.indexOf("->"); arrow >= 0)
        key = key.mid(arrow + 2);
    return m_fieldIndex.value(key, -1);
}

Order &Table::activeOrder()
{
    return m_order ? *m_order : *m_natural;
}

bool Table::visible(std::uint32_t recno, const char *record) const
{
    if (m_engine.m_switches.deleted && record[0] == fmt::kRecordDeleted)
        return false;
    if (m_filter) {
        const ExprContext ctx{record, recno, &m_engine.m_switches};
        return m_filter->evaluateBool(ctx);
    }
    return true;
}

std::uint32_t Table::scanForward(std::uint32_t recno)
{
    Order &order = activeOrder();
    while (recno) {
        m_file->readRecord(recno, m_scan.data());
        if (visible(recno, m_scan.data()))
            return recno;
        recno = order.next(recno, m_scan.data());
    }
    return 0;
}

std::uint32_t Table::scanBackward(std::uint32_t recno)
{
    Order &order = activeOrder();
    while (recno) {
        m_file->readRecord(recno, m_scan.data());
        if (visible(recno, m_scan.data()))
            return recno;
        recno = order.prior(recno, m_scan.data());
    }
    return 0;
}

void Table::positionAtEnd()
{
    m_recno = m_file->recordCount() + 1;
    m_buffer = m_blank;
    m_eof = true;
}

void Table::settle()
{
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    if (m_modified)
        post();
    else
        cancel();
}

void Table::first()
{
    checkOpen();
    settle();
    m_file->refresh(true);
    landAtOuterRecord(scanForward(activeOrder().first()));
}

void Table::last()
{
    checkOpen();
    settle();
    m_file->refresh(true);
    landAtOuterRecord(scanBackward(activeOrder().last()));
}

void Table::landAtOuterRecord(std::uint32_t recno)
{
    if (recno) {
        m_recno = recno;
        m_buffer.swap(m_scan);
        m_eof = m_bof = false;
    } else {
        positionAtEnd();
        m_bof = true;
    }
}

void Table::next()
{
    checkOpen();
    settle();
    if (m_eof)
        return;
    m_bof = false;
    const std::uint32_t r = scanForward(activeOrder().next(m_recno, m_buffer.data()));
    if (r) {
        m_recno = r;
        m_buffer.swap(m_scan);
    } else {
        positionAtEnd();
    }
}

void Table::prior()
{
    checkOpen();
    settle();
    if (m_eof) {
        last();
        return;
    }
    const std::uint32_t r = scanBackward(activeOrder().prior(m_recno, m_buffer.data()));
    if (r) {
        m_recno = r;
        m_buffer.swap(m_scan);
        m_bof = false;
    } else {
        m_bof = true; // stays on the first visible record, as xBase does
    }
}

void Table::skip(int count)
{
    for (; count > 0 && !eof(); --count)
        next();
    for (; count < 0 && !bof(); ++count)
        prior();
}

bool Table::goTo(std::uint32_t recno)
{
    checkOpen();
    settle();
    m_file->refresh();
    if (recno == 0 || recno > m_file->recordCount()) {
        positionAtEnd();
        m_bof = m_file->recordCount() == 0;
        return false;
    }
    m_file->readRecord(recno, m_buffer.data());
    m_recno = recno;
    m_eof = m_bof = false;
    return true;
}

bool Table::eof() const
{
    checkOpen();
    return m_eof && m_state != State::Insert;
}

bool Table::bof() const
{
    checkOpen();
    return m_bof && m_state != State::Insert;
}

std::uint32_t Table::recNo() const
{
    checkOpen();
    return m_recno;
}

std::uint32_t Table::recCount() const
{
    checkOpen();
    return m_file->recordCount();
}

bool Table::isDeleted() const
{
    checkOpen();
    return m_buffer[0] == fmt::kRecordDeleted;
}

std::vector<std::uint32_t> Table::visibleRecords()
{
    checkOpen();
    m_file->refresh();
    std::vector<std::uint32_t> out;
    Order &order = activeOrder();
    for (std::uint32_t r = scanForward(order.first()); r; r = scanForward(order.next(r, m_scan.data())))
        out.push_back(r);
    return out;
}

std::uint32_t Table::queryRecCount()
{
    checkOpen();
    m_file->refresh();
    if (!m_filter && !m_order && !m_engine.deleted())
        return m_file->recordCount();
    std::uint32_t n = 0;
    Order &order = activeOrder();
    for (std::uint32_t r = scanForward(order.first()); r; r = scanForward(order.next(r, m_scan.data())))
        ++n;
    return n;
}

void Table::append()
{
    checkOpen();
    checkWritable();
    settle();
    m_savedRecno = m_eof ? 0 : m_recno;
    m_buffer = m_blank;
    m_pendingMemos.clear();
    m_recno = m_file->recordCount() + 1;
    m_state = State::Insert;
    m_modified = false;
    if (m_afterInsert)
        m_afterInsert(*this);
}

void Table::edit()
{
    checkOpen();
    if (m_state == State::Edit || m_state == State::Insert)
        return;
    checkWritable();
    if (m_eof && m_bof) { // nothing to edit: the data-set starts a new record instead
        append();
        return;
    }
    if (m_eof || m_recno == 0)
        throw EngineError(noCurrentRecord());
    m_file->readRecordFresh(m_recno, m_buffer.data());
    m_original = m_buffer;
    m_pendingMemos.clear();
    m_state = State::Edit;
    m_modified = false;
}

void Table::post()
{
    checkOpen();
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    if (m_beforePost)
        m_beforePost(*this);
    {
        // Memos and the record under one hold of the directory's lock (and in the change running there).
        DbfFile::WriteScope scope(*m_file);
        for (auto &[index, bytes] : m_pendingMemos) {
            const FieldDesc &d = descAt(index);
            const std::uint32_t old = m_state == State::Edit ? m_file->memoBlock(m_original.data(), d) : 0;
            const std::uint32_t block = bytes.isEmpty() ? 0 : m_file->memo()->write(bytes, old);
            m_file->setMemoBlock(m_buffer.data(), d, block);
        }
        m_pendingMemos.clear();
        if (m_state == State::Insert) {
            m_recno = m_file->appendRecord(m_buffer.data());
            m_eof = m_bof = false;
        } else {
            m_file->writeRecord(m_recno, m_buffer.data(), m_original.data());
        }
    }
    m_state = State::Browse;
    m_modified = false;
    if (m_afterPost)
        m_afterPost(*this);
}

void Table::cancel()
{
    checkOpen();
    const State was = m_state;
    m_state = State::Browse;
    m_modified = false;
    m_pendingMemos.clear();
    if (was == State::Insert) {
        if (m_savedRecno && m_savedRecno <= m_file->recordCount()) {
            m_file->readRecord(m_savedRecno, m_buffer.data());
            m_recno = m_savedRecno;
            m_eof = false;
        } else {
            positionAtEnd();
        }
    } else if (was == State::Edit) {
        m_file->readRecord(m_recno, m_buffer.data());
    }
}

void Table::deleteRecord()
{
    checkOpen();
    if (m_state == State::Insert || m_state == State::Edit) {
        const bool inserting = m_state == State::Insert;
        cancel();
        if (inserting)
            return;
    }
    checkWritable();
    if (m_eof || m_recno == 0)
        throw EngineError(noCurrentRecord());
    {
        DbfFile::WriteScope scope(*m_file); // the record is read and marked under one hold of the lock
        m_file->readRecordFresh(m_recno, m_buffer.data());
        m_original = m_buffer;
        m_buffer[0] = fmt::kRecordDeleted;
        m_file->writeRecord(m_recno, m_buffer.data(), m_original.data());
    }
    if (m_afterDelete)
        m_afterDelete(*this);
    if (!isOpen() || m_state != State::Browse || m_recno > m_file->recordCount())
        return;
    if (!visible(m_recno, m_buffer.data())) {
        // The cursor moves on to the next visible record, or back to the last one at the end.
        Order &order = activeOrder();
        std::uint32_t r = scanForward(order.next(m_recno, m_buffer.data()));
        if (!r)
            r = scanBackward(order.prior(m_recno, m_buffer.data()));
        if (r) {
            m_recno = r;
            m_buffer.swap(m_scan);
            m_eof = m_bof = false;
        } else {
            positionAtEnd();
            m_bof = true;
        }
    }
}

int Table::fieldCount() const
{
    checkOpen();
    return static_cast<int>(m_visibleFields.size());
}

QString Table::fieldName(int number) const
{
    checkOpen();
    if (number < 1 || number > fieldCount())
        return {};
    return QString::fromLatin1(descAt(m_visibleFields[size_t(number - 1)]).name);
}

int Table::fieldNum(const QString &name) const
{
    const int index = descIndex(name);
    if (index < 0)
        return 0;
    return static_cast<int>(std::find(m_visibleFields.begin(), m_visibleFields.end(), index) -
                            m_visibleFields.begin()) +
           1;
}

char Table::fieldType(const QString &name) const
{
    const int index = descIndex(name);
    return index < 0 ? 0 : descAt(index).type;
}

int Table::fieldWidth(const QString &name) const
{
    const int index = descIndex(name);
    return index < 0 ? 0 : descAt(index).width;
}

int Table::fieldDecimals(const QString &name) const
{
    const int index = descIndex(name);
    return index < 0 ? 0 : descAt(index).decimals;
}

Field Table::field(int number) const
{
    checkOpen();
    if (number < 1 || number > fieldCount())
        throw EngineError(QStringLiteral("Nie ma pola o numerze %1").arg(number));
    return Field(const_cast<Table *>(this), m_visibleFields[size_t(number - 1)]);
}

Field Table::field(const QString &name) const
{
    const int index = descIndex(name);
    if (index < 0)
        throw EngineError(QStringLiteral("%1: nie ma pola '%2'").arg(m_tableName, name));
    return Field(const_cast<Table *>(this), index);
}

Field Table::findField(const QString &name) const
{
    const int index = descIndex(name);
    return index < 0 ? Field() : Field(const_cast<Table *>(this), index);
}

QByteArray Table::memoOf(int index) const
{
    if (auto it = m_pendingMemos.find(index); it != m_pendingMemos.end())
        return it->second;
    const FieldDesc &d = descAt(index);
    const std::uint32_t block = m_file->memoBlock(m_buffer.data(), d);
    if (block == 0)
        return {};
    if (!m_file->memo())
        throw EngineError(m_file->fileName(), QStringLiteral("brak pliku memo"));
    return m_file->memo()->read(block);
}

std::int64_t Table::blobLength(const QString &fieldName)
{
    const Field f = field(fieldName);
    if (auto it = m_pendingMemos.find(f.m_index); it != m_pendingMemos.end())
        return it->second.size();
    const std::uint32_t block = m_file->memoBlock(m_buffer.data(), descAt(f.m_index));
    if (block == 0)
        return 0;
    if (!m_file->memo())
        throw EngineError(m_file->fileName(), QStringLiteral("brak pliku memo"));
    return m_file->memo()->length(block);
}

QByteArray Table::blob(const QString &fieldName)
{
    return field(fieldName).asBytes();
}

void Table::putBlob(const QString &fieldName, const QByteArray &bytes)
{
    const Field f = field(fieldName);
    if (!isMemoType(f.type()))
        throw EngineError(QStringLiteral("Pole %1 nie jest polem memo").arg(fieldName));
    Field(f).setBytes(bytes);
}

std::unique_ptr<Expression> Table::compile(const QString &expression) const
{
    checkOpen();
    const QString base = QFileInfo(m_file->path()).completeBaseName();
    return Expression::compile(expression, m_file->fields(), {base, m_tableName, m_engine.alias()});
}

void Table::setFilter(const QString &expression)
{
    if (expression.trimmed().isEmpty()) {
        m_filter.reset();
        m_filterText.clear();
        if (isOpen()) {
            first();
            notifyReset();
        }
        return;
    }
    if (!isOpen()) {
        m_filterText = expression;
        return;
    }
    std::unique_ptr<Expression> e;
    try {
        e = compile(expression);
    } catch (const ExprError &) {
        throw EngineError(msg::invalidQuery());
    }
    if (e->type() != ExprType::Logical)
        throw EngineError(msg::invalidQuery());
    settle();
    m_filter = std::move(e);
    m_filterText = expression;
    first();
    notifyReset();
}

bool Table::locate(const QString &fieldName, const QString &value)
{
    checkOpen();
    settle();
    const int index = descIndex(fieldName);
    if (index < 0)
        throw EngineError(QStringLiteral("%1: nie ma pola '%2'").arg(m_tableName, fieldName));
    const FieldDesc &d = descAt(index);
    const auto bytes = cp1250::encode(value);
    if (!bytes)
        return false;
    const std::string_view wanted(bytes->constData(), size_t(bytes->size()));

    // Compare on the scan buffer: the handle's own record stays where it is unless a match is found.
    const std::vector<char> saved = m_buffer;
    auto matches = [&](const char *record) {
        if (d.type == 'C')
            return compareText(std::string_view(record + d.offset, size_t(d.width)), wanted) == 0;
        std::swap(m_buffer, m_scan);
        const QString text = Field(this, index).asString();
        std::swap(m_buffer, m_scan);
        return text == value.trimmed();
    };
    m_file->refresh();
    Order &order = activeOrder();
    for (std::uint32_t r = scanForward(order.first()); r; r = scanForward(order.next(r, m_scan.data()))) {
        if (matches(m_scan.data())) {
            m_recno = r;
            m_buffer.swap(m_scan);
            m_eof = m_bof = false;
            return true;
        }
    }
    m_buffer = saved;
    return false;
}

QString Table::evalString(const QString &expression)
{
    const auto e = compile(expression);
    const ExprContext ctx{m_buffer.data(), m_recno, &m_engine.m_switches};
    return e->evaluateString(ctx);
}

void Table::setOrderSource(std::shared_ptr<OrderSource> source)
{
    m_orderSource = std::move(source);
    if (isOpen())
        setOrder(0);
}

int Table::tagCount() const
{
    return m_orderSource ? m_orderSource->tagCount() : 0;
}

QString Table::tagName(int tag) const
{
    return m_orderSource && tag >= 1 && tag <= tagCount() ? m_orderSource->tagName(tag) : QString();
}

void Table::setOrder(int tag)
{
    if (!isOpen()) {
        m_orderNumber = std::max(tag, 0);
        return;
    }
    settle();
    if (tag <= 0 || tag > tagCount()) {
        m_order.reset(); // a tag that is not there leaves the natural order
        m_orderNumber = 0;
    } else {
        m_order = m_orderSource->makeOrder(tag);
        m_orderNumber = m_order ? tag : 0;
    }
    notifyReset();
}

void Table::setOrder(const QString &tagName)
{
    setOrder(m_orderSource ? m_orderSource->tagNumber(tagName) : 0);
}

bool Table::seek(const QString &key)
{
    checkOpen();
    if (!m_order)
        throw EngineError(seekNeedsOrder());
    settle();
    const auto bytes = cp1250::encode(key);
    if (!bytes) {
        positionAtEnd();
        return false;
    }
    bool found = false;
    const std::uint32_t hit = m_order->seek(*bytes, m_engine.softSeek(), m_engine.exact(), &found);
    const std::uint32_t r = scanForward(hit);
    if (!r) {
        positionAtEnd();
        m_bof = false;
        return false;
    }
    m_recno = r;
    m_buffer.swap(m_scan);
    m_eof = m_bof = false;
    return found && (r == hit || m_order->keyMatches(r, m_buffer.data(), *bytes, m_engine.exact()));
}

void Table::setScope(const QString &low, const QString &high)
{
    checkOpen();
    const bool clearing = low.isEmpty() && high.isEmpty();
    if (!m_order) {
        if (clearing)
            return;
        throw EngineError(seekNeedsOrder());
    }
    const auto lo = cp1250::encode(low), hi = cp1250::encode(high);
    if (!lo || !hi)
        throw EngineError(QStringLiteral("Zakres zawiera znak spoza strony kodowej Windows-1250"));
    settle();
    m_order->setScope(*lo, *hi);
    first();
    notifyReset();
}

void Table::onFieldChange(const QString &fieldName, FieldHook hook)
{
    const QString key = fieldName.trimmed().toUpper();
    m_fieldHookNames[key].push_back(std::move(hook));
    if (isOpen()) {
        const int index = descIndex(key);
        if (index >= 0)
            m_fieldHooks[size_t(index)] = &m_fieldHookNames[key];
    }
}

void Table::fieldWritten(int index)
{
    m_modified = true;
    const auto *hooks = m_fieldHooks[size_t(index)];
    if (!hooks)
        return;
    if (m_hookDepth >= kMaxHookDepth)
        throw EngineError(QStringLiteral("Zapętlone zmiany pola %1").arg(QString::fromLatin1(descAt(index).name)));
    ++m_hookDepth;
    struct Depth {
        int &d;
        ~Depth() { --d; }
    } depth{m_hookDepth};
    for (const FieldHook &h : *hooks)
        h(Field(this, index));
}

void Table::addListener(TableListener *listener)
{
    m_listeners.push_back(listener);
    if (isOpen() && !m_watch) {
        m_watch = std::make_unique<FileWatch>(*this);
        m_file->addObserver(m_watch.get());
    }
}

void Table::removeListener(TableListener *listener)
{
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
    if (m_listeners.empty() && m_watch) {
        if (m_file)
            m_file->removeObserver(m_watch.get());
        m_watch.reset();
    }
}

void Table::notifyReset()
{
    if (m_listeners.empty())
        return;
    const auto listeners = m_listeners;
    for (TableListener *l : listeners)
        l->reset();
}

} // namespace data
