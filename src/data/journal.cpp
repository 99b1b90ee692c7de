#include "data/journal.h"

#include "data/cdxindex.h"
#include "data/dbffile.h"
#include "data/engine.h"
#include "data/engineerror.h"
#include "data/fileio.h"
#include "data/table.h"
#include "data/writelock.h"

#include <QDataStream>
#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

namespace data {
namespace {

// The journal is a run of frames after a magic line: length, kind, payload, checksum. A frame cut short by
// a stop, or one whose checksum fails, ends the journal: nothing after it was ever relied on.
// A constant, not an object: the journal may be written before the program's objects are built.
constexpr char kMagic[] = "NVJRNL1\n";
constexpr qsizetype kMagicSize = sizeof kMagic - 1;

enum Kind : char {
    kBegin = 'B',  // the change's description
    kTable = 'T',  // a table file as it was when the change first wrote to it
    kImage = 'R',  // a record's bytes before the change first changed it in place
    kRename = 'N', // a file put in place of another (committed changes only)
    kRemove = 'X', // a file removed (committed changes only)
    kCommit = 'C', // the commit point
};

QStringList &pendingNotes()
{
    static QStringList notes;
    return notes;
}

QDataStream &stream(QDataStream &s)
{
    s.setVersion(QDataStream::Qt_6_4);
    return s;
}

struct Frame {
    char kind;
    QByteArray payload;
};

std::vector<Frame> readFrames(const QByteArray &bytes)
{
    std::vector<Frame> frames;
    if (!bytes.startsWith(kMagic))
        return frames;
    qsizetype at = kMagicSize;
    while (at + 7 <= bytes.size()) {
        const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData() + at);
        const quint32 length = p[0] | (p[1] << 8) | (p[2] << 16) | (quint32(p[3]) << 24);
        if (length > quint32(bytes.size() - at - 7))
            break;
        const QByteArrayView body = QByteArrayView(bytes).sliced(at + 4, 1 + qsizetype(length));
        const auto *s = p + 5 + length;
        if (qChecksum(body) != quint16(s[0] | (s[1] << 8)))
            break;
        frames.push_back({body[0], body.sliced(1).toByteArray()});
        at += 7 + qsizetype(length);
    }
    return frames;
}

QString nameIn(const QString &path)
{
    return QFileInfo(path).fileName();
}

void renameOver(const QString &from, const QString &to)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw EngineError(nameIn(to), QStringLiteral("nie można zastąpić pliku plikiem %1: %2")
                                          .arg(nameIn(from), QString::fromLocal8Bit(std::strerror(errno))));
    countWrite();
}

struct TableRecord {
    QString name;
    quint32 recordCount = 0;
    qint64 size = 0;
    quint16 headerLength = 0;
    quint16 recordLength = 0;
    QByteArray header;
    QByteArray tail;
    QString memoName;
    qint64 memoSize = -1;
    QByteArray memoHeader;
    QString indexName;
    std::vector<CdxTagInfo> tags;
    std::map<quint32, QByteArray> images;
};

QByteArray tablePayload(int id, const DbfFile &file, const FileChange &fc)
{
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    stream(s) << qint32(id) << nameIn(file.path()) << quint32(fc.recordCount) << qint64(fc.size)
              << quint16(file.headerLength()) << quint16(file.recordLength()) << fc.header
              << (fc.memoSize >= 0 ? fc.memoName : QString()) << qint64(fc.memoSize) << fc.memoHeader;
    const std::vector<CdxTagInfo> tags = indexTagsOf(file);
    s << (tags.empty() ? QString() : nameIn(CdxIndex::pathFor(file.path()))) << quint32(tags.size());
    for (const CdxTagInfo &t : tags)
        s << t.name << t.expression << t.forExpression << t.descending << t.unique;
    s << fc.tail;
    return out;
}

bool readTable(const QByteArray &payload, qint32 &id, TableRecord &t)
{
    QDataStream s(payload);
    quint32 tagCount = 0;
    stream(s) >> id >> t.name >> t.recordCount >> t.size >> t.headerLength >> t.recordLength >> t.header >>
        t.memoName >> t.memoSize >> t.memoHeader >> t.indexName >> tagCount;
    if (s.status() != QDataStream::Ok || tagCount > 1000)
        return false;
    for (quint32 i = 0; i < tagCount; ++i) {
        CdxTagInfo tag;
        s >> tag.name >> tag.expression >> tag.forExpression >> tag.descending >> tag.unique;
        t.tags.push_back(tag);
    }
    s >> t.tail;
    return s.status() == QDataStream::Ok && t.recordLength > 0;
}

// A table as the journal says it was: its records changed in place written back, the records appended cut
// off, its memo file cut back, its index built again. Returns what was undone, for the note.
QString restoreTable(const QString &dir, const TableRecord &t)
{
    const QString path = dir + t.name;
    if (!QFileInfo::exists(path))
        return {};
    qint64 appended = 0;
    const bool untouched = QFileInfo(path).size() == t.size && t.images.empty() &&
                           (t.memoSize < 0 || QFileInfo(dir + t.memoName).size() == t.memoSize);
    if (untouched)
        return {}; // joined, never written: nothing to put back, its index included
    {
        auto io = openPosixFile(path, OpenMode::ReadWrite);
        appended = std::max<qint64>(0, (io->size() - t.headerLength) / t.recordLength - qint64(t.recordCount));
        for (const auto &[recno, bytes] : t.images)
            io->writeAt(t.headerLength + qint64(recno - 1) * t.recordLength, bytes.constData(), bytes.size());
        io->writeAt(0, t.header.constData(), t.header.size());
        io->truncate(t.size);
        io->writeAt(t.headerLength + qint64(t.recordCount) * t.recordLength, t.tail.constData(), t.tail.size());
        io->flush();
    }
    if (t.memoSize >= 0 && QFileInfo::exists(dir + t.memoName)) {
        auto memo = openPosixFile(dir + t.memoName, OpenMode::ReadWrite);
        memo->truncate(t.memoSize);
        memo->writeAt(0, t.memoHeader.constData(), t.memoHeader.size());
        memo->flush();
    }
    if (!t.indexName.isEmpty()) {
        // The index file may hold anything the stopped process wrote: it is built again from its tags.
        std::vector<CdxNewTag> tags;
        bool plain = true;
        for (const CdxTagInfo &tag : t.tags) {
            plain = plain && tag.forExpression.isEmpty() && !tag.unique;
            tags.push_back({tag.name, tag.expression, tag.descending});
        }
        try {
            if (!plain)
                throw EngineError(t.indexName,
                                  QStringLiteral("znaczniki z warunkiem budowane są od nowa w kroku indeksów"));
            rebuildIndexFile(path, tags);
        } catch (const EngineError &e) {
            // Without a sound index file the table opens without one and the index step builds it.
            qDebug() << e.message();
            QFile::remove(dir + t.indexName);
        }
    }
    QStringList done;
    if (appended > 0)
        done << QStringLiteral("usunięto dopisane rekordy: %1").arg(appended);
    if (!t.images.empty())
        done << QStringLiteral("przywrócono zmienione rekordy: %1").arg(t.images.size());
    if (done.isEmpty())
        return {};
    return QFileInfo(t.name).completeBaseName().toUpper() + QStringLiteral(": ") + done.join(QStringLiteral(", "));
}

} // namespace

// Writes the journal of one directory: frames appended after the magic line.
class JournalWriter {
public:
    explicit JournalWriter(const QString &directory)
    {
        const QString path = directory + QLatin1String(Change::kJournalName);
        const bool existed = QFileInfo::exists(path);
        m_io = openPosixFile(path, existed ? OpenMode::ReadWrite : OpenMode::Create);
        m_io->truncate(0);
        m_io->writeAt(0, kMagic, kMagicSize);
        m_end = kMagicSize;
        m_newFile = !existed;
    }
    void add(char kind, const QByteArray &payload)
    {
        QByteArray frame;
        const auto length = static_cast<quint32>(payload.size());
        for (int i = 0; i < 4; ++i)
            frame.append(static_cast<char>(length >> (8 * i)));
        frame.append(kind);
        frame.append(payload);
        const quint16 sum = qChecksum(QByteArrayView(frame).sliced(4));
        frame.append(static_cast<char>(sum & 0xFF));
        frame.append(static_cast<char>(sum >> 8));
        m_io->writeAt(m_end, frame.constData(), frame.size());
        m_end += frame.size();
        m_unsynced = true;
    }
    // Onto the disk, when something was added since the last time.
    void sync()
    {
        if (m_unsynced)
            m_io->flush();
        m_unsynced = false;
    }
    // The journal emptied: a change ended either way.
    void clear() { m_io->truncate(0); }
    bool newFile() const { return m_newFile; }

private:
    std::unique_ptr<FileIO> m_io;
    std::int64_t m_end = 0;
    bool m_newFile = false;
    bool m_unsynced = true;
};

// ---------------------------------------------------------------------------------------------------------
// Change

Change::Change(const QString &description, const std::vector<Table *> &tables)
    : m_description(description), m_tables(tables)
{
    if (tables.empty())
        throw EngineError(QStringLiteral("Zmiana danych musi obejmować co najmniej jedną tabelę"));
    for (Table *t : tables)
        if (!t->isOpen())
            throw EngineError(t->tableName(), msg::closedTable());
    m_lock = tables.front()->file()->directoryLock();
    if (Change *outer = m_lock->change()) {
        m_outer = outer;
        for (Table *t : tables)
            outer->join(*t->file());
        return;
    }
    m_lock->acquire();
    try {
        m_journal = std::make_unique<JournalWriter>(m_lock->directory());
        QByteArray payload;
        QDataStream s(&payload, QIODevice::WriteOnly);
        stream(s) << description;
        m_journal->add(kBegin, payload);
        m_lock->setChange(this);
        for (Table *t : tables)
            join(*t->file());
        // The tables' state before is on disk before any of them changes.
        m_journal->sync();
        if (m_journal->newFile())
            syncDirectory(m_lock->directory());
        m_beginning = false;
    } catch (...) {
        for (const auto &f : m_files)
            f->endChange();
        m_files.clear();
        if (m_lock->change() == this)
            m_lock->setChange(nullptr);
        m_lock->release();
        throw;
    }
}

Change::~Change()
{
    if (m_finished)
        return;
    try {
        rollback();
    } catch (const EngineError &e) {
        // The journal stays: the next process to take the directory's lock undoes the change from it.
        qWarning() << e.message();
    }
}

void Change::join(DbfFile &file)
{
    if (m_outer)
        return m_outer->join(file);
    if (m_finished)
        throw EngineError(QStringLiteral("Zmiana danych została już zakończona"));
    // A file that cannot be written takes no part: its writes are refused before they begin.
    if (file.change() || !file.writable())
        return;
    if (file.directoryLock() != m_lock)
        throw EngineError(file.fileName(), QStringLiteral("tabela nie leży w katalogu danych tej zmiany"));
    file.refresh();
    const int id = static_cast<int>(m_files.size());
    const FileChange &fc = file.beginChange(this, id);
    try {
        m_journal->add(kTable, tablePayload(id, file, fc));
        // A table joining later is on disk in the journal before its first write.
        if (!m_beginning)
            m_journal->sync();
    } catch (...) {
        file.endChange();
        throw;
    }
    m_files.push_back(file.shared_from_this());
    // The index stays open with the file while the change runs, so that undoing it reaches the index too.
    if (auto index = indexOf(file))
        m_indexes.push_back(std::move(index));
}

void Change::image(DbfFile &file, std::uint32_t recno, const char *before)
{
    const FileChange *fc = file.change();
    QByteArray payload;
    QDataStream s(&payload, QIODevice::WriteOnly);
    stream(s) << qint32(fc ? fc->id : -1) << quint32(recno)
              << QByteArray(before, static_cast<qsizetype>(file.recordLength()));
    m_journal->add(kImage, payload);
}

void Change::spill()
{
    m_journal->sync();
    for (const auto &f : m_files)
        f->writeHeld();
}

void Change::commit()
{
    if (m_finished)
        throw EngineError(QStringLiteral("Zmiana danych została już zakończona"));
    if (m_outer) {
        m_finished = true; // the outer change commits it
        return;
    }
    if (m_failedPart) {
        rollback();
        throw EngineError(QStringLiteral("Część zmiany danych „%1” nie powiodła się: cała zmiana została wycofana.")
                              .arg(m_description));
    }
    // Previous contents on disk first, then the changed records into their files, then everything the
    // change wrote onto the disk, and only then the commit record.
    m_journal->sync();
    for (const auto &f : m_files)
        f->writeHeld();
    for (DirectoryLock::Member *m : std::vector<DirectoryLock::Member *>(m_lock->members()))
        m->writeOut();
    for (DirectoryLock::Member *m : std::vector<DirectoryLock::Member *>(m_lock->members()))
        m->sync();
    m_journal->add(kCommit, {});
    m_journal->sync(); // the commit point
    try {
        m_journal->clear();
    } catch (const EngineError &e) {
        qWarning() << e.message(); // a committed journal left behind is read at the next start as done
    }
    end();
}

void Change::rollback()
{
    if (m_finished)
        return;
    if (m_outer) {
        // Part of a change cannot be undone alone: the outer change undoes everything when it ends.
        m_finished = true;
        m_outer->m_failedPart = true;
        return;
    }
    std::vector<DbfFile *> files;
    for (const auto &f : m_files)
        files.push_back(f.get());
    std::exception_ptr failure;
    try {
        for (auto it = m_files.rbegin(); it != m_files.rend(); ++it)
            (*it)->undoChange();
        for (DirectoryLock::Member *m : std::vector<DirectoryLock::Member *>(m_lock->members()))
            m->writeOut();
        m_journal->clear();
    } catch (...) {
        failure = std::current_exception();
    }
    end();
    if (!m_tables.empty()) {
        for (Table *t : m_tables.front()->engine().tables())
            if (t->isOpen() && std::find(files.begin(), files.end(), t->file().get()) != files.end())
                t->resync();
    }
    if (failure)
        std::rethrow_exception(failure);
}

void Change::end()
{
    m_finished = true;
    for (const auto &f : m_files)
        f->endChange();
    m_files.clear();
    m_indexes.clear();
    m_lock->setChange(nullptr);
    m_journal.reset();
    try {
        m_lock->release();
    } catch (const EngineError &e) {
        qWarning() << e.message();
    }
}

// ---------------------------------------------------------------------------------------------------------
// Replacing files

void replaceFiles(const QString &directory, const QString &description,
                  const std::vector<std::pair<QString, QString>> &renames, const QStringList &removals)
{
    const auto owner = DirectoryLock::of(directory);
    if (owner->change())
        throw EngineError(QStringLiteral("Pliki można zastępować dopiero po zakończeniu zmiany danych w toku"));
    WriteLock lock(owner);
    const QString dir = owner->directory();
    {
        JournalWriter journal(dir);
        QByteArray payload;
        QDataStream s(&payload, QIODevice::WriteOnly);
        stream(s) << description;
        journal.add(kBegin, payload);
        for (const auto &[from, to] : renames) {
            QByteArray p;
            QDataStream ps(&p, QIODevice::WriteOnly);
            stream(ps) << nameIn(from) << nameIn(to);
            journal.add(kRename, p);
        }
        for (const QString &r : removals) {
            QByteArray p;
            QDataStream ps(&p, QIODevice::WriteOnly);
            stream(ps) << nameIn(r);
            journal.add(kRemove, p);
        }
        journal.add(kCommit, {});
        journal.sync(); // the commit point: from here an interruption is finished, never undone
        if (journal.newFile())
            syncDirectory(dir);
        for (const auto &[from, to] : renames)
            renameOver(from, to);
        for (const QString &r : removals)
            QFile::remove(r);
        syncDirectory(dir);
        journal.clear();
    }
}

// ---------------------------------------------------------------------------------------------------------
// Recovery

bool recoverJournal(const QString &directory)
{
    const QString path = directory + QLatin1String(Change::kJournalName);
    const QFileInfo info(path);
    if (!info.exists() || info.size() == 0)
        return false;
    auto io = openPosixFile(path, OpenMode::ReadWrite);
    QByteArray bytes(static_cast<qsizetype>(io->size()), Qt::Uninitialized);
    bytes.resize(static_cast<qsizetype>(io->readAt(0, bytes.data(), bytes.size())));
    const std::vector<Frame> frames = readFrames(bytes);
    // Without its beginning nothing of the change reached a table: the tables' state is written (and
    // flushed) before their first write.
    if (frames.empty() || frames.front().kind != kBegin) {
        io->truncate(0);
        return false;
    }
    QString description;
    {
        QDataStream s(frames.front().payload);
        stream(s) >> description;
    }
    const bool committed = std::any_of(frames.begin(), frames.end(), [](const Frame &f) { return f.kind == kCommit; });
    bool changed = false;
    if (committed) {
        for (const Frame &f : frames) {
            QDataStream s(f.payload);
            stream(s);
            if (f.kind == kRename) {
                QString from, to;
                s >> from >> to;
                if (s.status() == QDataStream::Ok && !from.isEmpty() && QFileInfo::exists(directory + from)) {
                    renameOver(directory + from, directory + to);
                    changed = true;
                }
            } else if (f.kind == kRemove) {
                QString name;
                s >> name;
                if (s.status() == QDataStream::Ok && !name.isEmpty() && QFile::remove(directory + name))
                    changed = true;
            }
        }
        if (changed) {
            syncDirectory(directory);
            pendingNotes() << QStringLiteral("Dokończono przerwaną zmianę danych („%1”).").arg(description);
        }
        io->truncate(0);
        return changed;
    }

    std::map<qint32, TableRecord> tables;
    for (const Frame &f : frames) {
        if (f.kind == kTable) {
            qint32 id = -1;
            TableRecord t;
            if (readTable(f.payload, id, t))
                tables.emplace(id, std::move(t));
        } else if (f.kind == kImage) {
            QDataStream s(f.payload);
            qint32 id = -1;
            quint32 recno = 0;
            QByteArray record;
            stream(s) >> id >> recno >> record;
            auto it = tables.find(id);
            if (s.status() == QDataStream::Ok && it != tables.end() && recno >= 1 && recno <= it->second.recordCount &&
                record.size() == it->second.recordLength)
                it->second.images.emplace(recno, record); // the first image of a record is its state before
        }
    }
    QStringList done;
    for (const auto &[id, t] : tables) {
        const QString what = restoreTable(directory, t);
        if (!what.isEmpty())
            done << what;
    }
    io->truncate(0);
    io->flush();
    QString note = QStringLiteral("Przerwana zmiana danych („%1”) została wycofana.").arg(description);
    if (!done.isEmpty())
        note += QStringLiteral("\r\n") + done.join(QStringLiteral("\r\n"));
    pendingNotes() << note;
    return true;
}

QStringList takeRecoveryNotes()
{
    QStringList notes;
    notes.swap(pendingNotes());
    return notes;
}

QStringList recoverDirectory(const QString &directory)
{
    auto lock = DirectoryLock::of(directory);
    if (!lock->held()) {
        if (!lock->acquire(false))
            return takeRecoveryNotes();
        lock->release();
    }
    return takeRecoveryNotes();
}

} // namespace data
