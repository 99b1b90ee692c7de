#include "data/datamodule.h"

#include "core/money.h"
#include "core/paths.h"
#include "core/prompt.h"
#include "core/trace.h"
#include "data/cdxerror.h"
#include "data/cdxindex.h"
#include "data/engineerror.h"
#include "data/fileio.h"
#include "data/journal.h"
#include "data/writelock.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

using data::EngineError;
using data::Table;

namespace {

const char *const kBladTytul = "Błąd :(";

bool isDictionaryType(char t) { return t == 'C' || t == 'N' || t == 'D' || t == 'L' || t == 'M'; }

} // namespace

const QStringList &TDM::indexFiles()
{
    static const QStringList files{QStringLiteral("kontrah.cdx"), QStringLiteral("rejestr.cdx"),
                                   QStringLiteral("towary.cdx"), QStringLiteral("pozycjefak.cdx")};
    return files;
}

TDM::TDM(const QString &dataPath, Prompt &prompt)
    : ApolloDB1(QStringLiteral("norvata"), dataPath), tbPliki(ApolloDB1, QStringLiteral("PLIKI")), tblTemp(ApolloDB1),
      tblTemp2(ApolloDB1), tbTowary(ApolloDB1, QStringLiteral("TOWARY")), tbKontrah(ApolloDB1, QStringLiteral("kontrah")),
      tbRejestr(ApolloDB1, QStringLiteral("REJESTR")), tbFakturyPoz(ApolloDB1, QStringLiteral("POZYCJEFAK")),
      tbWydrukiArch(ApolloDB1, QStringLiteral("WYDRUKIARCH")), m_prompt(prompt)
{
    NV_TRACE("TDM.Create");
    qCDebug(lcTrace).noquote() << "DB = " + ApolloDB1.dataPath();
    for (Table *t : {&tbTowary, &tbKontrah, &tbRejestr, &tbFakturyPoz, &tbWydrukiArch})
        t->setBeforeOpen([this](Table &table) { CheckNOpen(table); });
}

TDM::~TDM() = default;

void TDM::report(const QString &text)
{
    qCDebug(lcTrace).noquote() << text;
    if (onAction)
        onAction(text);
}

QString TDM::tableNameOf(const Table &table) { return QFileInfo(table.tableName()).completeBaseName().toUpper(); }

QString TDM::dataFile(const QString &name) const { return paths::resolve(ApolloDB1.dataPath(), name); }

std::optional<QString> TDM::writeRefusal() const
{
    // A file really created tells the truth where permission bits do not (an administrator ignores
    // them, a read-only mount or a full disk does not show in them).
    const QString probe =
        ApolloDB1.dataPath() + QStringLiteral("norvata-zapis-%1.tmp").arg(QCoreApplication::applicationPid());
    try {
        data::openFile(probe, data::OpenMode::Create).reset();
    } catch (const EngineError &e) {
        // The engine's message ends with the system's reason: "plik: nie można otworzyć pliku: brak uprawnień".
        return e.message().section(QStringLiteral(": "), -1);
    }
    QFile::remove(probe);
    return std::nullopt;
}

bool TDM::openTables()
{
    NV_TRACE("OpenTables");
    const std::optional<QString> refusal = writeRefusal();
    m_readOnly = refusal.has_value();
    // Undoing a change left unfinished writes; in a directory that refuses writes it stays as it is, and
    // the one message below says so.
    if (!m_readOnly)
        recoverChanges();
    QStringList unopened;
    bool all = true;
    for (Table *t : {&tbPliki, &tbTowary, &tbKontrah, &tbRejestr, &tbFakturyPoz, &tbWydrukiArch}) {
        qCDebug(lcTrace).noquote() << "Open " + t->tableName();
        t->setReadOnly(m_readOnly);
        try {
            openRepairingIndex(*t);
            if (!t->damage().isEmpty()) {
                // Readable but not writable: every later write would be refused, so the user hears it now.
                all = false;
                const QString text = QStringLiteral("Tabela %1 jest uszkodzona i została otwarta tylko do odczytu: %2")
                                         .arg(tableNameOf(*t), t->damage().join(QStringLiteral("; ")));
                report(text);
                if (m_readOnly)
                    unopened << text;
                else
                    m_prompt.error(text);
            }
        } catch (const EngineError &e) {
            all = false;
            report(e.message());
            // In a directory that refuses writes every table would fail for the same reason: the one
            // message below names them all instead of a box for each.
            if (m_readOnly)
                unopened << e.message();
            else
                m_prompt.error(e.message());
        }
    }
    if (!m_readOnly)
        return all;
    for (const QString &file : indexFiles())
        if (!paths::exists(ApolloDB1.dataPath(), file))
            unopened << QStringLiteral("%1: brak pliku indeksu, wyszukiwanie i porządek są niedostępne").arg(file);
    QString text = QStringLiteral("Nie mogę zapisywać w katalogu danych:\r\n%1\r\nPowód: %2.\r\n\r\n"
                                  "Program działa tylko do odczytu: można przeglądać kartoteki i przygotować "
                                  "dokument do wydruku, ale nie można zapisać go w rejestrze ani zmieniać "
                                  "kartotek i ustawień.\r\nAby pracować normalnie, nadaj prawo zapisu w tym "
                                  "katalogu albo uruchom program z innym katalogiem danych.")
                       .arg(QDir::toNativeSeparators(ApolloDB1.dataPath()), *refusal);
    if (paths::exists(ApolloDB1.dataPath(), QString::fromLatin1(data::Change::kJournalName)))
        text += QStringLiteral("\r\n\r\nW katalogu jest zmiana przerwana przed końcem; bez prawa zapisu nie można "
                               "jej cofnąć, więc część danych może być niepełna.");
    if (!unopened.isEmpty())
        text += QStringLiteral("\r\n\r\nNie udało się otworzyć:\r\n") + unopened.join(QStringLiteral("\r\n"));
    report(text);
    m_prompt.warning(text);
    return all;
}

QStringList TDM::recoverChanges()
{
    QStringList notes;
    try {
        notes = data::recoverDirectory(ApolloDB1.dataPath());
    } catch (const EngineError &e) {
        m_prompt.error(e.message());
        return {};
    }
    for (const QString &note : notes) {
        // The headless tool lists it with its other actions; the window shows it once.
        report(note);
        if (!onAction)
            m_prompt.information(note);
    }
    return notes;
}

void TDM::openRepairingIndex(Table &table)
{
    try {
        table.open();
    } catch (const data::CdxError &e) {
        if (!e.damaged())
            throw;
        // A damaged index is set aside and the table opens without it; the index step then builds it anew.
        const QString index = data::CdxIndex::pathFor(table.filePath());
        m_prompt.warning(e.message() + QStringLiteral("\r\nPlik indeksu zostanie odtworzony."));
        report(e.message());
        if (!QFile::remove(index))
            throw;
        table.open();
    }
}

void TDM::ensurePlikiOpen()
{
    if (!tbPliki.isOpen())
        tbPliki.open();
}

bool TDM::queryDictionary(const QString &name)
{
    ensurePlikiOpen();
    // The name comes from our own table handles, never from the user: letters and digits only.
    tbPliki.setQuery(QStringLiteral("TRIM(TABELA)=\"%1\"").arg(name));
    tbPliki.first();
    return !tbPliki.eof();
}

bool TDM::CheckDBFileExists(const Table &table) const
{
    return QFileInfo::exists(dataFile(tableNameOf(table) + QStringLiteral(".dbf")));
}

void TDM::CheckNOpen(Table &table)
{
    NV_TRACE("CheckNOpen");
    ensurePlikiOpen();
    const QString name = tableNameOf(table);
    qCDebug(lcTrace).noquote() << "Table = " + name;
    if (m_readOnly) {
        // Nothing can be created or rebuilt: the table opens as it is, or not at all.
        if (!CheckDBFileExists(table))
            throw EngineError(QStringLiteral("tabela %1 nie istnieje i nie może zostać utworzona").arg(name));
        return;
    }
    auto sameStructure = [&] {
        tblTemp.setTableName(dataFile(name + QStringLiteral(".dbf")));
        tblTemp.open();
        const bool same = CheckStruct(table, tblTemp);
        tblTemp.close();
        return same;
    };
    if (CheckDBFileExists(table) && sameStructure())
        return;
    // Creating or rebuilding writes several files: one process at a time, and the one that waited looks again.
    data::WriteLock lock(ApolloDB1.dataPath());
    if (CheckDBFileExists(table)) {
        if (!sameStructure())
            UpgradeTable(table);
        return;
    }
    if (createFromDictionary(name, ApolloDB1.dataPath() + name + QStringLiteral(".dbf")))
        report(QStringLiteral("%1: utworzono tabelę").arg(name));
}

bool TDM::createFromDictionary(const QString &name, const QString &path)
{
    std::vector<data::FieldDef> fields;
    if (queryDictionary(name)) {
        for (; !tbPliki.eof(); tbPliki.next()) {
            const QString type = tbPliki.field(QStringLiteral("TYP")).asString().trimmed().toUpper();
            fields.push_back(data::FieldDef{tbPliki.field(QStringLiteral("POLE")).asString().trimmed(),
                                            type.isEmpty() ? 'C' : type.at(0).toLatin1(),
                                            int(tbPliki.field(QStringLiteral("LEN")).asInteger()),
                                            int(tbPliki.field(QStringLiteral("DEC")).asInteger())});
        }
    }
    tbPliki.setQuery({});
    if (fields.empty()) {
        m_prompt.error(QStringLiteral("CreateNew"), QStringLiteral("BŁĄD"));
        return false;
    }
    QString error;
    if (!data::createTable(path, fields, &error)) {
        qCDebug(lcTrace).noquote() << error;
        m_prompt.error(QStringLiteral("Błąd utworzenia pliku:") + name, QString::fromUtf8(kBladTytul));
        return false;
    }
    return true;
}

bool TDM::CheckStruct(const Table &table, Table &opened)
{
    NV_TRACE("CheckStruct");
    const QString name = tableNameOf(table);
    bool same = true;
    if (queryDictionary(name)) {
        // The whole walk runs even after a miss.
        for (; !tbPliki.eof(); tbPliki.next()) {
            const QString field = tbPliki.field(QStringLiteral("POLE")).asString().trimmed();
            const int width = int(tbPliki.field(QStringLiteral("LEN")).asInteger());
            if (opened.fieldNum(field) == 0 || opened.fieldWidth(field) != width)
                same = false;
        }
    }
    tbPliki.setQuery({});
    return same;
}

namespace {

// Moves one value from the copy's field into the new table's field by the copy's type. Returns false
// when the value could not be carried over whole; the new field is then left blank (or, for text too
// long for a narrower field, cut to its width).
bool carryValue(const data::Field &from, data::Field to)
{
    const char type = from.type();
    try {
        switch (type) {
        case 'N':
        case 'F':
            if (from.isNull())
                return true;
            if (to.type() == 'N' || to.type() == 'F')
                to.setMoney(from.asMoney());
            else
                to.setString(from.asString());
            return true;
        case 'C': {
            const QString text = from.asString();
            if (to.type() == 'C' && text.size() > to.width()) {
                to.setString(text.left(to.width()));
                return false;
            }
            to.setString(text);
            return true;
        }
        case 'D':
            if (to.type() == 'D')
                to.setDate(from.asDate());
            else if (from.asDate().isValid())
                to.setString(from.asDate().toString(QStringLiteral("yyyyMMdd")));
            return true;
        case 'L':
            if (to.type() == 'L')
                to.setBool(from.asBool());
            else
                to.setString(from.asBool() ? QStringLiteral("T") : QStringLiteral("F"));
            return true;
        case 'M':
            if (to.type() == 'M') {
                to.setBytes(from.asBytes());
                return true;
            }
            to.setString(from.asString());
            return to.type() != 'C' || from.asString().size() <= to.width();
        default:
            return true;
        }
    } catch (const EngineError &) {
        to.clear();
        return false;
    }
}

} // namespace

bool TDM::keepOldCopy(const QString &from, const QString &to)
{
    // The copy is made under a temporary name and replaces the previous one only when whole, so an earlier
    // copy is never lost to a half-made one.
    const QString temporary = to + QStringLiteral(".tmp");
    QFile::remove(temporary);
    try {
        if (!QFile::copy(from, temporary))
            return false;
        data::openPosixFile(temporary, data::OpenMode::ReadWrite)->flush();
    } catch (const EngineError &) {
        QFile::remove(temporary);
        return false;
    }
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(to).constData()) != 0) {
        QFile::remove(temporary);
        return false;
    }
    data::countWrite();
    return true;
}

bool TDM::carryRecords(const QString &name, const QString &from, const QString &to, int &carried, int &lost)
{
    // The old table is held exclusively until the new one is in its place: no other process reads or writes
    // records that would not reach the new table.
    tblTemp2.setTableName(from);
    tblTemp2.setExclusive(true);
    tblTemp2.setReadOnly(true);
    tblTemp.setTableName(to);
    tblTemp.setExclusive(true);
    try {
        tblTemp2.open();
        tblTemp.open();
        const int count = tblTemp2.fieldCount();
        std::vector<std::pair<data::Field, data::Field>> pairs;
        for (int i = 1; i <= count; ++i) {
            const data::Field from = tblTemp2.field(i);
            if (!isDictionaryType(from.type()) && from.type() != 'F')
                continue;
            const data::Field to = tblTemp.findField(from.name());
            if (to.isValid())
                pairs.emplace_back(from, to);
        }
        for (tblTemp2.first(); !tblTemp2.eof(); tblTemp2.next()) {
            tblTemp.append();
            for (const auto &[from, to] : pairs)
                if (!carryValue(from, to))
                    ++lost;
            tblTemp.post();
            ++carried;
        }
        tblTemp.close();
        const std::uint32_t expected = tblTemp2.queryRecCount();
        if (std::uint32_t(carried) != expected)
            throw EngineError(QStringLiteral("przeniesiono %1 z %2 rekordów").arg(carried).arg(expected));
        // On the disk before the journal may put it in place.
        data::openPosixFile(to, data::OpenMode::ReadWrite)->flush();
        const QString memo = dataFile(QFileInfo(to).completeBaseName() + QStringLiteral(".fpt"));
        if (QFileInfo::exists(memo))
            data::openPosixFile(memo, data::OpenMode::ReadWrite)->flush();
    } catch (const EngineError &e) {
        tblTemp.close();
        tblTemp2.close();
        tblTemp2.setReadOnly(false);
        tblTemp2.setExclusive(false);
        tblTemp.setExclusive(false);
        m_prompt.error(
            QStringLiteral("Nie można zmienić struktury tabeli %1:\r\n%2\r\nTabela zostanie otwarta bez zmian.")
                .arg(name, e.message()));
        return false;
    }
    tblTemp.setExclusive(false);
    return true;
}

bool TDM::UpgradeTable(const Table &table)
{
    NV_TRACE("UpgradeTable");
    const QString name = tableNameOf(table);
    const QString dir = ApolloDB1.dataPath();
    const QString dbf = dataFile(name + QStringLiteral(".dbf"));
    const QString fpt = dataFile(name + QStringLiteral(".fpt"));
    const QString newDbf = dataFile(name + QStringLiteral("_new.dbf"));
    const QString newFpt = dataFile(name + QStringLiteral("_new.fpt"));
    const QString oldDbf = dataFile(name + QStringLiteral("_old.dbf"));
    const QString oldFpt = dataFile(name + QStringLiteral("_old.fpt"));
    data::WriteLock lock(dir);
    tblTemp.close();

    // The copy is the only other home of the records: without it nothing changes.
    const bool hasMemo = QFileInfo::exists(fpt);
    if (!keepOldCopy(dbf, oldDbf) || (hasMemo && !keepOldCopy(fpt, oldFpt))) {
        m_prompt.error(QStringLiteral("Nie mogę zrobić kopii pliku %1 przed zmianą jego struktury.\r\n"
                                      "Tabela zostanie otwarta bez zmian.")
                           .arg(QFileInfo(dbf).fileName()));
        return false;
    }
    if (!hasMemo)
        QFile::remove(oldFpt); // it belonged to an earlier copy

    // A table left under the temporary name by an interrupted upgrade is never trusted: it is built again.
    QFile::remove(newDbf);
    QFile::remove(newFpt);
    const QString building = dir + name + QStringLiteral("_new.dbf");
    if (!createFromDictionary(name, building))
        return false;
    int carried = 0;
    int lost = 0;
    const QString builtMemo = dataFile(name + QStringLiteral("_new.fpt"));
    if (!carryRecords(name, dbf, building, carried, lost)) {
        QFile::remove(building);
        QFile::remove(builtMemo);
        return false;
    }

    // Complete: put in place by renaming, under the journal, with the index file built again later.
    std::vector<std::pair<QString, QString>> renames{{building, dbf}};
    QStringList removals{data::CdxIndex::pathFor(dbf)};
    if (QFileInfo::exists(builtMemo))
        renames.emplace_back(builtMemo, hasMemo ? fpt : dir + name + QStringLiteral(".fpt"));
    else if (hasMemo)
        removals << fpt;
    bool done = true;
    try {
        data::syncDirectory(dir);
        data::replaceFiles(dir, QStringLiteral("zmiana struktury tabeli %1").arg(name), renames, removals);
    } catch (const EngineError &e) {
        done = false;
        m_prompt.error(QStringLiteral("Nie można zmienić struktury tabeli %1:\r\n%2").arg(name, e.message()));
    }
    tblTemp2.close();
    tblTemp2.setReadOnly(false);
    tblTemp2.setExclusive(false);
    if (!done)
        return false;
    report(QStringLiteral("%1: przebudowano tabelę, przeniesiono rekordów: %2").arg(name).arg(carried));
    if (lost > 0)
        m_prompt.warning(QStringLiteral("Podczas zmiany struktury tabeli %1 nie udało się przenieść %2 wartości "
                                        "(pozostały puste lub zostały skrócone).\r\nPoprzednie dane są w pliku %3.")
                             .arg(name)
                             .arg(lost)
                             .arg(QFileInfo(oldDbf).fileName()));
    return true;
}

namespace {

struct IndexPlan {
    data::Table *table;
    const char *file;
    std::vector<data::CdxNewTag> tags;
    const char *title;
};

} // namespace

void TDM::SprawdzIndeksy()
{
    NV_TRACE("SprawdzIndeksy");
    const IndexPlan plans[] = {
        {&tbTowary, "towary.cdx", {{u"NAZWA"_qs, u"UPPER(TRIM(NAZWA))"_qs, false}}, "Błąd!"},
        {&tbKontrah, "kontrah.cdx", {{u"SKROT"_qs, u"SKROT"_qs, false}, {u"NIP"_qs, u"NIP"_qs, false}},
         "Błąd! (kontrah.cdx)"},
        {&tbRejestr,
         "rejestr.cdx",
         {{u"NUMER"_qs, u"NUMER"_qs, false},
          {u"DATA"_qs, u"DTOS(DATAF) + NUMER"_qs, true},
          {u"DATA_ODWROTNIE"_qs, u"DTOS(DATAF) + NUMER"_qs, false},
          {u"DATAPLAT"_qs, u"DTOS(DATAPLAT)"_qs, false},
          {u"KONTRAH"_qs, u"KONTRAH + DTOS(DATAS)"_qs, false},
          {u"DATAF"_qs, u"DTOS(DATAF)"_qs, false},
          {u"DATAS"_qs, u"DTOS(DATAS)"_qs, false}},
         "Błąd! (rejestr.cdx)"},
        {&tbFakturyPoz, "pozycjefak.cdx", {{u"NUMER"_qs, u"NUMER"_qs, false}}, "Błąd!"},
    };
    for (const IndexPlan &plan : plans) {
        const QString file = QString::fromLatin1(plan.file);
        // A directory that refuses writes cannot take a new index; the start-up message said so.
        if (m_readOnly || paths::exists(ApolloDB1.dataPath(), file))
            continue;
        data::Table &table = *plan.table;
        qCDebug(lcTrace).noquote() << "Index " + file;
        try {
            table.close();
            table.setExclusive(true);
            table.open();
            data::indexTags(table, ApolloDB1.dataPath() + file, plan.tags);
            report(QStringLiteral("%1: utworzono plik indeksu").arg(file));
        } catch (const EngineError &e) {
            qCDebug(lcTrace).noquote() << e.message();
            m_prompt.error(QStringLiteral("Nie mogę otworzyć pliku (ktoś go używa?)"), QString::fromUtf8(plan.title));
        }
        // Back to shared use whatever happened above.
        try {
            table.close();
            table.setExclusive(false);
            table.open();
            if (&table == &tbRejestr)
                table.setOrder(1);
        } catch (const EngineError &e) {
            m_prompt.error(e.message());
        }
    }
    for (data::Table *t : {&tbKontrah, &tbTowary, &tbRejestr, &tbFakturyPoz})
        if (t->isOpen())
            t->setOrder(1);
}

void TDM::OdtworzIndeksy()
{
    NV_TRACE("OdtworzIndeksy");
    if (m_readOnly)
        return; // the index files could be deleted but never written again
    std::vector<Table *> wereOpen;
    for (Table *t : {&tbTowary, &tbKontrah, &tbRejestr, &tbFakturyPoz, &tbWydrukiArch})
        if (t->isOpen())
            wereOpen.push_back(t);
    ApolloDB1.closeAll();
    for (const QString &file : indexFiles())
        QFile::remove(dataFile(file));
    SprawdzIndeksy();
    // Tables the step did not reopen (no index of their own) come back as they were.
    for (Table *t : wereOpen) {
        try {
            if (!t->isOpen())
                t->open();
        } catch (const EngineError &e) {
            m_prompt.error(e.message());
        }
    }
}
