#pragma once
// The application object: what several windows share (data directory, settings, the table handles,
// the document, the report engine). The main window owns it; dialogs receive it.

#include <QDate>
#include <QString>
#include <memory>

namespace report {
class Engine;
}
class Document;
class MemTable;
class DocumentHeader;
class TDM;
class Prompt;
class Settings;

class AppContext {
public:
    // The main window's settings section, shared by the configuration dialog and the line handlers.
    static constexpr const char *MainSection = "frmMain";

    AppContext(QString dataDir, Prompt &prompt);
    ~AppContext();
    AppContext(const AppContext &) = delete;
    AppContext &operator=(const AppContext &) = delete;

    // The data directory with a trailing separator.
    const QString &KatalogProgramu() const { return m_dataDir; }
    // A file in the data directory, found without regard to letter case.
    QString dataFile(const QString &name) const;

    Settings &settings() { return *m_settings; }
    Prompt &prompt() { return m_prompt; }
    // The document being edited: its lines, VAT summary, total and calculation mode.
    Document &document() { return *m_document; }
    // The data module: the engine with its switches, the dictionary and the stored table handles
    // (tbTowary, tbKontrah, tbRejestr, tbFakturyPoz, tbWydrukiArch).
    TDM &dm() { return *m_dm; }
    // The document's header: customer, number, dates, payment; "Nowa Faktura".
    DocumentHeader &header() { return *m_header; }

    // The report engine every printout goes through; it holds one template or prepared report at a time.
    report::Engine &report() { return *m_report; }
    // The sales report's rows and its one header record, filled by the sales report and printed.
    MemTable &tbRaport() { return *m_raport; }
    MemTable &tbRaportNaglowek() { return *m_raportNaglowek; }

    // The sale date's display format, also the report variable FORMATDATY.
    const QString &FormatDaty() const { return m_formatDaty; }
    void setFormatDaty(const QString &format) { m_formatDaty = format; }
    // Start and end of the register's last date filter (report variables DATA1 and DATA2); the zero
    // date 1899-12-30 until a date filter has been applied in this run.
    QDate RejestrData1() const { return m_rejestrData1; }
    QDate RejestrData2() const { return m_rejestrData2; }
    void setRejestrData1(QDate date) { m_rejestrData1 = date; }
    void setRejestrData2(QDate date) { m_rejestrData2 = date; }

private:
    QString m_dataDir;
    Prompt &m_prompt;
    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<TDM> m_dm; // before the document: windows may read tables while the document dies
    std::unique_ptr<Document> m_document;
    std::unique_ptr<DocumentHeader> m_header;
    std::unique_ptr<MemTable> m_raport;
    std::unique_ptr<MemTable> m_raportNaglowek;
    std::unique_ptr<report::Engine> m_report; // last: its data sources read the tables above
    QString m_formatDaty = QStringLiteral("yyyy-MM-dd");
    QDate m_rejestrData1{1899, 12, 30};
    QDate m_rejestrData2{1899, 12, 30};
};
