#pragma once
// What the configuration dialog shows and saves: every setting of the main window's section and the
// print type list, loaded from the store and saved back as one step.

#include <QString>
#include <QStringList>
#include <array>

class AppContext;

// The date formats offered, by position, and the sample each shows.
struct DateFormatChoice {
    const char *format;
    const char *sample;
};
inline constexpr std::array<DateFormatChoice, 4> kDateFormats{{{"yyyy-MM-dd", "2011-06-21"},
                                                               {"dd-MM-yyyy", "21-06-2011"},
                                                               {"dd MMMM yyyy", "21 czerwiec 2011"},
                                                               {"MMMM yyyy", "czerwiec 2011"}}};
// The rates offered as the default one, in the order shown.
inline constexpr std::array<const char *, 7> kDefaultRates{"23", "8", "5", "0", "22", "7", "3"};

struct Options {
    // Text fields of the tabs "Ustawienia podstawowe" and "Dane firmy", each stored under its own name.
    static const QStringList &textFields();

    QStringList texts;            // in the order of textFields()
    QString domyslnaJm;           // "DomyslnaJm", shown in the field cbDomyslnaJm; saved under both names
    bool obliczeniaBrutto = true; // the document's current mode
    bool podglad = true;
    bool zapisWydrukow = true;
    int formatDaty = 0;  // position in kDateFormats, -1 when the stored format is none of them
    QString stawka;      // one of kDefaultRates, empty when none is selected
    int iloscFormat = 2; // 0 to 4
    QString numerFaktury = QStringLiteral("1");
    QString formatNumeru = QStringLiteral("%NUMER%/%ROK%");
    bool autoNumeracja = false;
    bool cenaInfo = false;
    bool malyPodatnik = false;
    bool naliczajFPR = false;
    bool sposobTerminu = true;
    bool dataSprzedazy2 = false;
    bool pelnyEkran = true;
    QStringList wydruki; // lines of "wydruki.txt" as written

    QString text(const QString &field) const;
    void setText(const QString &field, const QString &value);
    bool operator==(const Options &) const = default;
};

// The dialog's values as the store and the document hold them now; a fresh installation shows automatic
// numbering and the FPR charge off.
Options WczytajKonfig(AppContext &ctx);

// The date format "Zapisz" stores: the chosen one, or with none chosen the stored format when it shows a
// date, else "yyyy-MM-dd".
QString chosenDateFormat(int position, const QString &stored);

// "Zapisz": the print type list into "wydruki.txt", then every key of the main window's section in one
// write of the settings file; then the document's calculation mode and the date format follow. Nothing
// is written when a value cannot be stored (a character Windows-1250 lacks): false, with the Polish reason
// in `error`. A list written before the settings failed stays written.
bool ZapiszKonfig(AppContext &ctx, const Options &options, QString *error);
