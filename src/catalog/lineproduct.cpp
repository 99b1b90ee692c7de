#include "catalog/lineproduct.h"

#include "app/appcontext.h"
#include "app/document.h"
#include "catalog/productrules.h"
#include "config/settings.h"
#include "core/cp1250.h"
#include "core/prompt.h"
#include "data/engine.h"
#include "data/engineerror.h"
#include "data/memtable.h"
#include "data/table.h"
#include "data/textcase.h"

LineProduct::LineProduct(Document &document, data::Table &tbTowary, Settings &settings, Prompt &prompt)
    : m_document(document), m_towary(tbTowary), m_settings(settings), m_prompt(prompt)
{
}

int LineProduct::pickRate(QStringView stawka)
{
    const QStringView t = stawka.trimmed();
    if (t.startsWith(u'-')) {
        const QStringView digits = t.mid(1);
        return !digits.isEmpty() && digits.front() >= u'0' && digits.front() <= u'9' ? -Document::rateOf(digits) : 0;
    }
    return Document::rateOf(t);
}

bool LineProduct::copyToLine()
{
    if (m_towary.eof())
        return false;
    MemTable &line = m_document.tbPozycje();
    if (!line.isEditing())
        line.edit();
    const data::Table &t = m_towary;
    line.setText(LineField::NAZWA, t.field(QStringLiteral("NAZWA")).asString());
    line.setText(LineField::SWW, t.field(QStringLiteral("SWW")).asString());
    line.setText(LineField::JM, t.field(QStringLiteral("JM")).asString());
    line.setText(LineField::STAWKA, t.field(QStringLiteral("STAWKA")).asPadded());
    line.setText(LineField::STAWKA, line.text(LineField::STAWKA).toLower());

    const int rate = pickRate(line.text(LineField::STAWKA));
    const Money gross = t.field(QStringLiteral("CENABR")).asMoney();
    const bool grossMode = m_settings.readInteger(QString::fromLatin1(AppContext::MainSection),
                                                  QStringLiteral("ObliczeniaBrutto"), 1) == 1;
    // Both prices are written as values: the line's own handlers derive and round as they do for typing.
    if (grossMode)
        line.setNumber(LineField::CENABR, gross.toDouble());
    line.setNumber(LineField::CENAN, products::netFromGross(gross, rate).toDouble());
    return true;
}

bool LineProduct::checkCatalogue(const Typed &typed)
{
    data::Engine &engine = m_towary.engine();
    engine.setSoftSeek(false);
    engine.setExact(false);
    // A line without a name is dropped when it is posted: there is nothing to offer the catalogue. A
    // catalogue that cannot be written (a read-only data directory) is offered nothing either.
    if (typed.nazwa.trimmed().isEmpty() || !m_towary.isOpen() || m_towary.readOnly())
        return false;
    // The catalogue keeps the name's first characters only; a longer name is sought, and would be kept,
    // as those, so the same long name is found again next time instead of being added twice.
    const int width = m_towary.fieldWidth(QStringLiteral("NAZWA"));
    const bool tooLong = width > 0 && typed.nazwa.size() > width;
    const QString kept = tooLong ? typed.nazwa.left(width) : typed.nazwa;
    // The name is sought as a key, upper-cased by the index's own rule; it never becomes expression text.
    if (m_towary.tagName(m_towary.order()).compare(u"NAZWA", Qt::CaseInsensitive) != 0)
        m_towary.setOrder(QStringLiteral("NAZWA"));
    if (m_towary.seek(data::polishUpper(kept)))
        return false;
    // Text the catalogue's code page cannot hold is named before anything is asked or written.
    const std::pair<const QString &, const char16_t *> texts[] = {
        {typed.nazwa, u"Nazwa towaru"}, {typed.sww, u"PKWiU"}, {typed.jm, u"JM"}, {typed.stawka, u"Stawka VAT"}};
    for (const auto &[text, label] : texts)
        if (const QString bad = cp1250::firstUnencodable(text); !bad.isEmpty())
            throw data::EngineError(cp1250::refusedCharacterMessage(bad, QString::fromUtf16(label)));
    QString question = QStringLiteral("Dodać towar do listy?");
    if (tooLong)
        question += QStringLiteral("\r\n\r\nNazwa ma %1 znaków, a kartoteka towarów przechowuje tylko pierwsze %2. "
                                   "W kartotece nie zostanie zapisana końcówka nazwy:\r\n„%3”\r\n"
                                   "Na dokumencie nazwa pozostanie cała.")
                        .arg(typed.nazwa.size())
                        .arg(width)
                        .arg(typed.nazwa.mid(width));
    if (m_prompt.ask(Prompt::Icon::Question, question, Prompt::Button::Ok | Prompt::Button::Cancel,
                     QStringLiteral("?")) != Prompt::Button::Ok)
        return false;
    m_towary.append();
    try {
        m_towary.field(QStringLiteral("NAZWA")).setString(kept);
        m_towary.field(QStringLiteral("SWW")).setString(typed.sww);
        m_towary.field(QStringLiteral("JM")).setString(typed.jm);
        m_towary.field(QStringLiteral("STAWKA")).setString(typed.stawka);
        m_towary.field(QStringLiteral("CENABR")).setDouble(typed.cenaBrutto);
        m_towary.post();
    } catch (...) {
        // A half-written product would be posted by the table's next move.
        m_towary.cancel();
        throw;
    }
    return true;
}
