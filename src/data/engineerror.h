#pragma once
// The one error path of the table engine: an exception carrying the engine's message.

#include <stdexcept>

#include <QString>

namespace data {

class EngineError : public std::runtime_error {
public:
    explicit EngineError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    // The same message prefixed with the file it concerns: "KONTRAH.dbf: <message>".
    EngineError(const QString &file, const QString &message)
        : EngineError(file.isEmpty() ? message : file + QStringLiteral(": ") + message)
    {
    }
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// The engine's own messages that callers compare against. Every message may reach the user, so all are Polish.
namespace msg {
inline QString closedTable()
{
    return QStringLiteral("Tabela jest zamknięta: nie można wykonać tej operacji");
}
inline QString invalidQuery()
{
    return QStringLiteral("Nieprawidłowe wyrażenie zapytania");
}
} // namespace msg

} // namespace data
