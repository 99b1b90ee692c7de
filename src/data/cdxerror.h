#pragma once
// The error every index operation throws: what went wrong, in Polish, with the file it concerns.

#include <QString>

#include <stdexcept>

namespace data {

class CdxError : public std::runtime_error {
public:
    // Damaged: the file's structure is inconsistent and the index must be rebuilt.
    // Io: the system refused a read or write. Refused: the request itself cannot be met (a key too long,
    // a tag name taken); the file is untouched.
    enum class Kind { Damaged, Io, Refused };

    CdxError(Kind kind, const QString &file, const QString &detail)
        : std::runtime_error(compose(kind, file, detail).toStdString()), m_kind(kind),
          m_message(compose(kind, file, detail))
    {
    }
    Kind kind() const { return m_kind; }
    bool damaged() const { return m_kind == Kind::Damaged; }
    const QString &message() const { return m_message; }

private:
    static QString compose(Kind kind, const QString &file, const QString &detail)
    {
        const QString prefix =
            kind == Kind::Damaged ? QStringLiteral("Uszkodzony plik indeksu ") : QStringLiteral("Plik indeksu ");
        return prefix + file + QStringLiteral(": ") + detail;
    }

    Kind m_kind;
    QString m_message;
};

} // namespace data
