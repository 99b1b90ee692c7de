#pragma once
// The engine's faults: each carries a Polish message for the user.

#include <QString>
#include <stdexcept>

namespace report {

class Error : public std::runtime_error {
public:
    explicit Error(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// A fault in an expression: syntax, an unknown name or function, wrong arguments.
class ExprError : public Error {
public:
    using Error::Error;
};

// A file that is not a template or prepared report of ours, or is damaged or unreadable.
class FormatError : public Error {
public:
    using Error::Error;
};

// A template fault met while preparing; names the object and the expression.
class ReportError : public Error {
public:
    using Error::Error;
};

// Where the "]" closing the "[" at `open` stands ('…' text inside is skipped); -1 when it is missing.
qsizetype closingBracket(const QString &text, qsizetype open);

// A whole file; FormatError when it cannot be read.
QByteArray readWholeFile(const QString &path);
// Replaces the file in one step; false with `error` filled when it cannot be written.
bool writeWholeFile(const QString &path, const QByteArray &bytes, QString *error);

} // namespace report
