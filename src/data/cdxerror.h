#pragma once
// The error every index operation throws: an engine error saying what went wrong, with the file it concerns.

#include "data/engineerror.h"

#include <QString>

namespace data {

class CdxError : public EngineError {
public:
    // Damaged: the file's structure is inconsistent, or it does not match its table, and the index must be
    // rebuilt. Io: the system refused a read or write. Refused: the request itself cannot be met (a key too
    // long, a bad tag name); the file is untouched.
    enum class Kind { Damaged, Io, Refused };

    CdxError(Kind kind, const QString &file, const QString &detail)
        : EngineError(compose(kind, file, detail)), m_kind(kind)
    {
    }
    Kind kind() const { return m_kind; }
    bool damaged() const { return m_kind == Kind::Damaged; }

private:
    static QString compose(Kind kind, const QString &file, const QString &detail)
    {
        const QString prefix =
            kind == Kind::Damaged ? QStringLiteral("Uszkodzony plik indeksu ") : QStringLiteral("Plik indeksu ");
        return prefix + file + QStringLiteral(": ") + detail;
    }

    Kind m_kind;
};

} // namespace data
