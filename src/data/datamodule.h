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

    // Start-up opening: first a change a stopped process left unfinished is undone (and the user told once),
    // then PLIKI and the five handles in that order. An engine error on one table is shown with its message
    // and the rest still open; a table opened read-only because of damage is shown as an error too. True
    // when every table opened writable.
    // A data directory the program cannot write in is said once, with the reason; every table then opens
    // read-only as it is (nothing is created, upgraded, recovered or indexed) and what could not be opened
    // is named in that one message.
    bool openTables();
    // The data directory refused a write at start: the tables are open read-only.
    bool readOnly() const { return m_readOnly; }
    // Why a file cannot be created in the data directory, in Polish; none when it can.
    std::optional<QString> writeRefusal() const;
    // Undoes (or finishes) a change a stopped process left in the journal, when no other process is
    // writing; the user is told what was done. Returns the notes.
    QStringList recoverChanges();

    // The before-open hook of the five handles: creates a missing file from the dictionary, rebuilds one
    // whose fields differ from it.
    void CheckNOpen(data::Table &table);
    bool CheckDBFileExists(const data::Table &table) const;
    // True when every dictionary field of the table exists in `opened` with the dictionary's width.
    bool CheckStruct(const data::Table &table, data::Table &opened);
    // Rebuilds the table to the dictionary's layout and carries its records over; the previous files
    // stay as NAME_old.dbf / NAME_old.fpt. The new table is built as NAME_new.dbf and put in place by
    // renaming only when every record is in it, so an interruption leaves the old table or the new one.
    // False when the table was left as it was.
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
    bool carryRecords(const QString &name, const QString &from, const QString &to, int &carried, int &lost);
    bool keepOldCopy(const QString &from, const QString &to);

    Prompt &m_prompt;
    bool m_readOnly = false;
};
