#pragma once
// The JPK_VAT(3) file (structure "JPK_VAT (3)", schema variant 1-1) as typed elements, written in the
// schema's element order.

#include "core/money.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <map>
#include <optional>
#include <vector>

class QIODevice;

namespace jpk {

// The target namespace of the schema; the root's default namespace, so no element carries a prefix.
QString targetNamespace();

// An amount as the file writes it: plain decimal with "." whatever the locale, no thousands separator,
// no trailing zeros after the point and no point for whole numbers (1230.5, 100, 0, -12.34).
QString formatAmount(Money value);
// A date as the file writes it: yyyy-MM-dd.
QString formatDate(QDate date);

// The amount elements K_n of a row, written in the order of their numbers.
using Kwoty = std::map<int, Money>;

struct TXMLTNaglowek_KodFormularza {
    QString Text = QStringLiteral("JPK_VAT");
    QString kodSystemowy = QStringLiteral("JPK_VAT (3)");
    QString wersjaSchemy = QStringLiteral("1-1");
};

struct TXMLTNaglowek {
    TXMLTNaglowek_KodFormularza KodFormularza;
    int WariantFormularza = 3;
    int CelZlozenia = 0;
    QString DataWytworzeniaJPK; // yyyy-MM-ddThh:mm:ss with optional fraction
    QDate DataOd;
    QDate DataDo;
    QString NazwaSystemu;
};

struct TXMLJPK_Podmiot1 {
    QString NIP;
    QString PelnaNazwa;
    std::optional<QString> Email;
};

struct TXMLJPK_SprzedazWiersz {
    qint64 LpSprzedazy = 0;
    QString NrKontrahenta;
    QString NazwaKontrahenta;
    QString AdresKontrahenta;
    QString DowodSprzedazy;
    QDate DataWystawienia;
    std::optional<QDate> DataSprzedazy;
    Kwoty K; // K_10 to K_39
};
using TXMLJPK_SprzedazWierszList = std::vector<TXMLJPK_SprzedazWiersz>;

struct TXMLJPK_SprzedazCtrl {
    qint64 LiczbaWierszySprzedazy = 0;
    Money PodatekNalezny;
};

struct TXMLJPK_ZakupWiersz {
    qint64 LpZakupu = 0;
    QString NrDostawcy;
    QString NazwaDostawcy;
    QString AdresDostawcy;
    QString DowodZakupu;
    QDate DataZakupu;
    std::optional<QDate> DataWplywu;
    Kwoty K; // K_43 to K_50
};
using TXMLJPK_ZakupWierszList = std::vector<TXMLJPK_ZakupWiersz>;

struct TXMLJPK_ZakupCtrl {
    qint64 LiczbaWierszyZakupow = 0;
    Money PodatekNaliczony;
};

// The root element JPK. The sales part (rows and their control totals) is written when SprzedazCtrl is
// set, the purchase part when ZakupCtrl is.
struct TXMLJPK {
    TXMLTNaglowek Naglowek;
    TXMLJPK_Podmiot1 Podmiot1;
    TXMLJPK_SprzedazWierszList SprzedazWiersz;
    std::optional<TXMLJPK_SprzedazCtrl> SprzedazCtrl;
    TXMLJPK_ZakupWierszList ZakupWiersz;
    std::optional<TXMLJPK_ZakupCtrl> ZakupCtrl;

    // The document as UTF-8 XML with its declaration.
    QByteArray toXml() const;
    // Writes toXml() to an open device; false when the device refused the bytes.
    bool write(QIODevice &device) const;
};

// A new, empty document with its root element in the schema's namespace.
TXMLJPK BindJpkDocument();

} // namespace jpk
