#pragma once
// The document being edited: its lines, the VAT summary, the total, the calculation mode and the FPR charge.

// Qt's headers come before money.h: moc cannot parse <compare> when it is the first header it meets.
#include <QObject>
#include <QString>

#include "core/money.h"

#include <memory>

class MemTable;
class Prompt;
class QLocale;
class Settings;

// Fields of tbPozycje, in table order.
namespace LineField {
enum : int { NAZWA, SWW, ILOSC, JM, STAWKA, CENABR, CENAN, WARTBRUTTO, WARTVAT, WARTNETTO };
}
// Fields of tbVAT, in table order.
namespace VatField {
enum : int { STAWKA, NETTO, VAT, BRUTTO, NAZWA };
}

// Every amount goes through Money and Zaokraglij2. Floating line fields (ILOSC, CENABR, WART*) enter a
// calculation with four decimals; products of such numbers are exact and divisions run in extended
// precision, and Zaokraglij2 then decides on the result.
class Document : public QObject {
    Q_OBJECT
public:
    // Reads the section "frmMain" of `settings` at each use; the price warning goes to `prompt`.
    Document(Settings &settings, Prompt &prompt, QObject *parent = nullptr);
    ~Document() override;

    MemTable &tbPozycje() { return *m_lines; }
    const MemTable &tbPozycje() const { return *m_lines; }
    MemTable &tbVAT() { return *m_vat; }
    const MemTable &tbVAT() const { return *m_vat; }

    Money Wartosc() const { return m_wartosc; }
    // Also announces the total label's text.
    void setWartosc(Money value);
    // The total label's text: two decimals with the locale's separator, no grouping, a trailing space.
    QString totalText() const;
    static QString formatTotal(Money value, const QLocale &locale);

    bool Zapisany() const { return m_zapisany; }
    void setZapisany(bool value) { m_zapisany = value; }
    // The guard that keeps the price coupling from reacting to the writes of a calculation. The product
    // catalogue's coupling shares it.
    bool WTrakcieObliczen() const { return m_wTrakcieObliczen; }
    void setWTrakcieObliczen(bool value) { m_wTrakcieObliczen = value; }

    bool ObliczeniaBrutto() const { return m_obliczeniaBrutto; }
    // A new value is stored in the settings, announced with the status text, and every line is
    // recalculated from the new mode's price.
    void setObliczeniaBrutto(bool value);
    void toggleObliczeniaBrutto() { setObliczeniaBrutto(!m_obliczeniaBrutto); }
    // " Obliczenia od cen brutto" or " Obliczenia od cen netto".
    QString statusText() const;

    bool NaliczajFPR() const { return m_naliczajFPR; }
    void setNaliczajFPR(bool value);

    // Setting "DomyslnaStawka", default 23; a negative value counts as 0.
    int defaultRate() const;
    // Writes the setting when the value differs from the stored one.
    void setDefaultRate(int value);

    // Rebuilds tbVAT from the posted lines and returns the document total; Wartosc is left alone.
    Money PrzeliczVAT();
    // Puts every line into edit state and posts it again, then recomputes the total.
    void PrzeliczPozycje();
    // 0.1 % of the lines' exact net sum, rounded to cents and then to whole złoty. Charged by saving
    // while NaliczajFPR is on.
    Money fprCharge() const;

    // A price typed by the user into CENABR or CENAN of the current line (which enters edit state if
    // needed): blanks removed, read with the locale's decimal separator. Text that is no number, or a
    // value too large to calculate with, sets the field to 0, shows a warning and returns false.
    bool enterPrice(int field, const QString &text, const QLocale &locale);
    // A quantity typed into ILOSC of the current line: blanks removed, read with the locale's decimal
    // separator and kept with the places the grid shows (setting "IloscFormat"), so that the quantity
    // the line is computed from is the one the user sees. Empty text clears it; text that is no number
    // leaves the field as it was, shows a warning and returns false.
    bool enterQuantity(const QString &text, const QLocale &locale);

    // The window's line commands: a new line with its defaults; deleting the current line (or dropping
    // the one being inserted); completing the line being edited, posted when it has a name, else dropped;
    // and emptying the document.
    void addLine();
    // Down on the last line of the grid: the line being typed is completed as leaving a row completes it
    // (a line without a name is dropped) and a new line started. Nothing happens on a new line that has
    // no name yet; false then.
    bool startNextLine();
    void deleteLine();
    void completeLine();
    void clearLines();

    // A rate text read as a whole number of percent: blanks around it ignored, anything else (zw, np,
    // 23%, 8,5) and negative numbers count as 0.
    static int rateOf(QStringView stawka);

signals:
    void totalChanged(const QString &text);
    void modeChanged(const QString &statusText);
    void linesChanged();
    void fprChanged(bool on);

private:
    void newLineDefaults();
    void couplePrices(int changedField);
    void calculateLine();
    void afterLinePosted();
    void afterLineDeleted();
    void recalculateTotal();

    Settings &m_settings;
    Prompt &m_prompt;
    std::unique_ptr<MemTable> m_lines;
    std::unique_ptr<MemTable> m_vat;
    Money m_wartosc;
    bool m_zapisany = true;
    bool m_wTrakcieObliczen = false;
    bool m_obliczeniaBrutto = false;
    bool m_naliczajFPR = false;
    bool m_batch = false; // while every line is posted again, the summary is rebuilt once at the end
};
