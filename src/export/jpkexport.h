#pragma once
// EksportujJPK: the sales documents of one month of the register written as a JPK_VAT(3) file.

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>

#include <functional>

class AppContext;

class JpkExport {
public:
    enum class Outcome {
        Written,           // "Plik zapisany."
        WrittenWithErrors, // written, but error lines were listed: the closing message is the warning
        NotWritten,        // refused, nothing in the month, or the file could not be written
    };

    // The folder beside the program that the dialog browses and opens after an export.
    static constexpr const char *Folder = "jpk_eksport";
    // The range of months the schema accepts for DataOd and DataDo.
    static QDate firstPeriod() { return QDate(2016, 7, 1); }
    static QDate lastPeriod() { return QDate(2029, 12, 1); }

    explicit JpkExport(AppContext &context);

    // Exports the month of `okres` (any day of it) with the purpose number `cel` (0 to 99) into `fileName`
    // (a relative name is taken in the process's current folder). The lines of the message box are passed
    // to `onLine` as they come; the closing message goes through the application's Prompt.
    Outcome EksportujJPK(QDate okres, int cel, const QString &fileName);

    // Message box lines.
    std::function<void(const QString &line)> onLine;
    // The two clock readings of DataWytworzeniaJPK.
    std::function<QDate()> currentDate = [] { return QDate::currentDate(); };
    std::function<QTime()> currentTime = [] { return QTime::currentTime(); };

    // The seller's NIP from the setting: "-" removed, blanks trimmed, then the ten characters after a
    // leading "PL".
    static QString sellerNip(const QString &fnip);
    // A customer's NIP: every "-" and blank removed; "brak" when nothing is left.
    static QString customerNip(const QString &nip);
    // The query selecting the documents issued from `from` to `to`, both inclusive.
    static QString periodQuery(QDate from, QDate to);

private:
    AppContext &m_ctx;
};
