// norvata-cli import-invoice: one document given as JSON, typed into the document and header the main
// window uses and saved to the register by the same save.
#include "app/appcontext.h"
#include "app/document.h"
#include "app/header.h"
#include "app/registerstore.h"
#include "cli/cli.h"
#include "cli/jsondocument.h"
#include "cli/session.h"
#include "config/settings.h"
#include "data/datamodule.h"
#include "data/engineerror.h"
#include "data/table.h"

#include <QJsonValue>

using namespace json;

namespace {

QDate dateOf(const QJsonObject &root, const QString &key, bool required)
{
    // An absent or null optional key gives an invalid date. A required key must hold a string in
    // yyyy-MM-dd form; anything else throws InputError naming the key.
    const QJsonValue v = root.value(key);
    if ((v.isUndefined() || v.isNull()) && !required)
        return {};
    const QDate d = v.isString() ? QDate::fromString(v.toString(), QStringLiteral("yyyy-MM-dd")) : QDate();
    if (!d.isValid())
        throw InputError{QStringLiteral("%1: oczekiwana data rrrr-mm-dd").arg(key)};
    return d;
}

int termOf(const QJsonObject &root)
{
    // An absent term means 0 days.
    const QJsonValue v = root.value(u"termin"_qs);
    if (v.isUndefined())
        return 0;
    bool ok = false;
    // A JSON number must be a whole number of days that is not negative; 2.5 is rejected. A string
    // is trimmed and parsed, so " 14 " gives 14. A null value parses as an empty string and is
    // rejected.
    const int days = v.isDouble() ? v.toInt(-1) : v.toString().trimmed().toInt(&ok);
    if ((v.isDouble() && (days < 0 || days != v.toDouble())) || (!v.isDouble() && (!ok || days < 0)))
        throw InputError{QStringLiteral("termin: oczekiwana liczba dni")};
    return days;
}

// The document's mode is stored in the settings whenever it changes; an import keeps the user's choice.
class KeepMode {
public:
    explicit KeepMode(Settings &settings)
        : m_settings(settings), m_had(settings.hasKey(u"frmMain"_qs, u"ObliczeniaBrutto"_qs)),
          m_value(settings.readString(u"frmMain"_qs, u"ObliczeniaBrutto"_qs))
    {
    }
    ~KeepMode()
    {
        if (m_had)
            m_settings.writeString(u"frmMain"_qs, u"ObliczeniaBrutto"_qs, m_value);
        else
            m_settings.removeKey(u"frmMain"_qs, u"ObliczeniaBrutto"_qs);
    }
    KeepMode(const KeepMode &) = delete;
    KeepMode &operator=(const KeepMode &) = delete;

private:
    Settings &m_settings;
    bool m_had;
    QString m_value;
};

int fail(CliContext &ctx, QString message)
{
    // "\r\n" is replaced before the single characters, so one line break becomes one space, not
    // two. The message stays on one line.
    message.replace(u"\r\n"_qs, u" "_qs).replace(u'\n', u' ').replace(u'\r', u' ');
    ctx.err << "norvata-cli import-invoice: " << message << '\n';
    return ExitFailed;
}

} // namespace

int runImportInvoice(CliContext &ctx, const QStringList &args)
{
    QString file;
    bool replace = false;
    for (const QString &a : args) {
        // --replace may appear anywhere. The first argument that is not an option, or "-", names
        // the file, and a second such argument is rejected.
        if (a == u"--replace"_qs)
            replace = true;
        else if (file.isEmpty() && (!a.startsWith(u"--"_qs) || a == u"-"_qs))
            file = a;
        else
            return usageError(ctx, QStringLiteral("import-invoice: unknown argument ") + a);
    }
    if (file.isEmpty())
        return usageError(ctx, QStringLiteral("import-invoice needs one FILE.json, or - for standard input"));

    QJsonObject root;
    try {
        root = readObject(file);
        checkKeys(root,
                  {u"numer"_qs, u"kontrahent"_qs, u"data_faktury"_qs, u"data_sprzedazy"_qs, u"data_sprzedazy2"_qs,
                   u"platnosc"_qs, u"termin"_qs, u"uwagi"_qs, u"brutto"_qs, u"fpr"_qs, u"pozycje"_qs},
                  {});
        // The four keys every document needs are checked after the allowed-key check, so a
        // misspelt key is reported as unknown.
        for (const char16_t *key : {u"numer", u"kontrahent", u"data_faktury", u"data_sprzedazy"})
            if (!root.contains(QString::fromUtf16(key)))
                throw InputError{QStringLiteral("brak pola \"%1\"").arg(QString::fromUtf16(key))};
    } catch (const InputError &e) {
        return fail(ctx, e.what);
    }

    CliSession session(ctx);
    // Any question the save asks is answered Ok with --replace and Cancel without it.
    session.prompt().answer = replace ? Prompt::Button::Ok : Prompt::Button::Cancel;
    if (!session.open())
        return ExitFailed;
    AppContext &app = session.app();
    // Built before the document's mode can change. It restores the setting when the function
    // returns, on every path.
    const KeepMode keepMode(app.settings());
    Document &doc = app.document();
    DocumentHeader &header = app.header();
    try {
        // The header as the user fills it in; no limit on lengths here, the save names what does not fit.
        header.setNumer(text(root.value(u"numer"_qs), u"numer"_qs, 1 << 16, true));
        header.setDataFaktury(dateOf(root, u"data_faktury"_qs, true));
        header.setDataSprzedazy(dateOf(root, u"data_sprzedazy"_qs, true));
        const QDate second = dateOf(root, u"data_sprzedazy2"_qs, false);
        header.setDodatkowaData(second.isValid());
        header.setDataSprzedazy2(second);
        if (root.contains(u"platnosc"_qs))
            header.setPlatnosc(text(root.value(u"platnosc"_qs), u"platnosc"_qs, 1 << 16, false));
        header.setTermin(termOf(root));
        header.setUwagi(root.contains(u"uwagi"_qs) ? text(root.value(u"uwagi"_qs), u"uwagi"_qs, 1 << 16, false)
                                                   : QString());

        // The customer must be in the catalogue: picked there as the customer list picks it.
        const QString skrot = text(root.value(u"kontrahent"_qs), u"kontrahent"_qs, 1 << 16, false);
        data::Table &kontrah = app.dm().tbKontrah;
        // The filter is cleared and SKROT is set as the order, so the seek looks through the whole
        // catalogue.
        kontrah.setFilter({});
        kontrah.setOrder(u"SKROT"_qs);
        const int width = kontrah.fieldWidth(u"SKROT"_qs);
        // The key is padded to the field's width; for example, "ABC" in a 15-wide field is sought
        // as ABC followed by 12 spaces. An empty name, or one longer than the field, counts as not
        // found.
        if (skrot.isEmpty() || skrot.size() > width || !kontrah.seek(skrot.leftJustified(width))) {
            ctx.err << "Proszę wybrać kontrahenta przed zapisem dokumentu.\n";
            return ExitFailed;
        }
        header.customerPicked(skrot);

        // Without "brutto" the document keeps its current mode. Without "fpr" the flag is off.
        doc.setObliczeniaBrutto(flag(root, u"brutto"_qs, doc.ObliczeniaBrutto()));
        doc.setNaliczajFPR(flag(root, u"fpr"_qs, false));
        session.prompt().messages.clear();
        typeLines(doc, session.prompt(), root);
    } catch (const InputError &e) {
        return fail(ctx, e.what);
    } catch (const std::exception &e) {
        return fail(ctx, QString::fromUtf8(e.what()));
    }

    // Messages are cleared before the save, so printMessages shows only what the save reported.
    session.prompt().messages.clear();
    if (!RegisterStore(app).ZapiszRejestr()) {
        session.printMessages();
        return ExitFailed;
    }
    // On success the document's value is printed with two decimals.
    ctx.out << doc.Wartosc().toString(2) << '\n';
    return ExitOk;
}
