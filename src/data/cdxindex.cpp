#include "data/cdxindex.h"

#include "core/paths.h"
#include "data/cdxerror.h"
#include "data/cdxfile.h"
#include "data/cdxio.h"
#include "data/cdxorder.h"
#include "data/cdxsort.h"
#include "data/cdxtag.h"
#include "data/expr.h"
#include "data/table.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

namespace data {

namespace {

// Options bit of tags over nullable columns: every key starts with 0x80 (0x00 for a null value).
constexpr std::uint8_t kNullableOption = 0x02;
constexpr int kFlushIntervalMs = 250;

// One index object per open table file, so that every handle walks and maintains the same tags.
std::map<const DbfFile *, std::weak_ptr<CdxIndex>> &registry()
{
    static std::map<const DbfFile *, std::weak_ptr<CdxIndex>> open;
    return open;
}

CdxKeyType keyTypeOf(ExprType type)
{
    switch (type) {
    case ExprType::Char:
        return CdxKeyType::Character;
    case ExprType::Numeric:
        return CdxKeyType::Numeric;
    case ExprType::Date:
        return CdxKeyType::Date;
    case ExprType::Logical:
        return CdxKeyType::Logical;
    }
    return CdxKeyType::Character;
}

// Writes a key value into `out` (exactly `width` bytes: the key length less any null-marker byte). A
// numeric key four bytes wide is an integer column's key.
void writeValue(const Expression &key, const ExprContext &ctx, int width, std::vector<char> &scratch, char *out)
{
    QByteArray encoded;
    switch (key.type()) {
    case ExprType::Char: {
        if (key.width() <= width) {
            const int n = key.evaluateKey(ctx, out);
            std::memset(out + n, ' ', std::size_t(width - n));
            return;
        }
        // A tag written elsewhere with shorter keys than the expression's width: cut as that writer did.
        scratch.resize(std::size_t(key.width()));
        const int n = std::min(key.evaluateKey(ctx, scratch.data()), width);
        std::memcpy(out, scratch.data(), std::size_t(n));
        std::memset(out + n, ' ', std::size_t(width - n));
        return;
    }
    case ExprType::Numeric: {
        const double v = key.evaluate(ctx).number;
        encoded = width == 4 ? cdxkey::integer(std::int32_t(std::lround(v))) : cdxkey::numeric(v);
        break;
    }
    case ExprType::Date:
        encoded = cdxkey::numeric(double(key.evaluate(ctx).julian));
        break;
    case ExprType::Logical:
        encoded = cdxkey::logical(key.evaluate(ctx).logical);
        break;
    }
    std::memset(out, 0, std::size_t(width));
    std::memcpy(out, encoded.constData(), std::size_t(std::min<int>(width, encoded.size())));
}

} // namespace

class CdxIndex::TagOrder final : public Order {
public:
    TagOrder(std::shared_ptr<CdxIndex> index, int tag) : m_index(std::move(index)), m_t(std::size_t(tag - 1))
    {
        attach();
    }

    std::uint32_t first() override { return answer(current().top()); }
    std::uint32_t last() override { return answer(current().bottom()); }

    std::uint32_t next(std::uint32_t from, const char *record) override
    {
        if (!placeOn(from, record))
            return answer(m_order->valid()); // already on what follows where the record would stand
        return answer(m_order->next());
    }

    std::uint32_t prior(std::uint32_t from, const char *record) override
    {
        if (!placeOn(from, record) && !m_order->valid())
            return answer(m_order->bottom());
        return answer(m_order->prior());
    }

    std::uint32_t seek(const QByteArray &key, bool softSeek, bool exact, bool *found) override
    {
        const bool hit = current().seek(m_index->soughtKey(m_t, key), softSeek, exact);
        if (found)
            *found = hit;
        return answer(m_order->valid());
    }

    void setScope(const QByteArray &low, const QByteArray &high) override
    {
        m_low = low.isEmpty() ? QByteArray() : m_index->soughtKey(m_t, low);
        m_high = high.isEmpty() ? QByteArray() : m_index->soughtKey(m_t, high);
        current().setScope(m_low, m_high);
    }

    bool keyMatches(std::uint32_t recno, const char *record, const QByteArray &key, bool exact) override
    {
        current();
        QByteArray own;
        if (!m_index->keyOf(m_t, record, recno, own))
            return false;
        const QByteArray sought = m_index->soughtKey(m_t, key);
        if (exact || m_tag->info().keyType != CdxKeyType::Character)
            return own == m_tag->key(sought);
        return own.startsWith(sought);
    }

private:
    // The tag of the index file as it is now: after another process changed the file and the index read
    // it again, the walk starts over on the new tree (its place is found again from the record's key).
    void attach()
    {
        if (m_t >= std::size_t(m_index->m_cdx->tagCount()))
            throw CdxError(CdxError::Kind::Damaged, m_index->m_cdx->fileName(),
                           QStringLiteral("brak znacznika numer %1").arg(m_t + 1));
        m_epoch = m_index->m_epoch;
        m_tag = &m_index->m_cdx->tag(int(m_t) + 1);
        m_order = std::make_unique<CdxOrder>(*m_tag);
        if (!m_low.isEmpty() || !m_high.isEmpty())
            m_order->setScope(m_low, m_high);
        m_seen = 0;
    }
    CdxOrder &current()
    {
        if (m_epoch != m_index->m_epoch)
            attach();
        return *m_order;
    }

    std::uint32_t answer(bool on)
    {
        m_seen = m_tag->changes();
        return on ? m_order->recno() : 0;
    }

    // Puts the order on the entry of record `from`. While the tag has not changed since the last step the
    // order is still there; otherwise the record's key (which may itself have changed) finds it. False when
    // the tag has no entry for the record: the order then stands where its key would be.
    bool placeOn(std::uint32_t from, const char *record)
    {
        CdxOrder &order = current();
        if (order.valid() && order.recno() == from && m_seen == m_tag->changes())
            return true;
        QByteArray key;
        if (m_index->keyOf(m_t, record, from, key) && order.goTo(key, from))
            return true;
        if (!key.isEmpty())
            order.seek(key, true, true);
        return false;
    }

    std::shared_ptr<CdxIndex> m_index;
    std::size_t m_t;
    CdxTag *m_tag = nullptr;
    std::unique_ptr<CdxOrder> m_order;
    std::uint64_t m_epoch = 0;
    QByteArray m_low, m_high;
    std::uint64_t m_seen = 0;
};

QString CdxIndex::pathFor(const QString &tablePath)
{
    const QFileInfo table(tablePath);
    return paths::resolve(table.absolutePath(), table.completeBaseName().toLower() + QStringLiteral(".cdx"));
}

bool CdxIndex::exists(const QString &tablePath)
{
    return QFileInfo::exists(pathFor(tablePath));
}

CdxIndex::CdxIndex(std::shared_ptr<DbfFile> table, std::unique_ptr<CdxFile> cdx, QString path)
    : m_table(std::move(table)), m_cdx(std::move(cdx)), m_path(std::move(path))
{
}

CdxIndex::~CdxIndex()
{
    m_table->removeObserver(this);
    if (m_member)
        m_table->directoryLock()->remove(this);
    auto &open = registry();
    if (auto it = open.find(m_table.get()); it != open.end() && it->second.expired())
        open.erase(it);
    try {
        m_cdx->flush();
    } catch (const EngineError &e) {
        qWarning() << e.message();
    }
}

std::shared_ptr<CdxIndex> CdxIndex::forFile(const std::shared_ptr<DbfFile> &table)
{
    return open(table, false);
}

std::shared_ptr<CdxIndex> CdxIndex::createFor(const std::shared_ptr<DbfFile> &table)
{
    return open(table, true);
}

std::unique_ptr<CdxFile> CdxIndex::openFile(const std::shared_ptr<DbfFile> &table, const QString &path)
{
    const auto fields = table->fields();
    const QStringList aliases{QFileInfo(table->path()).completeBaseName().toUpper()};
    // The file does not record key types: the expressions give them (one that fails is reported later).
    auto typeOf = [&fields, &aliases](const QString &expression) {
        try {
            return keyTypeOf(Expression::compile(expression, fields, aliases)->type());
        } catch (const EngineError &) {
            return CdxKeyType::Character;
        }
    };
    return CdxFile::open(openIndexFile(path, false, !table->writable()), typeOf);
}

std::shared_ptr<CdxIndex> CdxIndex::open(const std::shared_ptr<DbfFile> &table, bool create)
{
    if (auto known = registry()[table.get()].lock())
        return known;
    const QString path = pathFor(table->path());
    const bool exists = QFileInfo::exists(path);
    if (!exists && !create) {
        // Another engine that trusts the flag would look for the missing file and refuse the table.
        table->setStructuralIndex(false);
        return nullptr;
    }
    auto load = [&] {
        std::shared_ptr<CdxIndex> index(
            new CdxIndex(table, exists ? openFile(table, path) : CdxFile::create(openIndexFile(path, true)), path));
        index->compileTags();
        if (exists)
            index->checkAgainstTable();
        return index;
    };
    std::shared_ptr<CdxIndex> index;
    try {
        index = load();
    } catch (const CdxError &e) {
        if (!e.damaged() || table->directoryLock()->held())
            throw;
        // Another instance of the program may be writing the file right now: it is judged again once that
        // instance has finished (or, when it stopped halfway, once its change is undone).
        WriteLock waitForWriter(table->directoryLock());
        table->reread();
        index = load();
    }
    table->addObserver(index.get());
    table->directoryLock()->add(index.get());
    index->m_member = true;
    registry()[table.get()] = index;
    table->setStructuralIndex(true, !exists);
    return index;
}

std::unique_ptr<Expression> CdxIndex::compile(const QString &text) const
{
    return Expression::compile(text, m_table->fields(), {QFileInfo(m_table->path()).completeBaseName().toUpper()});
}

void CdxIndex::compileTags()
{
    std::vector<TagKeys> keys;
    for (int t = 1; t <= m_cdx->tagCount(); ++t) {
        const CdxTagInfo &info = m_cdx->tag(t).info();
        TagKeys k;
        try {
            k.key = compile(info.expression);
            if (!info.forExpression.isEmpty())
                k.condition = compile(info.forExpression);
        } catch (const EngineError &e) {
            throw CdxError(
                CdxError::Kind::Damaged, m_cdx->fileName(),
                QStringLiteral("wyrażenie znacznika %1 nie pasuje do tabeli (%2)").arg(info.name, e.message()));
        }
        k.nullable = info.options & kNullableOption;
        keys.push_back(std::move(k));
    }
    m_keys = std::move(keys);
}

void CdxIndex::checkAgainstTable()
{
    const std::vector<std::uint64_t> counts = m_cdx->verify();
    m_table->refresh();
    const std::uint64_t records = m_table->recordCount();
    for (std::size_t t = 0; t < counts.size(); ++t) {
        const CdxTagInfo &info = m_cdx->tag(int(t) + 1).info();
        // Every record has a key (deleted ones too) unless a condition or uniqueness leaves some out.
        const bool everyRecord = !m_keys[t].condition && !info.unique;
        if (everyRecord ? counts[t] != records : counts[t] > records)
            throw CdxError(CdxError::Kind::Damaged, m_cdx->fileName(),
                           QStringLiteral("znacznik %1 ma %2 kluczy, a tabela %3 rekordów")
                               .arg(info.name)
                               .arg(counts[t])
                               .arg(records));
    }
}

bool CdxIndex::keyOf(std::size_t t, const char *record, std::uint32_t recno, QByteArray &out) const
{
    const TagKeys &k = m_keys[t];
    const ExprContext ctx{record, recno, &m_switches};
    out.clear();
    if (k.condition && !k.condition->evaluateBool(ctx))
        return false;
    const int keyLength = m_cdx->tag(int(t) + 1).keyLength();
    out.resize(keyLength);
    const int marker = k.nullable ? 1 : 0;
    if (marker)
        out[0] = '\x80';
    writeValue(*k.key, ctx, keyLength - marker, m_scratch, out.data() + marker);
    return true;
}

QByteArray CdxIndex::soughtKey(std::size_t t, const QByteArray &text) const
{
    const CdxTag &tag = m_cdx->tag(int(t) + 1);
    QByteArray out;
    if (m_keys[t].nullable)
        out.append('\x80');
    const int width = tag.keyLength() - int(out.size());
    switch (tag.info().keyType) {
    case CdxKeyType::Character:
        out.append(text);
        break;
    case CdxKeyType::Date:
        out.append(cdxkey::numeric(double(julianFromDtos(text.trimmed().leftJustified(8, ' ').constData()))));
        break;
    case CdxKeyType::Logical:
        out.append(
            cdxkey::logical(text.trimmed().toUpper().startsWith('T') || text.trimmed().toUpper().startsWith('Y')));
        break;
    default: {
        const double v = text.trimmed().toDouble();
        out.append(width == 4 ? cdxkey::integer(std::int32_t(std::lround(v))) : cdxkey::numeric(v));
    }
    }
    return out;
}

int CdxIndex::tagCount() const
{
    return m_cdx->tagCount();
}

QString CdxIndex::tagName(int tag) const
{
    return m_cdx->tag(tag).info().name;
}

QString CdxIndex::tagExpression(int tag) const
{
    return m_cdx->tag(tag).info().expression;
}

int CdxIndex::tagNumber(const QString &name) const
{
    return m_cdx->tagNumber(name);
}

std::unique_ptr<Order> CdxIndex::makeOrder(int tag)
{
    if (tag < 1 || tag > tagCount())
        return nullptr;
    return std::make_unique<TagOrder>(shared_from_this(), tag);
}

CdxTagSummary CdxIndex::summary(int tag) const
{
    CdxTag &t = m_cdx->tag(tag);
    return {t.info().name, t.info().expression, t.info().forExpression, t.info().descending, t.keyCount()};
}

void CdxIndex::flush()
{
    m_cdx->flush();
    m_sinceFlush.start();
}

void CdxIndex::recordWritten(std::uint32_t recno, const char *oldRecord, const char *newRecord)
{
    QByteArray before, after;
    for (std::size_t t = 0; t < m_keys.size(); ++t) {
        const bool had = oldRecord && keyOf(t, oldRecord, recno, before);
        const bool has = keyOf(t, newRecord, recno, after);
        if (had && has && before == after)
            continue;
        CdxTag &tag = m_cdx->tag(int(t) + 1);
        // A missing old entry means the index was behind its table; the insert below mends that record.
        if (had)
            tag.remove(before, recno);
        if (has)
            tag.insert(after, recno);
        m_unsynced = true;
    }
    flushSoon();
}

void CdxIndex::recordRemoved(std::uint32_t recno, const char *record)
{
    QByteArray key;
    for (std::size_t t = 0; t < m_keys.size(); ++t)
        if (keyOf(t, record, recno, key))
            m_cdx->tag(int(t) + 1).remove(key, recno);
    m_unsynced = true;
    flushSoon();
}

void CdxIndex::reread()
{
    // Nothing of ours is unwritten here: the lock was let go only after writeOut().
    m_cdx = openFile(m_table, m_path);
    compileTags();
    ++m_epoch;
}

void CdxIndex::writeOut()
{
    m_cdx->flush();
    m_sinceFlush.start();
}

void CdxIndex::sync()
{
    if (!m_unsynced)
        return;
    m_cdx->io().sync();
    m_unsynced = false;
}

std::shared_ptr<CdxIndex> indexOf(const DbfFile &table)
{
    auto &open = registry();
    const auto it = open.find(&table);
    return it == open.end() ? nullptr : it->second.lock();
}

std::vector<CdxTagInfo> indexTagsOf(const DbfFile &table)
{
    std::vector<CdxTagInfo> tags;
    if (const auto index = indexOf(table))
        for (int t = 1; t <= index->tagCount(); ++t)
            tags.push_back(index->m_cdx->tag(t).info());
    return tags;
}

void rebuildIndexFile(const QString &tablePath, const std::vector<CdxNewTag> &tags)
{
    const auto table = DbfFile::open(tablePath, false);
    table->reread(); // this process may hold it open with an older record count
    const QString path = CdxIndex::pathFor(tablePath);
    // Not registered: an index this process has open on the table reads the new file when the lock says so.
    const std::shared_ptr<CdxIndex> fresh(new CdxIndex(table, CdxFile::create(openIndexFile(path, true)), path));
    fresh->createTags(tags);
}

void CdxIndex::flushSoon()
{
    if (!m_sinceFlush.isValid() || m_sinceFlush.elapsed() >= kFlushIntervalMs) {
        m_cdx->flush();
        m_sinceFlush.start();
        return;
    }
    if (m_idleFlushPending || !QCoreApplication::instance())
        return;
    m_idleFlushPending = true;
    QTimer::singleShot(kFlushIntervalMs, [weak = weak_from_this()] {
        const auto self = weak.lock();
        if (!self)
            return;
        self->m_idleFlushPending = false;
        try {
            self->m_cdx->flush();
            self->m_sinceFlush.start();
        } catch (const EngineError &e) {
            qWarning() << e.message();
        }
    });
}

int CdxIndex::newTagKeyLength(const QString &indexFile, const QString &name, const QString &expression,
                              const Expression &key)
{
    if (!CdxFile::validTagName(name))
        throw CdxError(CdxError::Kind::Refused, indexFile,
                       QStringLiteral("niedozwolona nazwa znacznika „%1”").arg(name));
    // The longest value the expression can give, so that no key is ever cut: text by its static width
    // (TRIM keeps the width, DTOS gives 8, + adds), numbers and dates in eight bytes.
    const ExprType type = key.type();
    const int keyLength = type == ExprType::Char ? key.width() : type == ExprType::Logical ? 1 : 8;
    if (keyLength > CdxTag::kMaxKeyLength)
        throw CdxError(CdxError::Kind::Refused, indexFile,
                       QStringLiteral("klucz znacznika %1 (%2) może mieć %3 znaków, a najwyżej wolno %4")
                           .arg(CdxFile::tagKey(name), expression)
                           .arg(keyLength)
                           .arg(CdxTag::kMaxKeyLength));
    if (keyLength < 1)
        throw CdxError(
            CdxError::Kind::Refused, indexFile,
            QStringLiteral("wyrażenie znacznika %1 (%2) daje pusty klucz").arg(CdxFile::tagKey(name), expression));
    return keyLength;
}

void CdxIndex::createTags(const std::vector<CdxNewTag> &tags)
{
    struct Pending {
        std::unique_ptr<Expression> key;
        std::unique_ptr<Expression> condition;
        int keyLength;
        std::unique_ptr<CdxSorter> entries;
    };
    std::vector<Pending> pending;
    for (const CdxNewTag &tag : tags) {
        auto key = compile(tag.expression);
        const int keyLength = newTagKeyLength(m_cdx->fileName(), tag.name, tag.expression, *key);
        auto condition = tag.forExpression.trimmed().isEmpty() ? nullptr : compile(tag.forExpression);
        if (condition && condition->type() != ExprType::Logical)
            throw CdxError(CdxError::Kind::Refused, m_cdx->fileName(),
                           QStringLiteral("warunek znacznika %1 nie jest wyrażeniem logicznym").arg(tag.name));
        pending.push_back({std::move(key), std::move(condition), keyLength, nullptr});
    }
    // The tags share the sorting memory, so that several at once need no more than one.
    const std::size_t budget = CdxSorter::kDefaultBudget / std::max<std::size_t>(pending.size(), 1);
    for (Pending &p : pending)
        p.entries = std::make_unique<CdxSorter>(p.keyLength, p.key->type() == ExprType::Char, budget);
    m_table->refresh();
    std::vector<char> record(std::size_t(m_table->recordLength()));
    std::vector<char> key(CdxTag::kMaxKeyLength);
    for (std::uint32_t recno = 1; recno <= m_table->recordCount(); ++recno) {
        m_table->readRecord(recno, record.data());
        const ExprContext ctx{record.data(), recno, &m_switches};
        for (Pending &p : pending) {
            if (p.condition && !p.condition->evaluateBool(ctx))
                continue;
            writeValue(*p.key, ctx, p.keyLength, m_scratch, key.data());
            p.entries->add(key.data(), recno);
        }
    }
    for (std::size_t i = 0; i < tags.size(); ++i) {
        m_cdx->createTag({tags[i].name, tags[i].expression, tags[i].forExpression, tags[i].descending, tags[i].unique,
                          pending[i].keyLength, keyTypeOf(pending[i].key->type())},
                         *pending[i].entries);
        pending[i].entries.reset();
    }
    m_cdx->flush();
    compileTags();
}

bool CdxCheck::sound() const
{
    if (!fileProblems.isEmpty())
        return false;
    return std::all_of(tags.begin(), tags.end(), [](const CdxTagCheck &t) { return t.problems.isEmpty(); });
}

bool CdxCheck::wholeFile() const
{
    return !fileProblems.isEmpty() ||
           std::any_of(tags.begin(), tags.end(), [](const CdxTagCheck &t) { return t.broken; });
}

namespace {

// Keeps a tag's report short: the first few problems, then how many more there were.
class ProblemList {
public:
    explicit ProblemList(QStringList &out) : m_out(out) {}
    void finish()
    {
        if (m_more)
            m_out << QStringLiteral("i jeszcze %1 podobnych").arg(m_more);
        m_more = 0;
    }
    void add(const QString &problem)
    {
        if (m_out.size() < kShown)
            m_out << problem;
        else
            ++m_more;
    }

private:
    static constexpr int kShown = 5;
    QStringList &m_out;
    int m_more = 0;
};

} // namespace

CdxCheck CdxIndex::check()
{
    CdxCheck out;
    out.file = m_cdx->fileName();
    const CdxFile::Structure structure = m_cdx->checkStructure();
    out.fileProblems = structure.file;
    m_table->refresh();
    const std::uint32_t records = m_table->recordCount();
    std::vector<char> record(std::size_t(m_table->recordLength()));
    for (std::size_t t = 0; t < m_keys.size(); ++t) {
        CdxTag &tag = m_cdx->tag(int(t) + 1);
        CdxTagCheck result;
        result.name = tag.info().name;
        if (!structure.tags[qsizetype(t)].isEmpty()) {
            result.problems << structure.tags[qsizetype(t)];
            result.broken = true;
            out.tags.push_back(std::move(result));
            continue;
        }
        result.keys = structure.keys[t];
        ProblemList problems(result.problems);
        // Entries by record number, then the table read once in record order against them.
        const int kl = tag.keyLength();
        std::vector<std::uint8_t> keys;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> byRecno; // record, entry
        CdxCursor walk(tag);
        for (bool more = walk.first(); more; more = walk.next()) {
            byRecno.emplace_back(walk.recno(), std::uint32_t(byRecno.size()));
            keys.insert(keys.end(), walk.keyData(), walk.keyData() + kl);
        }
        std::sort(byRecno.begin(), byRecno.end());
        std::size_t at = 0;
        while (at < byRecno.size() && byRecno[at].first == 0)
            problems.add(QStringLiteral("wpis bez numeru rekordu")), ++at;
        QByteArray expected;
        for (std::uint32_t recno = 1; recno <= records; ++recno) {
            std::size_t end = at;
            while (end < byRecno.size() && byRecno[end].first == recno)
                ++end;
            m_table->readRecord(recno, record.data());
            const bool belongs = keyOf(t, record.data(), recno, expected);
            const std::size_t found = end - at;
            if (!belongs && found > 0)
                problems.add(QStringLiteral("rekord %1 nie spełnia warunku znacznika, a jest w nim").arg(recno));
            else if (belongs && found == 0 && !tag.info().unique)
                problems.add(QStringLiteral("brak rekordu %1").arg(recno));
            else if (found > 1)
                problems.add(QStringLiteral("rekord %1 występuje %2 razy").arg(recno).arg(found));
            if (belongs) {
                for (std::size_t i = at; i < end; ++i) {
                    if (std::memcmp(keys.data() + std::size_t(byRecno[i].second) * kl, expected.constData(), kl) != 0) {
                        problems.add(QStringLiteral("klucz rekordu %1 nie zgadza się z rekordem").arg(recno));
                        break;
                    }
                }
            }
            at = end;
        }
        for (; at < byRecno.size(); ++at)
            problems.add(QStringLiteral("wpis dla rekordu %1, którego nie ma w tabeli").arg(byRecno[at].first));
        problems.finish();
        out.tags.push_back(std::move(result));
    }
    return out;
}

void repairIndex(Table &table, const CdxCheck &check)
{
    if (check.sound())
        return;
    if (!table.isOpen())
        throw EngineError(msg::closedTable());
    if (!table.exclusive())
        throw EngineError(table.file()->fileName(),
                          QStringLiteral("indeks można odtworzyć tylko na tabeli otwartej na wyłączność"));
    auto index = CdxIndex::forFile(table.file());
    if (!index)
        return;
    std::vector<CdxNewTag> tags;
    for (int t = 1; t <= index->tagCount(); ++t) {
        const CdxTagInfo &info = index->m_cdx->tag(t).info();
        if (check.wholeFile() || !check.tags[std::size_t(t - 1)].problems.isEmpty())
            tags.push_back({info.name, info.expression, info.descending, info.forExpression, info.unique});
    }
    if (!check.wholeFile()) {
        index->createTags(tags);
        return;
    }
    // A new file in place of one whose own structure is unsound: nothing of it is read again.
    const QString path = index->path();
    index.reset();
    table.close();
    if (!QFile::remove(path))
        throw CdxError(CdxError::Kind::Io, QFileInfo(path).fileName(), QStringLiteral("nie można usunąć pliku"));
    table.open();
    indexTags(table, path, tags);
}

void indexTag(Table &table, const QString &file, const QString &tag, const QString &expression, bool descending)
{
    indexTags(table, file, {{tag, expression, descending}});
}

void indexTags(Table &table, const QString &file, const std::vector<CdxNewTag> &tags)
{
    if (!table.isOpen())
        throw EngineError(msg::closedTable());
    const QString own = CdxIndex::pathFor(table.filePath());
    if (!file.isEmpty()) {
        const QFileInfo wanted(QFileInfo(file).isAbsolute() ? file : QFileInfo(own).absolutePath() + u'/' + file);
        if (QFileInfo(paths::resolve(wanted.absolutePath(), wanted.fileName()))
                .absoluteFilePath()
                .compare(QFileInfo(own).absoluteFilePath(), Qt::CaseInsensitive) != 0)
            throw EngineError(table.file()->fileName(),
                              QStringLiteral("znaczniki mogą trafić tylko do indeksu tabeli (%1), nie do %2")
                                  .arg(QFileInfo(own).fileName(), file));
    }
    if (!table.exclusive())
        throw EngineError(table.file()->fileName(),
                          QStringLiteral("znacznik indeksu można założyć tylko na tabeli otwartej na wyłączność"));
    // Everything that can be refused is refused before a new index file appears.
    for (const CdxNewTag &tag : tags)
        CdxIndex::newTagKeyLength(QFileInfo(own).fileName(), tag.name, tag.expression, *table.compile(tag.expression));
    auto index = CdxIndex::createFor(table.file());
    index->createTags(tags);
    table.setOrderSource(index);
}

} // namespace data
