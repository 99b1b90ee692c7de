#pragma once
// Report expressions: parsing into a tree once, evaluating against a context many times.

#include "report/error.h"
#include "report/value.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace report {

class Node;
class EvalContext;

// Arguments of a function call; each is evaluated only when asked for.
class Args {
public:
    Args(const std::vector<std::unique_ptr<Node>> &nodes, EvalContext &context) : m_nodes(nodes), m_ctx(context) {}
    int size() const { return static_cast<int>(m_nodes.size()); }
    Value value(int i) const;
    // The argument as it was written.
    QString text(int i) const;
    EvalContext &context() const { return m_ctx; }

private:
    const std::vector<std::unique_ptr<Node>> &m_nodes;
    EvalContext &m_ctx;
};

// One SUM/COUNT/MIN/MAX/AVG of an expression: its running state lives here, fed by the layout.
struct Aggregate {
    enum class Kind { Sum, Count, Min, Max, Avg };
    Kind kind = Kind::Sum;
    Node *argument = nullptr; // null for COUNT()
    QString band;             // data band named by the second argument; empty: the default one
    bool running = false;     // third argument 1: never reset
    // State.
    double sum = 0;
    double extreme = 0;
    qint64 count = 0;
    bool bound = false; // the layout feeds it

    void reset()
    {
        sum = 0;
        extreme = 0;
        count = 0;
    }
    void add(const Value &v);
    Value result() const;
    // The argument's value on the current record; null for COUNT().
    Value argumentValue(EvalContext &context) const;
    QString argumentText() const;
};

// What an expression can ask of the report: names and functions it does not know itself.
class EvalContext {
public:
    virtual ~EvalContext() = default;
    // A name: "Pozycje.NAZWA" (field), "NUMER" (variable), "PAGE#" (system value), "CurrEdit1.Value".
    // `dataset` is empty for a plain name. Unknown names throw ExprError.
    virtual Value name(const QString &dataset, const QString &name) = 0;
    // A function that is not built in; `upperName` is in capitals. Unknown functions throw ExprError.
    virtual Value function(const QString &upperName, const Args &args) = 0;
};

class Expression {
public:
    // Throws ExprError for a syntax fault.
    explicit Expression(const QString &text);
    ~Expression();
    Expression(Expression &&) noexcept;
    Expression &operator=(Expression &&) noexcept;

    const QString &text() const { return m_text; }
    Value evaluate(EvalContext &context) const;
    // The aggregates inside, for the layout to feed.
    const std::vector<Aggregate *> &aggregates() const { return m_aggregates; }
    // Names the expression reads (upper case, "DATASET.FIELD" or "NAME"), e.g. to find TOTALPAGES.
    const QStringList &names() const { return m_names; }

private:
    QString m_text;
    std::unique_ptr<Node> m_root;
    std::vector<Aggregate *> m_aggregates;
    QStringList m_names;
};

// Evaluates once without keeping the tree (a function's argument text, ROUND2's parameter).
Value evaluateText(const QString &text, EvalContext &context);

// The Polish display of values: numbers by a pattern of 0 # , . with a decimal comma and a space between
// thousands ("#,##0.00" gives "12 345,60"); sections for positive;negative;zero; text in quotes kept.
QString FormatFloat(const QString &pattern, double value);
// Dates by d dd ddd dddd m mm mmm mmmm yy yyyy h hh n nn s ss (mm after h is minutes), Polish names.
QString FormatDateTime(const QString &pattern, DateTime value);
// A value as a report shows it: numbers without a pattern with a decimal comma and no trailing zeros,
// dates as yyyy-mm-dd; with a pattern numbers and dates take it.
QString displayText(const Value &value, const QString &format = {});

} // namespace report
