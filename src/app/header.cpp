#include "app/header.h"

#include "app/appcontext.h"
#include "app/document.h"
#include "app/numbering.h"
#include "app/paymentforms.h"
#include "config/settings.h"
#include "core/prompt.h"
#include "core/trace.h"
#include "data/table.h"

#include <algorithm>
#include <exception>

namespace {

const QString kMain = QString::fromLatin1(AppContext::MainSection);

} // namespace

DocumentHeader::DocumentHeader(Settings &settings, Prompt &prompt, Document &document, QObject *parent)
    : QObject(parent), m_settings(settings), m_prompt(prompt), m_document(document),
      m_dataSprzedazy(QDate::currentDate()), m_dataSprzedazy2(QDate::currentDate()),
      m_dataFaktury(QDate::currentDate()), m_platnosc(QStringLiteral("Gotówka"))
{
}

DocumentHeader::~DocumentHeader() = default;

template <typename T> void DocumentHeader::assign(T &member, const T &value)
{
    if (member == value)
        return;
    member = value;
    emit changed();
}

void DocumentHeader::customerPicked(const QString &skrot)
{
    m_kontrahentWybrany = true;
    m_odbiorca = skrot;
    emit changed();
}

void DocumentHeader::showSavedCustomer(data::Table &customers, const QString &kontrah)
{
    customers.setOrder(1);
    // The whole stored key: a shorter SKROT must not land on a longer one that begins the same way. A
    // customer no longer in the catalogue leaves the table past its end, so the printouts show no buyer
    // rather than the customer a soft seek would land on.
    if (!customers.seek(kontrah.leftJustified(customers.fieldWidth(QStringLiteral("SKROT")), u' ')))
        customers.goTo(0);
    assign(m_odbiorca, kontrah);
}

void DocumentHeader::setNumer(const QString &text)
{
    assign(m_numer, text);
}
void DocumentHeader::setDataSprzedazy(QDate date)
{
    assign(m_dataSprzedazy, date);
}
void DocumentHeader::setDataSprzedazy2(QDate date)
{
    assign(m_dataSprzedazy2, date);
}
void DocumentHeader::setDodatkowaData(bool on)
{
    assign(m_dodatkowaData, on);
}
void DocumentHeader::setDataFaktury(QDate date)
{
    assign(m_dataFaktury, date);
}
void DocumentHeader::setTrzymajDate(bool on)
{
    assign(m_trzymajDate, on);
}
void DocumentHeader::setTermin(int days)
{
    assign(m_termin, days);
}
void DocumentHeader::setUwagi(const QString &text)
{
    assign(m_uwagi, text);
}
void DocumentHeader::setIlekopii(int copies)
{
    assign(m_ilekopii, std::clamp(copies, 1, 9));
}

void DocumentHeader::setPlatnosc(const QString &text)
{
    if (text == m_platnosc && (m_platnoscIndex < 0 || m_forms.value(m_platnoscIndex) == text))
        return;
    m_platnosc = text;
    m_platnoscIndex = text.isEmpty() ? -1 : int(m_forms.indexOf(text));
    emit changed();
}

void DocumentHeader::selectPayment(int index)
{
    if (index < 0 || index >= m_forms.size())
        return;
    m_platnoscIndex = index;
    m_platnosc = m_forms[index];
    emit changed();
}

void DocumentHeader::leavePaymentField()
{
    if (m_platnosc.isEmpty() || m_platnoscIndex >= 0)
        return;
    m_forms.append(m_platnosc);
    m_platnoscIndex = int(m_forms.size()) - 1;
    emit paymentFormsChanged();
    emit changed();
}

void DocumentHeader::removePayment()
{
    // The text goes with the entry: leaving the field would otherwise add it straight back.
    if (m_platnoscIndex >= 0) {
        m_forms.removeAt(m_platnoscIndex);
        emit paymentFormsChanged();
    }
    m_platnoscIndex = -1;
    m_platnosc.clear();
    emit changed();
}

void DocumentHeader::loadPaymentForms()
{
    m_forms = readPaymentForms(
        m_settings.readString(kMain, QStringLiteral("FormyPlatnosci"), QString::fromUtf16(defaultPaymentForms())));
    m_platnoscIndex = m_platnosc.isEmpty() ? -1 : int(m_forms.indexOf(m_platnosc));
    emit paymentFormsChanged();
    emit changed();
}

void DocumentHeader::storePaymentForms() const
{
    m_settings.writeString(kMain, QStringLiteral("FormyPlatnosci"), writePaymentForms(m_forms));
}

QString DocumentHeader::FormatujNumer(const QString &pattern, int counter)
{
    NV_TRACE("FormatujNumer");
    const FormattedNumber number = ::FormatujNumer(pattern, counter, m_dataFaktury.month(), m_dataFaktury.year());
    if (!number.ok)
        m_prompt.error(numberPatternErrorText(), QStringLiteral("Norvata"));
    return number.text;
}

bool DocumentHeader::btnNowyClick()
{
    NV_TRACE("btnNowyClick");
    if (!m_document.Wartosc().isZero() && !m_document.Zapisany()) {
        const Prompt::Button answer =
            m_prompt.ask(Prompt::Icon::Question,
                         QStringLiteral("Dokument nie został zapisany.\r\nCzy chcesz go zapisać w rejestrze ?"),
                         Prompt::Button::Yes | Prompt::Button::No | static_cast<int>(Prompt::Button::Cancel));
        if (answer == Prompt::Button::Cancel)
            return false;
        if (answer == Prompt::Button::Yes && m_save) {
            // The new document starts whatever saving did; a failed save has told the user why.
            try {
                m_save();
            } catch (const std::exception &e) {
                m_prompt.error(QString::fromUtf8(e.what()));
            }
        }
    }
    m_document.clearLines();
    m_odbiorca.clear();
    if (!m_trzymajDate) {
        const QDate today = QDate::currentDate();
        m_dataSprzedazy = today;
        if (m_dodatkowaData)
            m_dataSprzedazy2 = today;
        m_dataFaktury = today;
    }
    if (m_settings.readFlag(kMain, QStringLiteral("AutoNumeracja"), true)) {
        const int n = m_settings.readInteger(kMain, QStringLiteral("NumerFaktury"), 1);
        m_numer = FormatujNumer(m_settings.readString(kMain, QStringLiteral("FormatNumeru"), u"%NUMER%/%ROK%"_qs), n);
        m_settings.writeInteger(kMain, QStringLiteral("NumerFaktury"), n + 1);
    }
    m_document.setNaliczajFPR(m_settings.readFlag(kMain, QStringLiteral("NALICZAJFPR"), true));
    m_kontrahentWybrany = false;
    emit changed();
    return true;
}
