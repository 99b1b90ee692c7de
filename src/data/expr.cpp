#include "data/expr.h"

#include "data/collation.h"
#include "data/dbffile.h"
#include "data/switches.h"
#include "data/textcase.h"

#include "core/cp1250.h"

#include <QDate>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace data {

std::int64_t julianFromYmd(int y, int m, int d)
{
    // Days from the civil calendar (proleptic Gregorian), shifted to Julian day numbers.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = static_cast<int>(y - era * 400);
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468 + 2440588;
}

void ymdFromJulian(std::int64_t jd, int &y, int &m, int &d)
{
    const std::int64_t z = jd - 2440588 + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int doe = static_cast<int>(z - era * 146097);
    const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp + (mp < 10 ? 3 : -9);
    y = static_cast<int>(yoe + era * 400) + (m <= 2);
}

std::int64_t julianFromDtos(const char *p)
{
    int v[8];
    for (int i = 0; i < 8; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return 0;
        v[i] = p[i] - '0';
    }
    const int y = v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3];
    const int m = v[4] * 10 + v[5];
    const int d = v[6] * 10 + v[7];
    if (m < 1 || m > 12 || d < 1 || d > 31 || (y == 0 && m == 0))
        return 0;
    if (!QDate::isValid(y, m, d))
        return 0;
    return julianFromYmd(y, m, d);
}

void dtosFromJulian(std::int64_t jd, char *out)
{
    if (jd <= 0) {
        std::memset(out, ' ', 8);
        return;
    }
    int y, m, d;
    ymdFromJulian(jd, y, m, d);
    const int parts[3] = {y, m, d};
    const int digits[3] = {4, 2, 2};
    int pos = 0;
    for (int k = 0; k < 3; ++k) {
        int v = parts[k];
        for (int i = digits[k] - 1; i >= 0; --i) {
            out[pos + i] = static_cast<char>('0' + v % 10);
            v /= 10;
        }
        pos += digits[k];
    }
}

double parseNumber(const char *p, int width)
{
    int i = 0;
    while (i < width && p[i] == ' ')
        ++i;
    bool negative = false;
    if (i < width && (p[i] == '-' || p[i] == '+')) {
        negative = p[i] == '-';
        ++i;
    }
    std::int64_t mantissa = 0;
    int scale = 0;
    bool fraction = false;
    int digits = 0;
    int dropped = 0; // whole-number digits past what the mantissa holds
    for (; i < width; ++i) {
        const char c = p[i];
        if (c >= '0' && c <= '9') {
            if (digits < 18) {
                mantissa = mantissa * 10 + (c - '0');
                ++digits;
                if (fraction)
                    ++scale;
            } else if (!fraction) {
                ++dropped; // beyond double precision anyway; only the magnitude matters
            }
        } else if ((c == '.' || c == ',') && !fraction) {
            fraction = true;
        } else {
            break;
        }
    }
    static const double kPow10[] = {1,    1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8, 1e9,
                                    1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
    double v = static_cast<double>(mantissa) / kPow10[std::min(scale, 18)];
    if (dropped)
        v *= std::pow(10.0, dropped);
    return negative ? -v : v;
}

// Texts compare in the Polish alphabetical order, as character index keys do; since that order tells
// texts apart exactly when their bytes differ, equality stays byte for byte.
int compareText(std::string_view a, std::string_view b)
{
    const size_t n = std::min(a.size(), b.size());
    if (n) {
        if (const int c = collation::compare(a.data(), b.data(), n))
            return c < 0 ? -1 : 1;
    }
    // The shorter side counts as padded with blanks.
    const int blank = collation::kWeight[' '];
    for (size_t i = n; i < a.size(); ++i)
        if (a[i] != ' ')
            return collation::kWeight[static_cast<unsigned char>(a[i])] < blank ? -1 : 1;
    for (size_t i = n; i < b.size(); ++i)
        if (b[i] != ' ')
            return collation::kWeight[static_cast<unsigned char>(b[i])] < blank ? 1 : -1;
    return 0;
}

// ---------------------------------------------------------------------------------------------------------
// Nodes

struct Expression::Node {
    ExprType type = ExprType::Logical;
    int width = 0;       // character results: longest value
    int decimals = 0;    // numeric results: decimals shown by the text form
    int literalInt = -1; // a numeric literal's whole value, for widths that depend on it
    virtual ~Node() = default;
    virtual ExprValue eval(const ExprContext &ctx) const = 0;

protected:
    mutable std::string scratch;
    ExprValue text(std::string_view s) const
    {
        ExprValue v;
        v.type = ExprType::Char;
        v.text = s;
        return v;
    }
    ExprValue textScratch() const { return text(std::string_view(scratch)); }
};

namespace {

using Node = Expression::Node;
using NodePtr = std::unique_ptr<Node>;

ExprValue numberValue(double d)
{
    ExprValue v;
    v.type = ExprType::Numeric;
    v.number = d;
    return v;
}
ExprValue boolValue(bool b)
{
    ExprValue v;
    v.type = ExprType::Logical;
    v.logical = b;
    return v;
}
ExprValue dateValue(std::int64_t jd)
{
    ExprValue v;
    v.type = ExprType::Date;
    v.julian = jd;
    return v;
}

struct ConstNode final : Node {
    ExprValue value;
    std::string storage;
    ExprValue eval(const ExprContext &) const override
    {
        ExprValue v = value;
        if (v.type == ExprType::Char)
            v.text = storage;
        return v;
    }
};

bool isNull(const FieldDesc &f, const FieldDesc *nullFlags, const char *record)
{
    if (f.nullBit < 0 || !nullFlags)
        return false;
    const auto byte = static_cast<unsigned char>(record[nullFlags->offset + f.nullBit / 8]);
    return (byte >> (f.nullBit % 8)) & 1;
}

struct FieldNode final : Node {
    FieldDesc field;
    const FieldDesc *nullFlags = nullptr;
    ExprValue eval(const ExprContext &ctx) const override
    {
        const char *p = ctx.record + field.offset;
        const bool null = nullFlags && isNull(field, nullFlags, ctx.record);
        switch (field.type) {
        case 'C':
            return text(std::string_view(p, size_t(field.width)));
        case 'V': {
            size_t len = size_t(field.width);
            if (null)
                len = 0;
            else if (nullFlags && field.varLengthBit >= 0 &&
                     ((static_cast<unsigned char>(ctx.record[nullFlags->offset + field.varLengthBit / 8]) >>
                       (field.varLengthBit % 8)) &
                      1))
                len = std::min<size_t>(static_cast<unsigned char>(p[field.width - 1]), size_t(field.width));
            scratch.assign(p, len);
            scratch.resize(size_t(field.width), ' ');
            return textScratch();
        }
        case 'N':
        case 'F':
            return numberValue(null ? 0 : parseNumber(p, field.width));
        case 'I': {
            std::int32_t v;
            std::memcpy(&v, p, 4);
            return numberValue(null ? 0 : v);
        }
        case 'B': {
            double v;
            std::memcpy(&v, p, 8);
            return numberValue(null ? 0 : v);
        }
        case 'Y': {
            std::int64_t v;
            std::memcpy(&v, p, 8);
            return numberValue(null ? 0 : static_cast<double>(v) / 10000.0);
        }
        case 'D':
            return dateValue(null ? 0 : julianFromDtos(p));
        case 'T': {
            std::int32_t jd;
            std::memcpy(&jd, p, 4);
            return dateValue(null ? 0 : std::max<std::int32_t>(jd, 0));
        }
        case 'L':
            return boolValue(!null && (*p == 'T' || *p == 't' || *p == 'Y' || *p == 'y'));
        default:
            return text(std::string_view(p, size_t(field.width)));
        }
    }
};

// DTOS of a stored date is the stored text itself: no conversion in filters over date fields.
struct DtosFieldNode final : Node {
    int offset = 0;
    ExprValue eval(const ExprContext &ctx) const override
    {
        const char *p = ctx.record + offset;
        if (julianFromDtos(p) == 0)
            return text(std::string_view("        ", 8));
        return text(std::string_view(p, 8));
    }
};

enum class Op { Add, Sub, Mul, Div, Mod, Eq, ExactEq, Ne, Lt, Gt, Le, Ge, Contains, And, Or };

struct BinaryNode final : Node {
    Op op;
    NodePtr a, b;
    ExprValue eval(const ExprContext &ctx) const override
    {
        switch (op) {
        case Op::And: {
            if (!a->eval(ctx).logical)
                return boolValue(false);
            return boolValue(b->eval(ctx).logical);
        }
        case Op::Or: {
            if (a->eval(ctx).logical)
                return boolValue(true);
            return boolValue(b->eval(ctx).logical);
        }
        default:
            break;
        }
        const ExprValue x = a->eval(ctx);
        const ExprValue y = b->eval(ctx);
        switch (op) {
        case Op::Add:
            if (x.type == ExprType::Char) {
                scratch.assign(x.text);
                scratch.append(y.text);
                return textScratch();
            }
            if (x.type == ExprType::Date)
                return dateValue(x.julian ? x.julian + std::llround(y.number) : 0);
            if (y.type == ExprType::Date)
                return dateValue(y.julian ? y.julian + std::llround(x.number) : 0);
            return numberValue(x.number + y.number);
        case Op::Sub:
            if (x.type == ExprType::Char) {
                // The left side's trailing blanks move to the end of the result.
                size_t keep = x.text.size();
                while (keep > 0 && x.text[keep - 1] == ' ')
                    --keep;
                scratch.assign(x.text.substr(0, keep));
                scratch.append(y.text);
                scratch.append(x.text.size() - keep, ' ');
                return textScratch();
            }
            if (x.type == ExprType::Date && y.type == ExprType::Date)
                return numberValue(static_cast<double>(x.julian - y.julian));
            if (x.type == ExprType::Date)
                return dateValue(x.julian ? x.julian - std::llround(y.number) : 0);
            return numberValue(x.number - y.number);
        case Op::Mul:
            return numberValue(x.number * y.number);
        case Op::Div:
            if (y.number == 0)
                throw EngineError(QStringLiteral("Dzielenie przez zero w wyrażeniu"));
            return numberValue(x.number / y.number);
        case Op::Mod:
            if (y.number == 0)
                throw EngineError(QStringLiteral("Dzielenie przez zero w wyrażeniu"));
            return numberValue(x.number - y.number * std::floor(x.number / y.number));
        case Op::Contains:
            return boolValue(!x.text.empty() && y.text.find(x.text) != std::string_view::npos);
        case Op::ExactEq:
            if (x.type == ExprType::Char)
                return boolValue(x.text == y.text);
            break;
        default:
            break;
        }
        int c = 0;
        switch (x.type) {
        case ExprType::Char: {
            std::string_view left = x.text;
            if (!ctx.switches->exact && left.size() > y.text.size())
                left = left.substr(0, y.text.size());
            c = compareText(left, y.text);
            break;
        }
        case ExprType::Numeric:
            c = x.number < y.number ? -1 : (x.number > y.number ? 1 : 0);
            break;
        case ExprType::Date:
            c = x.julian < y.julian ? -1 : (x.julian > y.julian ? 1 : 0);
            break;
        case ExprType::Logical:
            c = int(x.logical) - int(y.logical);
            break;
        }
        switch (op) {
        case Op::Eq:
        case Op::ExactEq:
            return boolValue(c == 0);
        case Op::Ne:
            return boolValue(c != 0);
        case Op::Lt:
            return boolValue(c < 0);
        case Op::Gt:
            return boolValue(c > 0);
        case Op::Le:
            return boolValue(c <= 0);
        case Op::Ge:
            return boolValue(c >= 0);
        default:
            return boolValue(false);
        }
    }
};

struct NotNode final : Node {
    NodePtr a;
    ExprValue eval(const ExprContext &ctx) const override { return boolValue(!a->eval(ctx).logical); }
};

struct NegNode final : Node {
    NodePtr a;
    ExprValue eval(const ExprContext &ctx) const override { return numberValue(-a->eval(ctx).number); }
};

enum class Fn {
    Trim,
    Ltrim,
    Alltrim,
    Upper,
    Lower,
    Dtos,
    Dtoc,
    Ctod,
    Stod,
    Str,
    Val,
    Substr,
    Left,
    Right,
    Len,
    Empty,
    Iif,
    Deleted,
    Recno,
    Date,
    Year,
    Month,
    Day,
    Space,
    Padr,
    Padl,
    At,
    Abs,
    Int,
    Round,
    Replicate
};

std::string_view trimRight(std::string_view s)
{
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}
std::string_view trimLeft(std::string_view s)
{
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    return s;
}

int toInt(double d)
{
    if (!std::isfinite(d))
        return 0;
    return static_cast<int>(std::clamp(d, -1e9, 1e9));
}

std::string formatDtoc(std::int64_t jd, bool german)
{
    if (jd <= 0)
        return german ? "  .  .    " : "  /  /    ";
    int y, m, d;
    ymdFromJulian(jd, y, m, d);
    char buf[16];
    if (german)
        std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", d, m, y);
    else
        std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", m, d, y);
    return buf;
}

std::int64_t parseCtod(std::string_view s, bool german)
{
    int parts[3] = {0, 0, 0};
    int n = 0;
    int digits[3] = {0, 0, 0};
    for (char c : s) {
        if (c >= '0' && c <= '9') {
            if (n > 2)
                return 0;
            parts[n] = parts[n] * 10 + (c - '0');
            ++digits[n];
        } else if (digits[std::min(n, 2)] > 0) {
            ++n;
        }
    }
    if (digits[2] == 0 || digits[0] == 0 || digits[1] == 0)
        return 0;
    int d = german ? parts[0] : parts[1];
    int m = german ? parts[1] : parts[0];
    int y = parts[2];
    if (digits[2] <= 2)
        y += 1900;
    if (!QDate::isValid(y, m, d))
        return 0;
    return julianFromYmd(y, m, d);
}

std::string formatStr(double v, int len, int dec)
{
    len = std::clamp(len, 1, 255);
    dec = std::clamp(dec, 0, 18);
    const double scale = std::pow(10.0, dec);
    const double rounded = std::round(v * scale) / scale; // halves away from zero, as STR() rounds
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.*f", dec, rounded);
    std::string s(buf);
    if (s == "-0" || (s.size() > 1 && s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos))
        s.erase(0, 1);
    if (static_cast<int>(s.size()) > len) {
        // Drop decimals before giving up, as xBase does; then stars.
        const size_t dot = s.find('.');
        if (dot != std::string::npos && static_cast<int>(dot) <= len)
            s = formatStr(v, len, std::max(0, len - static_cast<int>(dot) - 1));
        if (static_cast<int>(s.size()) > len)
            return std::string(size_t(len), '*');
    }
    return std::string(size_t(len) - s.size(), ' ') + s;
}

struct FnNode final : Node {
    Fn fn;
    std::vector<NodePtr> args;
    ExprValue eval(const ExprContext &ctx) const override
    {
        switch (fn) {
        case Fn::Trim:
            return text(trimRight(args[0]->eval(ctx).text));
        case Fn::Ltrim:
            return text(trimLeft(args[0]->eval(ctx).text));
        case Fn::Alltrim:
            return text(trimLeft(trimRight(args[0]->eval(ctx).text)));
        case Fn::Upper:
        case Fn::Lower: {
            scratch.assign(args[0]->eval(ctx).text);
            if (fn == Fn::Upper)
                upperBytes(scratch.data(), scratch.size());
            else
                lowerBytes(scratch.data(), scratch.size());
            return textScratch();
        }
        case Fn::Dtos:
            scratch.resize(8);
            dtosFromJulian(args[0]->eval(ctx).julian, scratch.data());
            return textScratch();
        case Fn::Dtoc:
            scratch = formatDtoc(args[0]->eval(ctx).julian, ctx.switches->germanDates);
            return textScratch();
        case Fn::Ctod:
            return dateValue(parseCtod(args[0]->eval(ctx).text, ctx.switches->germanDates));
        case Fn::Stod: {
            const std::string_view s = args[0]->eval(ctx).text;
            return dateValue(s.size() >= 8 ? julianFromDtos(s.data()) : 0);
        }
        case Fn::Str: {
            const double v = args[0]->eval(ctx).number;
            const int len = args.size() > 1 ? toInt(args[1]->eval(ctx).number) : 10;
            const int dec = args.size() > 2 ? toInt(args[2]->eval(ctx).number) : 0;
            scratch = formatStr(v, len, dec);
            return textScratch();
        }
        case Fn::Val: {
            const std::string_view s = trimLeft(args[0]->eval(ctx).text);
            return numberValue(parseNumber(s.data(), static_cast<int>(s.size())));
        }
        case Fn::Substr: {
            const std::string_view s = args[0]->eval(ctx).text;
            const int start = toInt(args[1]->eval(ctx).number);
            if (start < 1 || static_cast<size_t>(start) > s.size())
                return text({});
            const std::string_view rest = s.substr(size_t(start - 1));
            if (args.size() < 3)
                return text(rest);
            const int len = toInt(args[2]->eval(ctx).number);
            return text(len <= 0 ? std::string_view() : rest.substr(0, size_t(len)));
        }
        case Fn::Left: {
            const std::string_view s = args[0]->eval(ctx).text;
            const int n = toInt(args[1]->eval(ctx).number);
            return text(n <= 0 ? std::string_view() : s.substr(0, size_t(n)));
        }
        case Fn::Right: {
            const std::string_view s = args[0]->eval(ctx).text;
            const int n = toInt(args[1]->eval(ctx).number);
            if (n <= 0)
                return text({});
            return text(static_cast<size_t>(n) >= s.size() ? s : s.substr(s.size() - size_t(n)));
        }
        case Fn::Len:
            return numberValue(static_cast<double>(args[0]->eval(ctx).text.size()));
        case Fn::Empty: {
            const ExprValue v = args[0]->eval(ctx);
            switch (v.type) {
            case ExprType::Char:
                return boolValue(trimRight(v.text).empty());
            case ExprType::Numeric:
                return boolValue(v.number == 0);
            case ExprType::Date:
                return boolValue(v.julian == 0);
            case ExprType::Logical:
                return boolValue(!v.logical);
            }
            return boolValue(true);
        }
        case Fn::Iif:
            return args[0]->eval(ctx).logical ? args[1]->eval(ctx) : args[2]->eval(ctx);
        case Fn::Deleted:
            return boolValue(ctx.record && ctx.record[0] == '*');
        case Fn::Recno:
            return numberValue(ctx.recno);
        case Fn::Date: {
            const QDate t = QDate::currentDate();
            return dateValue(julianFromYmd(t.year(), t.month(), t.day()));
        }
        case Fn::Year:
        case Fn::Month:
        case Fn::Day: {
            const std::int64_t jd = args[0]->eval(ctx).julian;
            if (jd <= 0)
                return numberValue(0);
            int y, m, d;
            ymdFromJulian(jd, y, m, d);
            return numberValue(fn == Fn::Year ? y : (fn == Fn::Month ? m : d));
        }
        case Fn::Space:
            scratch.assign(size_t(std::clamp(toInt(args[0]->eval(ctx).number), 0, 65535)), ' ');
            return textScratch();
        case Fn::Padr:
        case Fn::Padl: {
            const std::string_view s = args[0]->eval(ctx).text;
            const auto n = size_t(std::clamp(toInt(args[1]->eval(ctx).number), 0, 65535));
            if (s.size() >= n) {
                scratch.assign(fn == Fn::Padr ? s.substr(0, n) : s.substr(s.size() - n));
            } else if (fn == Fn::Padr) {
                scratch.assign(s);
                scratch.append(n - s.size(), ' ');
            } else {
                scratch.assign(n - s.size(), ' ');
                scratch.append(s);
            }
            return textScratch();
        }
        case Fn::At: {
            const std::string needle(args[0]->eval(ctx).text);
            const std::string_view hay = args[1]->eval(ctx).text;
            const size_t pos = needle.empty() ? std::string_view::npos : hay.find(needle);
            return numberValue(pos == std::string_view::npos ? 0 : double(pos + 1));
        }
        case Fn::Abs:
            return numberValue(std::fabs(args[0]->eval(ctx).number));
        case Fn::Int:
            return numberValue(std::trunc(args[0]->eval(ctx).number));
        case Fn::Round: {
            const double v = args[0]->eval(ctx).number;
            const double scale = std::pow(10.0, toInt(args[1]->eval(ctx).number));
            return numberValue(std::round(v * scale) / scale);
        }
        case Fn::Replicate: {
            const std::string piece(args[0]->eval(ctx).text);
            const int n = std::clamp(toInt(args[1]->eval(ctx).number), 0, 65535);
            scratch.clear();
            for (int i = 0; i < n && scratch.size() < 65535; ++i)
                scratch += piece;
            return textScratch();
        }
        }
        return boolValue(false);
    }
};

// ---------------------------------------------------------------------------------------------------------
// Lexer and parser

enum class Tok { End, Ident, Number, String, Op, LParen, RParen, Comma, True, False, And, Or, Not, Arrow };

struct Token {
    Tok kind = Tok::End;
    QString text; // identifier upper-cased, operator, or string contents
    double number = 0;
    int decimals = 0;
    int pos = 0;
};

class Parser {
public:
    Parser(const QString &src, const std::vector<FieldDesc> &fields, const QStringList &aliases)
        : m_src(src), m_fields(fields), m_aliases(aliases)
    {
        for (const FieldDesc &f : fields)
            if (f.type == '0' && f.name == "_NULLFLAGS")
                m_nullFlags = &f;
        advance();
    }

    NodePtr parseAll()
    {
        if (m_tok.kind == Tok::End)
            fail(QStringLiteral("puste wyrażenie"));
        NodePtr n = parseOr();
        if (m_tok.kind != Tok::End)
            fail(QStringLiteral("nieoczekiwany tekst \"%1\"").arg(tokenText()));
        return n;
    }

private:
    [[noreturn]] void fail(const QString &what) { throw ExprError(what, m_tok.pos); }
    [[noreturn]] void failAt(const QString &what, int pos) { throw ExprError(what, pos); }

    QString tokenText() const
    {
        return m_tok.kind == Tok::End ? QStringLiteral("koniec") : m_src.mid(m_tok.pos, std::max(1, m_end - m_tok.pos));
    }

    void advance()
    {
        const QString &s = m_src;
        int i = m_end;
        while (i < s.size() && s[i].isSpace())
            ++i;
        m_tok = Token{};
        m_tok.pos = i;
        if (i >= s.size()) {
            m_end = i;
            return;
        }
        const QChar c = s[i];
        auto startsWithCI = [&](const char *word) {
            const QString w = QString::fromLatin1(word);
            return s.mid(i, w.size()).compare(w, Qt::CaseInsensitive) == 0;
        };
        if (c == u'.') {
            static const struct {
                const char *word;
                Tok tok;
            } words[] = {{".AND.", Tok::And}, {".OR.", Tok::Or},  {".NOT.", Tok::Not}, {".T.", Tok::True},
                         {".F.", Tok::False}, {".Y.", Tok::True}, {".N.", Tok::False}};
            for (const auto &w : words) {
                if (startsWithCI(w.word)) {
                    m_tok.kind = w.tok;
                    m_end = i + static_cast<int>(std::strlen(w.word));
                    return;
                }
            }
            if (i + 1 < s.size() && s[i + 1].isDigit())
                return lexNumber(i);
            m_end = i + 1;
            failAt(QStringLiteral("nieznany operator zaczynający się kropką"), i);
        }
        if (c.isDigit())
            return lexNumber(i);
        if (c == u'"' || c == u'\'') {
            const int close = s.indexOf(c, i + 1);
            if (close < 0)
                failAt(QStringLiteral("niezamknięty tekst"), i);
            m_tok.kind = Tok::String;
            m_tok.text = s.mid(i + 1, close - i - 1);
            m_end = close + 1;
            return;
        }
        if (c.isLetter() || c == u'_') {
            int j = i;
            while (j < s.size() && (s[j].isLetterOrNumber() || s[j] == u'_'))
                ++j;
            m_tok.kind = Tok::Ident;
            m_tok.text = s.mid(i, j - i).toUpper();
            m_end = j;
            return;
        }
        static const char *const ops[] = {"->", "==", "!=", "<>", "<=", ">=", "**", "=", "#", "<",
                                          ">",  "+",  "-",  "*",  "/",  "%",  "$",  "!", "^"};
        for (const char *op : ops) {
            if (startsWithCI(op)) {
                const QString o = QString::fromLatin1(op);
                m_end = i + static_cast<int>(o.size());
                if (o == u"->")
                    m_tok.kind = Tok::Arrow;
                else if (o == u"!")
                    m_tok.kind = Tok::Not;
                else {
                    m_tok.kind = Tok::Op;
                    m_tok.text = o;
                }
                return;
            }
        }
        if (c == u'(' || c == u')' || c == u',') {
            m_tok.kind = c == u'(' ? Tok::LParen : (c == u')' ? Tok::RParen : Tok::Comma);
            m_end = i + 1;
            return;
        }
        m_end = i + 1;
        failAt(QStringLiteral("niedozwolony znak \"%1\"").arg(c), i);
    }

    void lexNumber(int i)
    {
        int j = i;
        int decimals = 0;
        bool dot = false;
        while (j < m_src.size() &&
               (m_src[j].isDigit() || (m_src[j] == u'.' && !dot && j + 1 < m_src.size() && m_src[j + 1].isDigit()))) {
            if (m_src[j] == u'.')
                dot = true;
            else if (dot)
                ++decimals;
            ++j;
        }
        m_tok.kind = Tok::Number;
        m_tok.number = m_src.mid(i, j - i).toDouble();
        m_tok.decimals = decimals;
        m_end = j;
    }

    void expect(Tok kind, const QString &what)
    {
        if (m_tok.kind != kind)
            fail(QStringLiteral("oczekiwano %1").arg(what));
        advance();
    }

    static const char *typeName(ExprType t)
    {
        switch (t) {
        case ExprType::Char:
            return "tekst";
        case ExprType::Numeric:
            return "liczba";
        case ExprType::Date:
            return "data";
        case ExprType::Logical:
            return "wartość logiczna";
        }
        return "";
    }

    void requireType(const Node &n, ExprType t, int pos)
    {
        if (n.type != t)
            failAt(QStringLiteral("oczekiwano typu %1, jest %2")
                       .arg(QString::fromLatin1(typeName(t)), QString::fromLatin1(typeName(n.type))),
                   pos);
    }

    NodePtr binary(Op op, NodePtr a, NodePtr b, ExprType type)
    {
        auto n = std::make_unique<BinaryNode>();
        n->op = op;
        n->type = type;
        n->a = std::move(a);
        n->b = std::move(b);
        return n;
    }

    NodePtr parseOr()
    {
        int pos = m_tok.pos;
        NodePtr left = parseAnd();
        while (m_tok.kind == Tok::Or) {
            advance();
            const int rpos = m_tok.pos;
            NodePtr right = parseAnd();
            requireType(*left, ExprType::Logical, pos);
            requireType(*right, ExprType::Logical, rpos);
            left = binary(Op::Or, std::move(left), std::move(right), ExprType::Logical);
        }
        return left;
    }

    NodePtr parseAnd()
    {
        int pos = m_tok.pos;
        NodePtr left = parseNot();
        while (m_tok.kind == Tok::And) {
            advance();
            const int rpos = m_tok.pos;
            NodePtr right = parseNot();
            requireType(*left, ExprType::Logical, pos);
            requireType(*right, ExprType::Logical, rpos);
            left = binary(Op::And, std::move(left), std::move(right), ExprType::Logical);
        }
        return left;
    }

    NodePtr parseNot()
    {
        if (m_tok.kind == Tok::Not) {
            advance();
            const int pos = m_tok.pos;
            auto n = std::make_unique<NotNode>();
            n->a = parseNot();
            requireType(*n->a, ExprType::Logical, pos);
            n->type = ExprType::Logical;
            return n;
        }
        return parseRel();
    }

    NodePtr parseRel()
    {
        const int pos = m_tok.pos;
        NodePtr left = parseAdd();
        if (m_tok.kind != Tok::Op)
            return left;
        static const struct {
            const char16_t *text;
            Op op;
        } rels[] = {{u"=", Op::Eq}, {u"==", Op::ExactEq}, {u"!=", Op::Ne}, {u"<>", Op::Ne}, {u"#", Op::Ne},
                    {u"<", Op::Lt}, {u">", Op::Gt},       {u"<=", Op::Le}, {u">=", Op::Ge}, {u"$", Op::Contains}};
        for (const auto &r : rels) {
            if (m_tok.text == QStringView(r.text)) {
                const int opPos = m_tok.pos;
                advance();
                NodePtr right = parseAdd();
                if (left->type != right->type)
                    failAt(
                        QStringLiteral("porównanie różnych typów (%1 i %2)")
                            .arg(QString::fromLatin1(typeName(left->type)), QString::fromLatin1(typeName(right->type))),
                        opPos);
                if (r.op == Op::Contains)
                    requireType(*left, ExprType::Char, pos);
                return binary(r.op, std::move(left), std::move(right), ExprType::Logical);
            }
        }
        return left;
    }

    NodePtr parseAdd()
    {
        NodePtr left = parseMul();
        while (m_tok.kind == Tok::Op && (m_tok.text == u"+" || m_tok.text == u"-")) {
            const bool plus = m_tok.text == u"+";
            const int opPos = m_tok.pos;
            advance();
            NodePtr right = parseMul();
            ExprType type;
            const ExprType lt = left->type, rt = right->type;
            if (lt == ExprType::Char && rt == ExprType::Char)
                type = ExprType::Char;
            else if (lt == ExprType::Numeric && rt == ExprType::Numeric)
                type = ExprType::Numeric;
            else if (lt == ExprType::Date && rt == ExprType::Numeric)
                type = ExprType::Date;
            else if (plus && lt == ExprType::Numeric && rt == ExprType::Date)
                type = ExprType::Date;
            else if (!plus && lt == ExprType::Date && rt == ExprType::Date)
                type = ExprType::Numeric;
            else
                failAt(QStringLiteral("niezgodne typy dla \"%1\"").arg(plus ? u'+' : u'-'), opPos);
            const int width = left->width + right->width;
            const int decimals = std::max(left->decimals, right->decimals);
            left = binary(plus ? Op::Add : Op::Sub, std::move(left), std::move(right), type);
            left->width = width;
            left->decimals = decimals;
        }
        return left;
    }

    NodePtr parseMul()
    {
        NodePtr left = parseUnary();
        while (m_tok.kind == Tok::Op && (m_tok.text == u"*" || m_tok.text == u"/" || m_tok.text == u"%")) {
            const Op op = m_tok.text == u"*" ? Op::Mul : (m_tok.text == u"/" ? Op::Div : Op::Mod);
            const int opPos = m_tok.pos;
            advance();
            NodePtr right = parseUnary();
            requireType(*left, ExprType::Numeric, opPos);
            requireType(*right, ExprType::Numeric, opPos);
            const int decimals = op == Op::Mul ? left->decimals + right->decimals : std::max(left->decimals, 2);
            left = binary(op, std::move(left), std::move(right), ExprType::Numeric);
            left->decimals = std::min(decimals, 8);
        }
        return left;
    }

    NodePtr parseUnary()
    {
        if (m_tok.kind == Tok::Op && (m_tok.text == u"-" || m_tok.text == u"+")) {
            const bool minus = m_tok.text == u"-";
            const int pos = m_tok.pos;
            advance();
            NodePtr a = parseUnary();
            requireType(*a, ExprType::Numeric, pos);
            if (!minus)
                return a;
            auto n = std::make_unique<NegNode>();
            n->type = ExprType::Numeric;
            n->decimals = a->decimals;
            n->a = std::move(a);
            return n;
        }
        return parsePrimary();
    }

    NodePtr constant(ExprValue v, std::string storage = {})
    {
        auto n = std::make_unique<ConstNode>();
        n->type = v.type;
        n->value = v;
        n->storage = std::move(storage);
        n->width = static_cast<int>(n->storage.size());
        return n;
    }

    NodePtr parsePrimary()
    {
        const Token t = m_tok;
        switch (t.kind) {
        case Tok::Number: {
            advance();
            NodePtr n = constant(numberValue(t.number));
            n->decimals = t.decimals;
            if (t.decimals == 0 && t.number < 1e9)
                n->literalInt = static_cast<int>(t.number);
            return n;
        }
        case Tok::String: {
            advance();
            QChar bad;
            const auto bytes = cp1250::encode(t.text, &bad);
            if (!bytes)
                failAt(QStringLiteral("znak \"%1\" nie istnieje w stronie kodowej Windows-1250").arg(bad), t.pos);
            return constant(ExprValue{ExprType::Char, false, 0, 0, {}}, bytes->toStdString());
        }
        case Tok::True:
        case Tok::False:
            advance();
            return constant(boolValue(t.kind == Tok::True));
        case Tok::LParen: {
            advance();
            NodePtr n = parseOr();
            expect(Tok::RParen, QStringLiteral("\")\""));
            return n;
        }
        case Tok::Ident: {
            advance();
            if (m_tok.kind == Tok::LParen)
                return parseCall(t);
            if (m_tok.kind == Tok::Arrow) {
                const bool known = std::any_of(m_aliases.begin(), m_aliases.end(), [&](const QString &a) {
                    return a.compare(t.text, Qt::CaseInsensitive) == 0;
                });
                if (!known)
                    failAt(QStringLiteral("nieznany alias %1").arg(t.text), t.pos);
                advance();
                const Token f = m_tok;
                expect(Tok::Ident, QStringLiteral("nazwy pola"));
                return fieldNode(f);
            }
            return fieldNode(t);
        }
        case Tok::End:
            fail(QStringLiteral("wyrażenie urwane"));
        default:
            fail(QStringLiteral("nieoczekiwany tekst \"%1\"").arg(tokenText()));
        }
    }

    const FieldDesc *findField(const QString &upperName) const
    {
        const QByteArray name = upperName.toLatin1();
        for (const FieldDesc &f : m_fields)
            if (!f.hidden && f.name == name)
                return &f;
        // Names longer than the stored ten characters still find their field, as xBase tools accept.
        if (name.size() > 10) {
            for (const FieldDesc &f : m_fields)
                if (!f.hidden && f.name.size() == 10 && name.startsWith(f.name))
                    return &f;
        }
        return nullptr;
    }

    NodePtr fieldNode(const Token &t)
    {
        const FieldDesc *f = findField(t.text);
        if (!f)
            failAt(QStringLiteral("nieznane pole %1").arg(t.text), t.pos);
        auto n = std::make_unique<FieldNode>();
        n->field = *f;
        n->nullFlags = (f->nullBit >= 0 || f->varLengthBit >= 0) ? m_nullFlags : nullptr;
        switch (f->type) {
        case 'C':
        case 'V':
            n->type = ExprType::Char;
            n->width = f->width;
            break;
        case 'N':
        case 'F':
            n->type = ExprType::Numeric;
            n->decimals = f->decimals;
            break;
        case 'I':
            n->type = ExprType::Numeric;
            break;
        case 'B':
            n->type = ExprType::Numeric;
            n->decimals = f->decimals;
            break;
        case 'Y':
            n->type = ExprType::Numeric;
            n->decimals = 4;
            break;
        case 'D':
        case 'T':
            n->type = ExprType::Date;
            break;
        case 'L':
            n->type = ExprType::Logical;
            break;
        default:
            failAt(QStringLiteral("pole %1 typu %2 nie może wystąpić w wyrażeniu").arg(t.text).arg(QChar(f->type)),
                   t.pos);
        }
        return n;
    }

    NodePtr parseCall(const Token &name)
    {
        static const struct {
            const char16_t *name;
            Fn fn;
            int minArgs, maxArgs;
        } fns[] = {{u"TRIM", Fn::Trim, 1, 1},       {u"RTRIM", Fn::Trim, 1, 1},
                   {u"LTRIM", Fn::Ltrim, 1, 1},     {u"ALLTRIM", Fn::Alltrim, 1, 1},
                   {u"UPPER", Fn::Upper, 1, 1},     {u"LOWER", Fn::Lower, 1, 1},
                   {u"DTOS", Fn::Dtos, 1, 1},       {u"DTOC", Fn::Dtoc, 1, 1},
                   {u"CTOD", Fn::Ctod, 1, 1},       {u"STOD", Fn::Stod, 1, 1},
                   {u"STR", Fn::Str, 1, 3},         {u"VAL", Fn::Val, 1, 1},
                   {u"SUBSTR", Fn::Substr, 2, 3},   {u"LEFT", Fn::Left, 2, 2},
                   {u"RIGHT", Fn::Right, 2, 2},     {u"LEN", Fn::Len, 1, 1},
                   {u"EMPTY", Fn::Empty, 1, 1},     {u"IIF", Fn::Iif, 3, 3},
                   {u"DELETED", Fn::Deleted, 0, 0}, {u"RECNO", Fn::Recno, 0, 0},
                   {u"DATE", Fn::Date, 0, 0},       {u"YEAR", Fn::Year, 1, 1},
                   {u"MONTH", Fn::Month, 1, 1},     {u"DAY", Fn::Day, 1, 1},
                   {u"SPACE", Fn::Space, 1, 1},     {u"PADR", Fn::Padr, 2, 2},
                   {u"PADL", Fn::Padl, 2, 2},       {u"AT", Fn::At, 2, 2},
                   {u"ABS", Fn::Abs, 1, 1},         {u"INT", Fn::Int, 1, 1},
                   {u"ROUND", Fn::Round, 2, 2},     {u"REPLICATE", Fn::Replicate, 2, 2}};
        const auto *def = std::find_if(std::begin(fns), std::end(fns),
                                       [&](const auto &f) { return name.text == QStringView(f.name); });
        if (def == std::end(fns))
            failAt(QStringLiteral("nieznana funkcja %1").arg(name.text), name.pos);
        advance(); // (
        auto n = std::make_unique<FnNode>();
        n->fn = def->fn;
        std::vector<int> argPos;
        if (m_tok.kind != Tok::RParen) {
            for (;;) {
                argPos.push_back(m_tok.pos);
                n->args.push_back(parseOr());
                if (m_tok.kind != Tok::Comma)
                    break;
                advance();
            }
        }
        expect(Tok::RParen, QStringLiteral("\")\""));
        const int argc = static_cast<int>(n->args.size());
        if (argc < def->minArgs || argc > def->maxArgs)
            failAt(QStringLiteral("zła liczba argumentów funkcji %1").arg(name.text), name.pos);
        auto arg = [&](int i, ExprType t) { requireType(*n->args[size_t(i)], t, argPos[size_t(i)]); };
        auto lit = [&](int i, int fallback) {
            return i < argc && n->args[size_t(i)]->literalInt >= 0 ? n->args[size_t(i)]->literalInt : fallback;
        };
        const int w0 = argc > 0 ? n->args[0]->width : 0;
        switch (def->fn) {
        case Fn::Trim:
        case Fn::Ltrim:
        case Fn::Alltrim:
        case Fn::Upper:
        case Fn::Lower:
            arg(0, ExprType::Char);
            n->type = ExprType::Char;
            n->width = w0;
            break;
        case Fn::Dtos:
            arg(0, ExprType::Date);
            n->type = ExprType::Char;
            n->width = 8;
            if (const auto *f = dynamic_cast<const FieldNode *>(n->args[0].get());
                f && f->field.type == 'D' && f->nullFlags == nullptr) {
                auto d = std::make_unique<DtosFieldNode>();
                d->offset = f->field.offset;
                d->type = ExprType::Char;
                d->width = 8;
                return d;
            }
            break;
        case Fn::Dtoc:
            arg(0, ExprType::Date);
            n->type = ExprType::Char;
            n->width = 10;
            break;
        case Fn::Ctod:
        case Fn::Stod:
            arg(0, ExprType::Char);
            n->type = ExprType::Date;
            break;
        case Fn::Str:
            arg(0, ExprType::Numeric);
            for (int i = 1; i < argc; ++i)
                arg(i, ExprType::Numeric);
            n->type = ExprType::Char;
            n->width = std::clamp(lit(1, 10), 1, 255);
            break;
        case Fn::Val:
            arg(0, ExprType::Char);
            n->type = ExprType::Numeric;
            n->decimals = 2;
            break;
        case Fn::Substr: {
            arg(0, ExprType::Char);
            arg(1, ExprType::Numeric);
            if (argc > 2)
                arg(2, ExprType::Numeric);
            n->type = ExprType::Char;
            const int start = lit(1, 1);
            const int rest = std::max(0, w0 - std::max(start, 1) + 1);
            n->width = argc > 2 ? std::min(lit(2, rest), rest) : rest;
            break;
        }
        case Fn::Left:
        case Fn::Right:
            arg(0, ExprType::Char);
            arg(1, ExprType::Numeric);
            n->type = ExprType::Char;
            n->width = std::min(lit(1, w0), w0);
            break;
        case Fn::Len:
            arg(0, ExprType::Char);
            n->type = ExprType::Numeric;
            break;
        case Fn::Empty:
            n->type = ExprType::Logical;
            break;
        case Fn::Iif:
            arg(0, ExprType::Logical);
            if (n->args[1]->type != n->args[2]->type)
                failAt(QStringLiteral("gałęzie IIF mają różne typy"), argPos[2]);
            n->type = n->args[1]->type;
            n->width = std::max(n->args[1]->width, n->args[2]->width);
            n->decimals = std::max(n->args[1]->decimals, n->args[2]->decimals);
            break;
        case Fn::Deleted:
            n->type = ExprType::Logical;
            break;
        case Fn::Recno:
            n->type = ExprType::Numeric;
            break;
        case Fn::Date:
            n->type = ExprType::Date;
            break;
        case Fn::Year:
        case Fn::Month:
        case Fn::Day:
            arg(0, ExprType::Date);
            n->type = ExprType::Numeric;
            break;
        case Fn::Space:
            arg(0, ExprType::Numeric);
            n->type = ExprType::Char;
            n->width = lit(0, 0);
            break;
        case Fn::Padr:
        case Fn::Padl:
            arg(0, ExprType::Char);
            arg(1, ExprType::Numeric);
            n->type = ExprType::Char;
            n->width = lit(1, w0);
            break;
        case Fn::At:
            arg(0, ExprType::Char);
            arg(1, ExprType::Char);
            n->type = ExprType::Numeric;
            break;
        case Fn::Abs:
        case Fn::Int:
            arg(0, ExprType::Numeric);
            n->type = ExprType::Numeric;
            n->decimals = def->fn == Fn::Int ? 0 : n->args[0]->decimals;
            break;
        case Fn::Round:
            arg(0, ExprType::Numeric);
            arg(1, ExprType::Numeric);
            n->type = ExprType::Numeric;
            n->decimals = std::max(0, lit(1, n->args[0]->decimals));
            break;
        case Fn::Replicate:
            arg(0, ExprType::Char);
            arg(1, ExprType::Numeric);
            n->type = ExprType::Char;
            n->width = w0 * lit(1, 1);
            break;
        }
        return n;
    }

    const QString &m_src;
    const std::vector<FieldDesc> &m_fields;
    const QStringList &m_aliases;
    const FieldDesc *m_nullFlags = nullptr;
    Token m_tok;
    int m_end = 0;
};

} // namespace

std::unique_ptr<Expression> Expression::compile(const QString &text, const std::vector<FieldDesc> &fields,
                                                const QStringList &aliases)
{
    Parser parser(text, fields, aliases);
    std::unique_ptr<Expression> e(new Expression);
    e->m_root = parser.parseAll();
    e->m_text = text;
    e->m_type = e->m_root->type;
    e->m_width = e->m_root->width;
    e->m_decimals = e->m_root->decimals;
    if (e->m_type == ExprType::Date)
        e->m_width = 8;
    else if (e->m_type == ExprType::Logical)
        e->m_width = 1;
    return e;
}

Expression::~Expression() = default;

ExprValue Expression::evaluate(const ExprContext &ctx) const
{
    static const Switches defaults;
    if (ctx.switches)
        return m_root->eval(ctx);
    ExprContext c = ctx;
    c.switches = &defaults;
    return m_root->eval(c);
}

bool Expression::evaluateBool(const ExprContext &ctx) const
{
    return evaluate(ctx).logical;
}

QString Expression::evaluateString(const ExprContext &ctx) const
{
    const ExprValue v = evaluate(ctx);
    switch (v.type) {
    case ExprType::Char:
        return cp1250::decode(v.text);
    case ExprType::Numeric:
        return QString::number(v.number, 'f', m_decimals);
    case ExprType::Date:
        return QString::fromLatin1(formatDtoc(v.julian, !ctx.switches || ctx.switches->germanDates));
    case ExprType::Logical:
        return v.logical ? QStringLiteral(".T.") : QStringLiteral(".F.");
    }
    return {};
}

int Expression::evaluateKey(const ExprContext &ctx, char *out) const
{
    const ExprValue v = evaluate(ctx);
    switch (v.type) {
    case ExprType::Char: {
        const size_t n = std::min(v.text.size(), size_t(m_width));
        std::memcpy(out, v.text.data(), n);
        std::memset(out + n, ' ', size_t(m_width) - n);
        return m_width;
    }
    case ExprType::Date:
        dtosFromJulian(v.julian, out);
        return 8;
    case ExprType::Logical:
        out[0] = v.logical ? 'T' : 'F';
        return 1;
    case ExprType::Numeric:
        break;
    }
    throw EngineError(QStringLiteral("Wyrażenie liczbowe nie ma klucza tekstowego: ") + m_text);
}

} // namespace data
