/*
 * Turns expression text into a tree and evaluates that tree. Lexer splits the text into tokens,
 * and Parser builds Node trees by recursive descent. While parsing, it records each looked-up name
 * and collects each SUM, COUNT, MIN, MAX or AVG call as an Aggregate. Evaluation walks the tree
 * and asks an EvalContext for names and for functions that are not built in. An aggregate is not
 * computed during evaluation: something must feed it through add and set bound first, and
 * evaluation then only reads its result.
 */
#include "report/expression.h"

#include "core/dates.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace report {

enum class NodeKind { Literal, Name, Negate, Not, Binary, Call, Aggregate };
enum class Op { Add, Sub, Mul, Div, IntDiv, Mod, Eq, Ne, Lt, Le, Gt, Ge, And, Or };

// Only the fields of a node's kind are used: literal for Literal, dataset and name for Name, op
// with two children for Binary, name with argument children for Call, and aggregate alongside the
// children for Aggregate. A default node is a Literal holding an empty Value.
class Node {
public:
    NodeKind kind = NodeKind::Literal;
    Value literal;
    QString dataset; // Name
    QString name;    // Name, Call (upper case)
    Op op = Op::Add;
    std::vector<std::unique_ptr<Node>> children;
    QString source; // the text the node was parsed from, for function arguments
    std::unique_ptr<Aggregate> aggregate;
};

namespace {

// --- tokens ---------------------------------------------------------------------------------------

enum class Tok { End, Number, String, Date, Ident, Bracket, LParen, RParen, Comma, Op, Dot, Quoted };

struct Token {
    Tok type = Tok::End;
    QString text;
    double number = 0;
    // The 0-based offset of the token's first character in the text being lexed. In a parser
    // nested for bracket contents, it counts from the start of those contents.
    int pos = 0;
};

bool identStart(QChar c) { return c.isLetter() || c == u'_'; }
bool identChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'#'; }

// Turns the position into a 1-based character number, so pos 0 is shown as 1.
QString errorAt(const QString &what, int pos) { return QStringLiteral("%1 (znak %2)").arg(what).arg(pos + 1); }

class Lexer {
public:
    // Only a reference to the text is kept, so the text must outlive the lexer. Parser hands in
    // the text it also holds by reference.
    explicit Lexer(const QString &s) : m_s(s) {}

    Token next()
    {
        while (m_i < m_s.size() && m_s[m_i].isSpace())
            ++m_i;
        Token t;
        t.pos = static_cast<int>(m_i);
        if (m_i >= m_s.size())
            return t;
        const QChar c = m_s[m_i];
        if (c.isDigit() || (c == u'.' && m_i + 1 < m_s.size() && m_s[m_i + 1].isDigit())) {
            qsizetype j = m_i;
            while (j < m_s.size() && (m_s[j].isDigit() || m_s[j] == u'.'))
                ++j;
            // An exponent is taken only when a digit, or a sign and a digit, follows the e. For
            // "2e" the number stops at 2, and the e starts an identifier.
            if (j < m_s.size() && (m_s[j] == u'e' || m_s[j] == u'E') && j + 1 < m_s.size() &&
                (m_s[j + 1].isDigit() || ((m_s[j + 1] == u'-' || m_s[j + 1] == u'+') && j + 2 < m_s.size() &&
                                          m_s[j + 2].isDigit()))) {
                // Skips the e and the digit or sign after it; the loop then takes the remaining
                // digits.
                j += 2;
                while (j < m_s.size() && m_s[j].isDigit())
                    ++j;
            }
            bool ok = false;
            t.text = m_s.mid(m_i, j - m_i);
            t.number = t.text.toDouble(&ok);
            if (!ok)
                throw ExprError(errorAt(QStringLiteral("Błędna liczba %1").arg(t.text), t.pos));
            t.type = Tok::Number;
            m_i = j;
            return t;
        }
        if (c == u'\'') {
            QString text;
            qsizetype j = m_i + 1;
            for (;;) {
                if (j >= m_s.size())
                    throw ExprError(errorAt(QStringLiteral("Niezamknięty tekst"), t.pos));
                // A doubled quote stands for one quote inside the text: 'it''s' yields it's.
                if (m_s[j] == u'\'') {
                    if (j + 1 < m_s.size() && m_s[j + 1] == u'\'') {
                        text += u'\'';
                        j += 2;
                        continue;
                    }
                    break;
                }
                text += m_s[j++];
            }
            t.type = Tok::String;
            t.text = text;
            m_i = j + 1;
            return t;
        }
        // Double quotes delimit a raw name with no escapes. After a dot it serves as a field name;
        // anywhere else the parser makes it a text literal.
        if (c == u'"') {
            const qsizetype end = m_s.indexOf(u'"', m_i + 1);
            if (end < 0)
                throw ExprError(errorAt(QStringLiteral("Niezamknięty cudzysłów"), t.pos));
            t.type = Tok::Quoted;
            t.text = m_s.mid(m_i + 1, end - m_i - 1);
            m_i = end + 1;
            return t;
        }
        // "#" opens a date only when a digit follows. A bare "#" falls to the default case and is
        // rejected, though identifiers may contain "#" after their first character.
        if (c == u'#' && m_i + 1 < m_s.size() && m_s[m_i + 1].isDigit()) {
            const qsizetype end = m_s.indexOf(u'#', m_i + 1);
            if (end < 0)
                throw ExprError(errorAt(QStringLiteral("Niezamknięta data"), t.pos));
            t.type = Tok::Date;
            t.text = m_s.mid(m_i + 1, end - m_i - 1).trimmed();
            m_i = end + 1;
            return t;
        }
        if (c == u'[') {
            // The contents are kept raw, nested brackets and quoted text included, so the parser
            // can read them as a name or parse them again.
            const qsizetype j = closingBracket(m_s, m_i);
            if (j < 0)
                throw ExprError(errorAt(QStringLiteral("Brak nawiasu ]"), t.pos));
            t.type = Tok::Bracket;
            t.text = m_s.mid(m_i + 1, j - m_i - 1);
            m_i = j + 1;
            return t;
        }
        if (identStart(c)) {
            qsizetype j = m_i;
            while (j < m_s.size() && identChar(m_s[j]))
                ++j;
            t.type = Tok::Ident;
            t.text = m_s.mid(m_i, j - m_i);
            m_i = j;
            return t;
        }
        // The position is advanced before the switch so that "<" and ">" can look at the next
        // character.
        ++m_i;
        switch (c.unicode()) {
        case '(':
            t.type = Tok::LParen;
            return t;
        case ')':
            t.type = Tok::RParen;
            return t;
        case ',':
        // Both separators split function arguments.
        case ';':
            t.type = Tok::Comma;
            return t;
        case '.':
            t.type = Tok::Dot;
            return t;
        case '+':
        case '-':
        case '*':
        case '/':
        case '=':
            t.type = Tok::Op;
            t.text = c;
            return t;
        case '<':
        case '>':
            t.type = Tok::Op;
            t.text = c;
            // Forms "<=", ">=" and "<>". A ">" followed by "<" stays two tokens.
            if (m_i < m_s.size() && (m_s[m_i] == u'=' || (c == u'<' && m_s[m_i] == u'>'))) {
                t.text += m_s[m_i];
                ++m_i;
            }
            return t;
        default:
            throw ExprError(errorAt(QStringLiteral("Nieoczekiwany znak „%1”").arg(c), t.pos));
        }
    }

private:
    const QString &m_s;
    qsizetype m_i = 0;
};

// --- parser ---------------------------------------------------------------------------------------

const QRegularExpression &plainName()
{
    // A name in brackets: NAME, Dataset.FIELD, Dataset."FIELD", Object.Property, PAGE#.
    static const QRegularExpression re(QStringLiteral(
        R"re(^\s*([\p{L}_][\p{L}\p{N}_#]*)\s*(?:\.\s*(?:"([^"]*)"|([\p{L}_][\p{L}\p{N}_#]*)))?\s*$)re"));
    return re;
}

// One method per precedence level, from the loosest (or) to the tightest (primary). Every
// looked-up name goes into `names`, upper-cased as NAME or DATASET.FIELD, and every aggregate goes
// into `aggregates`. Nested parsers share both lists.
class Parser {
public:
    Parser(const QString &text, std::vector<Aggregate *> &aggregates, QStringList &names, int depth = 0)
        : m_text(text), m_lex(text), m_aggregates(aggregates), m_names(names), m_depth(depth)
    {
        // Reads the first token, so each parse method finds its first token already in m_tok.
        advance();
    }

    std::unique_ptr<Node> parseAll()
    {
        if (m_tok.type == Tok::End)
            throw ExprError(QStringLiteral("Puste wyrażenie"));
        auto n = parseOr();
        // Text left over after a complete expression is an error; for example, the second 1 in "1
        // 1".
        if (m_tok.type != Tok::End)
            throw ExprError(errorAt(QStringLiteral("Nieoczekiwane „%1”").arg(tokenText()), m_tok.pos));
        return n;
    }

private:
    void advance() { m_tok = m_lex.next(); }
    QString tokenText() const { return m_tok.text.isEmpty() ? QStringLiteral("?") : m_tok.text; }
    bool isWord(const char *w) const
    {
        return m_tok.type == Tok::Ident && m_tok.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }

    static std::unique_ptr<Node> binary(Op op, std::unique_ptr<Node> l, std::unique_ptr<Node> r)
    {
        auto n = std::make_unique<Node>();
        n->kind = NodeKind::Binary;
        n->op = op;
        n->children.push_back(std::move(l));
        n->children.push_back(std::move(r));
        return n;
    }

    std::unique_ptr<Node> parseOr()
    {
        // A file may hold anything: nesting is bounded before it can exhaust the stack.
        if (++m_depth > 200)
            throw ExprError(QStringLiteral("Wyrażenie jest zbyt zagnieżdżone"));
        // Restores the depth on every way out, including an exception thrown from a deeper level.
        struct Leave {
            int &d;
            ~Leave() { --d; }
        } leave{m_depth};
        auto l = parseAnd();
        while (isWord("or")) {
            advance();
            l = binary(Op::Or, std::move(l), parseAnd());
        }
        return l;
    }
    std::unique_ptr<Node> parseAnd()
    {
        auto l = parseNot();
        while (isWord("and")) {
            advance();
            l = binary(Op::And, std::move(l), parseNot());
        }
        return l;
    }
    std::unique_ptr<Node> parseNot()
    {
        // NOT binds looser than comparison, so "not a = b" negates the whole comparison. Each NOT
        // counts toward the nesting limit.
        if (isWord("not")) {
            if (++m_depth > 200)
                throw ExprError(QStringLiteral("Wyrażenie jest zbyt zagnieżdżone"));
            advance();
            auto n = std::make_unique<Node>();
            n->kind = NodeKind::Not;
            n->children.push_back(parseNot());
            --m_depth;
            return n;
        }
        return parseComparison();
    }
    std::unique_ptr<Node> parseComparison()
    {
        auto l = parseAdditive();
        // Comparisons chain left to right: "a < b < c" compares the Bool result of a < b with c.
        while (m_tok.type == Tok::Op) {
            Op op;
            const QString &o = m_tok.text;
            if (o == u"=")
                op = Op::Eq;
            else if (o == u"<>")
                op = Op::Ne;
            else if (o == u"<")
                op = Op::Lt;
            else if (o == u"<=")
                op = Op::Le;
            else if (o == u">")
                op = Op::Gt;
            else if (o == u">=")
                op = Op::Ge;
            else
                break;
            advance();
            l = binary(op, std::move(l), parseAdditive());
        }
        return l;
    }
    std::unique_ptr<Node> parseAdditive()
    {
        auto l = parseMultiplicative();
        while (m_tok.type == Tok::Op && (m_tok.text == u"+" || m_tok.text == u"-")) {
            const Op op = m_tok.text == u"+" ? Op::Add : Op::Sub;
            advance();
            l = binary(op, std::move(l), parseMultiplicative());
        }
        return l;
    }
    std::unique_ptr<Node> parseMultiplicative()
    {
        auto l = parseUnary();
        for (;;) {
            Op op;
            if (m_tok.type == Tok::Op && m_tok.text == u"*")
                op = Op::Mul;
            else if (m_tok.type == Tok::Op && m_tok.text == u"/")
                op = Op::Div;
            else if (isWord("div"))
                op = Op::IntDiv;
            else if (isWord("mod"))
                op = Op::Mod;
            else
                break;
            advance();
            l = binary(op, std::move(l), parseUnary());
        }
        return l;
    }
    std::unique_ptr<Node> parseUnary()
    {
        // Unary plus is dropped. Repeated signs nest, so "--2" becomes two Negate nodes and yields
        // 2. A sign binds tighter than "*", so "-a*b" is (-a)*b.
        if (m_tok.type == Tok::Op && (m_tok.text == u"-" || m_tok.text == u"+")) {
            if (++m_depth > 200)
                throw ExprError(QStringLiteral("Wyrażenie jest zbyt zagnieżdżone"));
            const bool negate = m_tok.text == u"-";
            advance();
            auto operand = parseUnary();
            --m_depth;
            if (!negate)
                return operand;
            auto n = std::make_unique<Node>();
            n->kind = NodeKind::Negate;
            n->children.push_back(std::move(operand));
            return n;
        }
        return parsePrimary();
    }

    std::unique_ptr<Node> nameNode(const QString &dataset, const QString &name)
    {
        auto n = std::make_unique<Node>();
        n->kind = NodeKind::Name;
        n->dataset = dataset;
        n->name = name;
        // The recorded form is upper case: a field gives "DATASET.FIELD" and a plain name gives
        // "NAME".
        m_names << (dataset.isEmpty() ? name.toUpper() : dataset.toUpper() + u'.' + name.toUpper());
        return n;
    }

    std::unique_ptr<Node> parsePrimary()
    {
        const int start = m_tok.pos;
        auto literal = [&](Value v) {
            auto n = std::make_unique<Node>();
            n->literal = std::move(v);
            advance();
            return n;
        };
        switch (m_tok.type) {
        case Tok::Number: {
            const double d = m_tok.number;
            // "12" becomes Integer 12, while "12.0", "1e3" and any value of 9e18 or more become
            // Double. The 9e18 bound keeps the cast within qint64.
            const bool whole = !m_tok.text.contains(u'.') && !m_tok.text.contains(u'e', Qt::CaseInsensitive) &&
                               std::fabs(d) < 9.0e18;
            return whole ? literal(Value(static_cast<qint64>(d))) : literal(Value(d));
        }
        case Tok::String:
            return literal(Value(m_tok.text));
        case Tok::Date: {
            // Only the yyyy-MM-dd form is accepted; any other text gives an invalid QDateTime and
            // an error.
            const QDateTime dt = QDateTime::fromString(m_tok.text, QStringLiteral("yyyy-MM-dd"));
            if (!dt.isValid())
                throw ExprError(errorAt(QStringLiteral("Błędna data #%1#").arg(m_tok.text), start));
            return literal(Value(DateTime{daynum::fromDateTime(dt)}));
        }
        case Tok::LParen: {
            advance();
            auto n = parseOr();
            expect(Tok::RParen, ")");
            return n;
        }
        case Tok::Bracket: {
            const QString inner = m_tok.text;
            advance();
            const auto m = plainName().match(inner);
            if (m.hasMatch()) {
                // The quoted or the plain field form, whichever matched. [Orders."Net value"]
                // gives dataset Orders and field Net value, and [TOTAL] gives a plain name.
                const QString field = m.captured(2).isNull() ? m.captured(3) : m.captured(2);
                return field.isNull() ? nameNode({}, m.captured(1)) : nameNode(m.captured(1), field);
            }
            // Anything else in brackets is a nested expression.
            Parser inside(inner, m_aggregates, m_names, m_depth);
            return inside.parseAll();
        }
        case Tok::Quoted:
            return literal(Value(m_tok.text));
        case Tok::Ident: {
            const QString word = m_tok.text;
            advance();
            // true and false match in any case and are checked before a call or a dot, so "true("
            // leaves an unexpected "(".
            if (word.compare(u"true", Qt::CaseInsensitive) == 0) {
                auto n = std::make_unique<Node>();
                n->literal = Value(true);
                return n;
            }
            if (word.compare(u"false", Qt::CaseInsensitive) == 0) {
                auto n = std::make_unique<Node>();
                n->literal = Value(false);
                return n;
            }
            // An identifier followed by "(" is a call with its name upper-cased. One followed by
            // "." is dataset.field, where the field may be plain or quoted.
            if (m_tok.type == Tok::LParen)
                return parseCall(word.toUpper());
            if (m_tok.type == Tok::Dot) {
                advance();
                if (m_tok.type != Tok::Ident && m_tok.type != Tok::Quoted)
                    throw ExprError(errorAt(QStringLiteral("Oczekiwano nazwy pola po „%1.”").arg(word), m_tok.pos));
                const QString field = m_tok.text;
                advance();
                return nameNode(word, field);
            }
            return nameNode({}, word);
        }
        default:
            break;
        }
        if (m_tok.type == Tok::End)
            throw ExprError(QStringLiteral("Niedokończone wyrażenie"));
        throw ExprError(errorAt(QStringLiteral("Nieoczekiwane „%1”").arg(tokenText()), start));
    }

    void expect(Tok type, const char *what)
    {
        if (m_tok.type != type)
            throw ExprError(errorAt(QStringLiteral("Oczekiwano „%1”").arg(QLatin1String(what)), m_tok.pos));
        advance();
    }

    std::unique_ptr<Node> parseCall(const QString &name)
    {
        auto n = std::make_unique<Node>();
        n->kind = NodeKind::Call;
        n->name = name;
        advance(); // (
        if (m_tok.type != Tok::RParen) {
            for (;;) {
                const int from = m_tok.pos;
                auto arg = parseOr();
                // The source runs from the argument's first token to the comma or ")" after it,
                // trimmed. In "SUM( [Price] * 2 , Band)" the first argument's source is "[Price] *
                // 2". Args::text and Aggregate::argumentText return it.
                arg->source = m_text.mid(from, m_tok.pos - from).trimmed();
                n->children.push_back(std::move(arg));
                if (m_tok.type == Tok::Comma) {
                    advance();
                    continue;
                }
                break;
            }
        }
        expect(Tok::RParen, ")");
        // The position in this list is cast straight to Aggregate::Kind, so reordering either one
        // changes which aggregate a name builds.
        static const QStringList kAggregates = {QStringLiteral("SUM"), QStringLiteral("COUNT"), QStringLiteral("MIN"),
                                                QStringLiteral("MAX"), QStringLiteral("AVG")};
        const qsizetype which = kAggregates.indexOf(name);
        if (which < 0)
            return n;
        auto agg = std::make_unique<Aggregate>();
        agg->kind = static_cast<Aggregate::Kind>(which);
        size_t first = 0;
        // COUNT's first argument is the band. The other aggregates take a value expression first
        // and the band second.
        if (agg->kind != Aggregate::Kind::Count) {
            if (n->children.empty())
                throw ExprError(QStringLiteral("%1 wymaga argumentu").arg(name));
            first = 1;
        }
        // COUNT(Band) or SUM(expr, Band, running): the band is a name or text.
        if (n->children.size() > first) {
            const Node &b = *n->children[first];
            if (b.kind == NodeKind::Name && b.dataset.isEmpty())
                agg->band = b.name;
            else if (b.kind == NodeKind::Literal && b.literal.isText())
                agg->band = b.literal.toText();
            else if (!(b.kind == NodeKind::Literal && b.literal.isNull()))
                throw ExprError(QStringLiteral("%1: drugi argument musi być nazwą pasma").arg(name));
        }
        if (n->children.size() > first + 1) {
            const Node &r = *n->children[first + 1];
            // Only a literal equal to 1 sets running: SUM([x], Band, 1) is running, but a 1
            // computed by an expression is not.
            agg->running = r.kind == NodeKind::Literal && r.literal.toNumber() == 1;
        }
        n->kind = NodeKind::Aggregate;
        // The argument points into this node's own children, so it lives as long as the node.
        // Every aggregate collected here lives inside the tree that Expression owns.
        agg->argument = agg->kind == Aggregate::Kind::Count ? nullptr : n->children[0].get();
        m_aggregates.push_back(agg.get());
        // The band name is no name to look up.
        if (n->children.size() > first && n->children[first]->kind == NodeKind::Name)
            m_names.removeOne(agg->band.toUpper());
        n->aggregate = std::move(agg);
        return n;
    }

    const QString &m_text;
    Lexer m_lex;
    Token m_tok;
    std::vector<Aggregate *> &m_aggregates;
    QStringList &m_names;
    int m_depth = 0;
};

// --- evaluation ---------------------------------------------------------------------------------------

bool bothIntegers(const Value &a, const Value &b)
{
    // Null and Bool count as integral, so they go through the integer path together with Integer.
    auto integral = [](const Value &v) {
        return v.type() == Value::Type::Integer || v.type() == Value::Type::Bool || v.isNull();
    };
    return integral(a) && integral(b);
}

int compare(const Value &a, const Value &b)
{
    // Two texts are compared with QString::compare, which is case-sensitive.
    if (a.isText() || b.isText()) {
        if (a.isText() && b.isText())
            return QString::compare(a.toText(), b.toText());
        // Text against a number compares as numbers when the text reads as one.
        const Value &t = a.isText() ? a : b;
        const QString s = t.toText().trimmed();
        bool ok = false;
        // A decimal comma is accepted, so " 12,5 " reads as a number. Such text, or empty text,
        // goes on to the numeric comparison through toNumber. Any other text is compared by text
        // form with the other side.
        QString(s).replace(u',', u'.').toDouble(&ok);
        if (!ok && !s.isEmpty())
            return QString::compare(a.toText(), b.toText());
    }
    const double x = a.toNumber(), y = b.toNumber();
    // Amounts compare on their 15-digit form: 0.1 + 0.2 = 0.3 holds.
    if (std::fabs(x - y) <= 1e-9 * std::max({1.0, std::fabs(x), std::fabs(y)}))
        return 0;
    return x < y ? -1 : 1;
}

Value arithmetic(Op op, const Value &a, const Value &b)
{
    // "+" with text on either side joins the text forms, so 'No ' + 5 yields text.
    if (op == Op::Add && (a.isText() || b.isText()))
        return Value(a.toText() + b.toText());
    // Date plus or minus a non-date shifts the date's numeric value and keeps the Date type. Date
    // with Date falls through to plain numbers.
    if (op == Op::Add && a.type() == Value::Type::Date && b.type() != Value::Type::Date)
        return Value(DateTime{a.toNumber() + b.toNumber()});
    if (op == Op::Sub && a.type() == Value::Type::Date && b.type() != Value::Type::Date)
        return Value(DateTime{a.toNumber() - b.toNumber()});
    if (bothIntegers(a, b)) {
        const qint64 x = a.toInteger(), y = b.toInteger();
        qint64 r = 0;
        switch (op) {
        case Op::Add:
            // On overflow the integer result is dropped for the double path below, so
            // 9223372036854775807 + 1 gives a Double instead of wrapping.
            if (!__builtin_add_overflow(x, y, &r))
                return Value(r);
            break;
        case Op::Sub:
            if (!__builtin_sub_overflow(x, y, &r))
                return Value(r);
            break;
        case Op::Mul:
            if (!__builtin_mul_overflow(x, y, &r))
                return Value(r);
            break;
        case Op::IntDiv:
        case Op::Mod:
            if (y == 0)
                throw ExprError(QStringLiteral("Dzielenie przez zero"));
            // C++ division truncates toward zero: 7 div 2 = 3 and -7 mod 2 = -1.
            return Value(op == Op::IntDiv ? x / y : x % y);
        default:
            break;
        }
    }
    const double x = a.toNumber(), y = b.toNumber();
    switch (op) {
    case Op::Add:
        return Value(x + y);
    case Op::Sub:
        return Value(x - y);
    case Op::Mul:
        return Value(x * y);
    // "/" is never handled on the integer path, so 7 / 2 gives 3.5.
    case Op::Div:
        if (y == 0)
            throw ExprError(QStringLiteral("Dzielenie przez zero"));
        return Value(x / y);
    case Op::IntDiv:
    case Op::Mod: {
        // Reached when either side is not integral; both sides are first converted with toInteger.
        const qint64 xi = a.toInteger(), yi = b.toInteger();
        if (yi == 0)
            throw ExprError(QStringLiteral("Dzielenie przez zero"));
        return Value(op == Op::IntDiv ? xi / yi : xi % yi);
    }
    default:
        return {};
    }
}

void needArgs(const QString &name, const Args &args, int min, int max)
{
    if (args.size() < min || args.size() > max)
        throw ExprError(QStringLiteral("Zła liczba argumentów funkcji %1").arg(name));
}

// Functions every report knows; nullopt for a name that is not one of them.
std::optional<Value> builtin(const QString &name, const Args &a)
{
    // Args evaluates arguments only when asked, so IF evaluates the condition and only the chosen
    // branch.
    if (name == u"IF") {
        needArgs(name, a, 3, 3);
        return a.value(0).toBool() ? a.value(1) : a.value(2);
    }
    if (name == u"FORMATFLOAT") {
        needArgs(name, a, 2, 2);
        return Value(FormatFloat(a.value(0).toText(), a.value(1).toNumber()));
    }
    if (name == u"FORMATDATETIME") {
        needArgs(name, a, 2, 2);
        return Value(FormatDateTime(a.value(0).toText(), a.value(1).toDate()));
    }
    if (name == u"STR") {
        needArgs(name, a, 1, 1);
        return Value(displayText(a.value(0)));
    }
    if (name == u"COPY") {
        needArgs(name, a, 3, 3);
        const QString s = a.value(0).toText();
        const qint64 from = std::max<qint64>(1, a.value(1).toInteger());
        const qint64 count = std::max<qint64>(0, a.value(2).toInteger());
        // Positions are 1-based: COPY('abcdef', 2, 3) gives 'bcd'. A start below 1 counts as 1, a
        // negative count as 0, and a start past the end gives empty text.
        return Value(from > s.size() ? QString() : s.mid(from - 1, count));
    }
    if (name == u"LENGTH") {
        needArgs(name, a, 1, 1);
        return Value(static_cast<qint64>(a.value(0).toText().size()));
    }
    if (name == u"UPPERCASE") {
        needArgs(name, a, 1, 1);
        return Value(a.value(0).toText().toUpper());
    }
    if (name == u"LOWERCASE") {
        needArgs(name, a, 1, 1);
        return Value(a.value(0).toText().toLower());
    }
    if (name == u"TRIM") {
        needArgs(name, a, 1, 1);
        return Value(a.value(0).toText().trimmed());
    }
    if (name == u"DAYOF" || name == u"MONTHOF" || name == u"YEAROF") {
        needArgs(name, a, 1, 1);
        const QDate d = daynum::toDate(a.value(0).toDate().day);
        // An invalid date gives 0 for day, month and year alike.
        if (!d.isValid())
            return Value(qint64(0));
        return Value(static_cast<qint64>(name == u"DAYOF" ? d.day() : name == u"MONTHOF" ? d.month() : d.year()));
    }
    if (name == u"INT") {
        needArgs(name, a, 1, 1);
        return Value(a.value(0).toInteger());
    }
    if (name == u"FRAC") {
        needArgs(name, a, 1, 1);
        const double x = a.value(0).toNumber();
        // The sign is kept: FRAC(-2.75) is -0.75.
        return Value(x - std::trunc(x));
    }
    if (name == u"ABS") {
        needArgs(name, a, 1, 1);
        const Value v = a.value(0);
        // An Integer stays Integer; any other value becomes a Double.
        if (v.type() == Value::Type::Integer)
            return Value(v.toInteger() < 0 ? -v.toInteger() : v.toInteger());
        return Value(std::fabs(v.toNumber()));
    }
    if (name == u"STRTODATE") {
        needArgs(name, a, 1, 1);
        return Value(a.value(0).toDate());
    }
    if (name == u"DATE" || name == u"NOW" || name == u"TIME") {
        needArgs(name, a, 0, 0);
        const QDateTime now = QDateTime::currentDateTime();
        if (name == u"DATE")
            return Value(DateTime{daynum::fromDate(now.date())});
        if (name == u"NOW")
            return Value(DateTime{daynum::fromDateTime(now)});
        // TIME is today's time of day placed on the epoch day, so the value carries the time
        // alone.
        return Value(DateTime{daynum::fromDateTime(QDateTime(daynum::epoch(), now.time()))});
    }
    return std::nullopt;
}

// Walks the tree recursively. Names and any function that is not built in go to ctx.
Value evaluate(const Node &n, EvalContext &ctx)
{
    switch (n.kind) {
    case NodeKind::Literal:
        return n.literal;
    case NodeKind::Name:
        return ctx.name(n.dataset, n.name);
    case NodeKind::Negate: {
        const Value v = evaluate(*n.children[0], ctx);
        if (v.type() == Value::Type::Integer)
            return Value(-v.toInteger());
        return Value(-v.toNumber());
    }
    case NodeKind::Not:
        return Value(!evaluate(*n.children[0], ctx).toBool());
    case NodeKind::Binary: {
        // AND and OR skip the right side when the left side decides the result; both always give a
        // Bool.
        if (n.op == Op::And)
            return Value(evaluate(*n.children[0], ctx).toBool() && evaluate(*n.children[1], ctx).toBool());
        if (n.op == Op::Or)
            return Value(evaluate(*n.children[0], ctx).toBool() || evaluate(*n.children[1], ctx).toBool());
        const Value a = evaluate(*n.children[0], ctx);
        const Value b = evaluate(*n.children[1], ctx);
        switch (n.op) {
        case Op::Eq:
            return Value(compare(a, b) == 0);
        case Op::Ne:
            return Value(compare(a, b) != 0);
        case Op::Lt:
            return Value(compare(a, b) < 0);
        case Op::Le:
            return Value(compare(a, b) <= 0);
        case Op::Gt:
            return Value(compare(a, b) > 0);
        case Op::Ge:
            return Value(compare(a, b) >= 0);
        default:
            return arithmetic(n.op, a, b);
        }
    }
    case NodeKind::Call: {
        const Args args(n.children, ctx);
        // Built-ins are tried first, so a library or user function with a built-in's name is not
        // reached from an expression.
        if (auto v = builtin(n.name, args))
            return *v;
        return ctx.function(n.name, args);
    }
    case NodeKind::Aggregate:
        // Evaluation only reads the result that was accumulated before; an unbound aggregate is an
        // error.
        if (!n.aggregate->bound)
            throw ExprError(QStringLiteral("Funkcja %1 poza pasmem, które może ją policzyć").arg(n.name));
        return n.aggregate->result();
    }
    return {};
}

} // namespace

// Each call evaluates the argument's node again, so reading an argument twice evaluates it twice.
Value Args::value(int i) const { return report::evaluate(*m_nodes[i], m_ctx); }
QString Args::text(int i) const { return m_nodes[i]->source; }

void Aggregate::add(const Value &v)
{
    // COUNT counts every call, whatever the value.
    if (kind == Kind::Count) {
        ++count;
        return;
    }
    // MIN, MAX and AVG skip nulls, while SUM adds a null through toNumber and counts it.
    if (v.isNull() && kind != Kind::Sum)
        return;
    const double x = v.toNumber();
    // The first value seeds the extreme. For MAX fed 3, null, 7, the extreme goes 3 then 7, and
    // count ends at 2.
    if (count == 0 || (kind == Kind::Min && x < extreme) || (kind == Kind::Max && x > extreme))
        extreme = x;
    sum += x;
    ++count;
}

Value Aggregate::argumentValue(EvalContext &context) const
{
    return argument ? report::evaluate(*argument, context) : Value();
}

QString Aggregate::argumentText() const { return argument ? argument->source : QString(); }

Value Aggregate::result() const
{
    switch (kind) {
    case Kind::Sum:
        return Value(sum);
    case Kind::Count:
        return Value(count);
    case Kind::Min:
    case Kind::Max:
        // MIN, MAX and AVG with no values give 0.0, not null.
        return count ? Value(extreme) : Value(0.0);
    case Kind::Avg:
        return count ? Value(sum / static_cast<double>(count)) : Value(0.0);
    }
    return {};
}

Expression::Expression(const QString &text) : m_text(text)
{
    // Parses at once and throws ExprError on bad text. The parser reads the member m_text by
    // reference, and it fills the name and aggregate lists this object keeps.
    Parser p(m_text, m_aggregates, m_names);
    m_root = p.parseAll();
}

Expression::~Expression() = default;
Expression::Expression(Expression &&) noexcept = default;
Expression &Expression::operator=(Expression &&) noexcept = default;

Value Expression::evaluate(EvalContext &context) const { return report::evaluate(*m_root, context); }

// Evaluates text once, outside any band. Nothing here binds aggregates, so an expression
// containing one is rejected.
Value evaluateText(const QString &text, EvalContext &context)
{
    const Expression e(text);
    if (!e.aggregates().empty())
        throw ExprError(QStringLiteral("Funkcja sumująca w tym miejscu jest niedozwolona"));
    return e.evaluate(context);
}

} // namespace report
