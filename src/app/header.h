#pragma once
// The document header: customer, number, dates, payment form and term, notes, copies; "Nowa Faktura"
// and the payment forms list. The main window shows these values and writes the user's changes here;
// saving reads them and the register writes them when it reopens a document.

#include <QDate>
#include <QObject>
#include <QStringList>
#include <functional>

class Document;
class Prompt;
class Settings;

namespace data {
class Table;
}

class DocumentHeader : public QObject {
    Q_OBJECT
public:
    // Reads and writes the section "frmMain" of `settings` at each use.
    DocumentHeader(Settings &settings, Prompt &prompt, Document &document, QObject *parent = nullptr);
    ~DocumentHeader() override;

    // Customer field: the SKROT of the picked customer. Only a pick in the customer list sets
    // KontrahentWybrany; saving refuses a document without one.
    const QString &odbiorca() const { return m_odbiorca; }
    bool KontrahentWybrany() const { return m_kontrahentWybrany; }
    // The customer list closed with OK; its table stands on the customer whose SKROT is given.
    void customerPicked(const QString &skrot);
    // Reopening a saved document: the customer table goes to the stored customer (tag SKROT, the key
    // padded to the field's width), or past its end when the customer is gone, and the field shows the
    // stored text. KontrahentWybrany stays as it is.
    void showSavedCustomer(data::Table &customers, const QString &kontrah);

    const QString &numer() const { return m_numer; }
    void setNumer(const QString &text);

    QDate dataSprzedazy() const { return m_dataSprzedazy; }
    void setDataSprzedazy(QDate date);
    // Second sale date: only used while "Dodatkowa data" is checked.
    QDate dataSprzedazy2() const { return m_dataSprzedazy2; }
    void setDataSprzedazy2(QDate date);
    bool dodatkowaData() const { return m_dodatkowaData; }
    void setDodatkowaData(bool on);
    // Invoice date: its month and year feed the number pattern.
    QDate dataFaktury() const { return m_dataFaktury; }
    void setDataFaktury(QDate date);
    // "Trzymaj datę": "Nowa Faktura" leaves the dates alone.
    bool trzymajDate() const { return m_trzymajDate; }
    void setTrzymajDate(bool on);

    int termin() const { return m_termin; }
    void setTermin(int days);
    const QString &uwagi() const { return m_uwagi; }
    void setUwagi(const QString &text);
    int ilekopii() const { return m_ilekopii; }
    void setIlekopii(int copies); // kept within 1 to 9

    // Payment form: the field's text and the list entry selected, -1 for none. Text equal to an entry
    // selects it, so an existing form typed again is not added twice.
    const QString &platnosc() const { return m_platnosc; }
    int platnoscIndex() const { return m_platnoscIndex; }
    const QStringList &paymentForms() const { return m_forms; }
    void setPlatnosc(const QString &text);
    void selectPayment(int index);
    // The field lost the focus: text that no entry holds is added at the end and selected.
    void leavePaymentField();
    // "Usuń" of the field's menu: removes the selected entry and clears the text; with none selected,
    // only clears the text.
    void removePayment();
    // The list from and to the setting "FormyPlatnosci".
    void loadPaymentForms();
    void storePaymentForms() const;

    // The number pattern expanded with the counter and the invoice date's month and year. A pattern
    // that cannot be expanded shows the error box and gives the pattern with the placeholders replaced
    // by their directives.
    QString FormatujNumer(const QString &pattern, int counter);

    // "Nowa Faktura": asks about an unsaved document (Cancel ends here and returns false), empties the
    // lines, clears the customer, resets the dates unless kept, assigns the next number when numbering
    // is automatic, applies "NALICZAJFPR" and forgets the picked customer.
    bool btnNowyClick();
    // Saving the document to the register, run by the question's Yes. Unset: Yes goes on as No does.
    void setSaver(std::function<void()> save) { m_save = std::move(save); }

signals:
    // Any value above changed; the window shows them again.
    void changed();
    void paymentFormsChanged();

private:
    template <typename T> void assign(T &member, const T &value);

    Settings &m_settings;
    Prompt &m_prompt;
    Document &m_document;
    std::function<void()> m_save;

    QString m_odbiorca;
    bool m_kontrahentWybrany = false;
    QString m_numer;
    QDate m_dataSprzedazy;
    QDate m_dataSprzedazy2;
    bool m_dodatkowaData = false;
    QDate m_dataFaktury;
    bool m_trzymajDate = false;
    QString m_platnosc;
    int m_platnoscIndex = -1;
    QStringList m_forms;
    int m_termin = 0;
    QString m_uwagi;
    int m_ilekopii = 1;
};
