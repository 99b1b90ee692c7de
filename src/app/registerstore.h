#pragma once
// The document's way into and out of the register: saving it (one REJESTR header, one POZYCJEFAK record
// per line), reading a saved one back into the editor, and deleting one with its lines.

#include "core/money.h"

#include <QList>
#include <QString>
#include <QStringList>

class AppContext;
class MemTable;

namespace data {
class Table;
}

class RegisterStore {
public:
    explicit RegisterStore(AppContext &context);

    // "Zapisz w rejestrze". True when the document is in the register. Every refusal (no customer, a
    // declined replace, text that does not fit) and every engine failure has been told to the user; the
    // register is then exactly as before and the document stays unsaved.
    bool ZapiszRejestr();

    // Recomputes the VAT summary and fills NETTO<label>, VAT<label>, NETTO and VAT of the record being
    // written in `rejestr`. A rate whose columns the table lacks is written nowhere.
    void ZapiszSumyVAT(data::Table &rejestr);
    // The sums of the named columns over every posted row of `table`; a missing column sums to 0.
    static QList<Money> SumujKolumny(const MemTable &table, const QStringList &names);

    // "Odczyt dokumentu": the document the register handle tbRejestr stands on goes into the editor:
    // number, dates, payment, notes, customer (the customer table moves to it, or past its end when the
    // customer is gone) and the lines, calculated in the stored mode. The editor then holds exactly the
    // saved document, so it counts as saved.
    void OpenInEditor();

    // Deletes the document `rejestr` stands on and every line with its number, all or nothing. The
    // handle then stands on the next visible document.
    void DeleteDocument(data::Table &rejestr);

    // The first register record whose NUMER is exactly `numer` (whatever the Exact switch), searched on a
    // handle of its own so that a filter or order on tbRejestr changes nothing; 0 when there is none.
    std::uint32_t findDocument(const QString &numer);

private:
    AppContext &m_ctx;
};
