#pragma once
// xBase expressions: compiled once against a record layout, evaluated against record buffers.

#include "data/engineerror.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace data {

struct FieldDesc;
struct Switches;

enum class ExprType : char { Char = 'C', Numeric = 'N', Date = 'D', Logical = 'L' };

struct ExprValue {
    ExprType type = ExprType::Logical;
    bool logical = false;
    double number = 0;
    std::int64_t julian = 0; // Julian day number; 0 = no date
    std::string_view text;   // Windows-1250 bytes; valid until the expression is evaluated again
};

// A syntax or type error; `position` is the 0-based character where the expression failed.
class ExprError : public EngineError {
public:
    ExprError(const QString &message, int position)
        : EngineError(QStringLiteral("Błąd w wyrażeniu na pozycji %1: %2").arg(position + 1).arg(message)),
          m_position(position)
    {
    }
    int position() const { return m_position; }

private:
    int m_position;
};

struct ExprContext {
    const char *record = nullptr; // whole record with its flag byte
    std::uint32_t recno = 0;
    const Switches *switches = nullptr;
};

class Expression {
public:
    struct Node;

    // `aliases` are the names accepted before "->" (the table's and the engine alias).
    static std::unique_ptr<Expression> compile(const QString &text, const std::vector<FieldDesc> &fields,
                                               const QStringList &aliases = {});
    ~Expression();

    const QString &text() const { return m_text; }
    ExprType type() const { return m_type; }
    // Longest result of a character expression, worked out from field widths and literal arguments.
    int width() const { return m_width; }
    int decimals() const { return m_decimals; }

    ExprValue evaluate(const ExprContext &ctx) const;
    bool evaluateBool(const ExprContext &ctx) const;
    // The value as the engine's text: C as is, N with its decimals, D as DTOC, L as .T./.F.
    QString evaluateString(const ExprContext &ctx) const;
    // Key bytes into `out` (room for width() bytes): C padded with blanks, D as yyyymmdd. Returns the count.
    int evaluateKey(const ExprContext &ctx, char *out) const;

private:
    Expression() = default;
    QString m_text;
    std::unique_ptr<Node> m_root;
    ExprType m_type = ExprType::Logical;
    int m_width = 0;
    int m_decimals = 0;
};

// Helpers shared with the table's field access.
std::int64_t julianFromYmd(int y, int m, int d);
void ymdFromJulian(std::int64_t jd, int &y, int &m, int &d);
// Julian day of eight digits yyyymmdd; 0 for blanks or anything else.
std::int64_t julianFromDtos(const char *p);
void dtosFromJulian(std::int64_t jd, char *out8);
// Number in an N/F field's text; blanks and garbage read as 0.
double parseNumber(const char *p, int width);
// Compares blank-padded, as xBase does once the left side has been cut by the Exact rule.
int compareText(std::string_view a, std::string_view b);

} // namespace data
