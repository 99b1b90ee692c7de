#pragma once
// The data module: the alias, the structure dictionary, the structure check and upgrade that run
// before a stored table opens, and the index step.

#include "data/engine.h"
#include "data/table.h"

#include <QString>
#include <functional>
#include <optional>

class Prompt;

class TDM {
public:
    // Names of the four index files the index step keeps present.
    static const QStringList &indexFiles();

    TDM(const QString &dataPath, Prompt &prompt);
    ~TDM();
    TDM(const TDM &) = delete;
    TDM &operator=(const TDM &) = delete;

    data::Engine ApolloDB1;
    data::Table tbPliki;
    data::Table tblTemp;  // tests, creates and rebuilds the table being opened (full paths)
    data::Table tblTemp2; // reads the previous copy during a rebuild
    // The main window's table handles, bound to the alias; the structure check runs before each opens.
    data::Table tbTowary;
    data::Table tbKontrah;
    data::Table tbRejestr;
    data::Table tbFakturyPoz;
    data::Table tbWydrukiArch;

    // Start-up opening: PLIKI, then the five handles in that order. An engine error on one table is
    // shown with its message and the rest still open. True when every table opened.
    // A data directory the program cannot write in is said once, with the reason; every table then opens
    // read-only as it is (nothing is created, upgraded or indexed) and what could not be opened is named
    // in that one message.
    bool openTables();
    // The data directory refused a write at start: the tables are open read-only.
    bool readOnly() const { return m_readOnly; }
    // Why a file cannot be created in the data directory, in Polish; none when it can.
    std::optional<QString> writeRefusal() const;

    // The before-open hook of the five handles: creates a missing file from the dictionary, rebuilds one
    // whose fields differ from it.
    void CheckNOpen(data::Table &table);
    bool CheckDBFileExists(const data::Table &table) const;
    // True when every dictionary field of the table exists in `opened` with the dictionary's width.
    bool CheckStruct(const data::Table &table, data::Table &opened);
    // Rebuilds the table to the dictionary's layout and carries its records over; the previous files
    // stay as NAME_old.dbf / NAME_old.fpt. False when the table was left as it was.
    bool UpgradeTable(const data::Table &table);

    // Recreates each of the four index files that is missing, then sets the four tables to tag 1.
    void SprawdzIndeksy();
    // The configuration dialog's rebuild: closes every table, deletes the four index files, runs the
    // index step.
    void OdtworzIndeksy();

    // Each action taken (created, rebuilt, index built), for the headless check's report.
    std::function<void(const QString &)> onAction;

private:
    static QString tableNameOf(const data::Table &table);
    QString dataFile(const QString &name) const;
    bool queryDictionary(const QString &name);
    bool createFromDictionary(const QString &name, const QString &path);
    void ensurePlikiOpen();
    void openRepairingIndex(data::Table &table);
    void report(const QString &text);

    Prompt &m_prompt;
    bool m_readOnly = false;
};
