#include "data/cdxfile.h"

#include "core/cp1250.h"
#include "data/cdxerror.h"
#include "data/cdxio.h"
#include "data/cdxnode.h"
#include "data/cdxsort.h"
#include "data/cdxstore.h"
#include "data/cdxtag.h"

#include <QDebug>
#include <QRegularExpression>

#include <algorithm>
#include <set>

namespace data {

namespace {

constexpr int kDirectoryKeyLength = 10;
// Compact (0x20) and compound (0x40) on every tag; the directory also carries 0x80.
constexpr std::uint8_t kTagOptions = 0x60;
constexpr std::uint8_t kDirectoryOptions = 0xE0;
constexpr std::uint8_t kCompoundOption = 0x40;
constexpr std::uint8_t kUniqueOption = 0x01;
constexpr std::uint8_t kForOption = 0x08;
constexpr int kOptionsField = 14;

} // namespace

CdxFile::CdxFile(std::unique_ptr<CdxStore> store) : m_store(std::move(store)) {}

CdxFile::~CdxFile()
{
    try {
        flush();
    } catch (const CdxError &e) {
        qWarning() << e.message();
    }
}

std::unique_ptr<CdxFile> CdxFile::open(std::unique_ptr<IndexIo> io, const KeyTypeOf &keyTypeOf, std::size_t cachePages)
{
    std::unique_ptr<CdxFile> file(new CdxFile(std::make_unique<CdxStore>(std::move(io), cachePages)));
    if (file->m_store->end() < CdxTag::kHeaderPages * kCdxPageSize)
        file->m_store->damaged(QStringLiteral("plik jest za krótki"));
    CdxPage header;
    file->m_store->read(0, header);
    if (!(header[kOptionsField] & kCompoundOption))
        file->m_store->damaged(QStringLiteral("to nie jest złożony plik indeksu"));
    if (file->m_store->updateInterrupted())
        file->m_store->damaged(QStringLiteral("program zakończył pracę w trakcie zmiany indeksu"));
    file->loadDirectory(keyTypeOf);
    return file;
}

std::unique_ptr<CdxFile> CdxFile::create(std::unique_ptr<IndexIo> io, std::size_t cachePages)
{
    // Whatever the file held is ignored: pages are laid out afresh from offset 0.
    auto store = std::make_unique<CdxStore>(std::move(io), cachePages);
    std::unique_ptr<CdxFile> file(new CdxFile(std::move(store)));
    file->m_store->resetEnd();
    const std::int64_t header = file->m_store->allocateAtEnd(CdxTag::kHeaderPages);
    CdxTagInfo info;
    info.header = header;
    info.keyLength = kDirectoryKeyLength;
    CdxTag::initialise(*file->m_store, info, kDirectoryOptions);
    file->m_directory = std::make_unique<CdxTag>(*file->m_store, header, QString(), CdxKeyType::Character);
    return file;
}

void CdxFile::loadDirectory(const KeyTypeOf &keyTypeOf)
{
    m_directory = std::make_unique<CdxTag>(*m_store, 0, QString(), CdxKeyType::Character);
    if (m_directory->keyLength() != kDirectoryKeyLength)
        m_store->damaged(QStringLiteral("błędny katalog znaczników"));
    CdxCursor entry(*m_directory);
    std::set<std::int64_t> headers;
    for (bool more = entry.first(); more; more = entry.next()) {
        QByteArray raw = entry.key();
        while (!raw.isEmpty() && (raw.back() == ' ' || raw.back() == '\0'))
            raw.chop(1);
        const QString name = cp1250::decode(raw);
        const std::int64_t header = entry.recno();
        if (name.isEmpty() || !headers.insert(header).second)
            m_store->damaged(QStringLiteral("błędny wpis katalogu znaczników"));
        auto tag = std::make_unique<CdxTag>(*m_store, header, name, CdxKeyType::Character);
        if (keyTypeOf) {
            const CdxKeyType type = keyTypeOf(tag->info().expression);
            if (type != CdxKeyType::Character)
                tag = std::make_unique<CdxTag>(*m_store, header, name, type);
        }
        m_tags.push_back(std::move(tag));
    }
    std::sort(m_tags.begin(), m_tags.end(),
              [](const auto &a, const auto &b) { return a->info().header < b->info().header; });
}

QString CdxFile::fileName() const
{
    return m_store->fileName();
}

IndexIo &CdxFile::io() const
{
    return m_store->io();
}

CdxTag &CdxFile::tag(int number) const
{
    return *m_tags.at(number - 1);
}

QString CdxFile::tagKey(const QString &name)
{
    return name.trimmed().toUpper().left(kMaxTagName);
}

int CdxFile::tagNumber(const QString &name) const
{
    const QString key = tagKey(name);
    for (std::size_t i = 0; i < m_tags.size(); ++i)
        if (m_tags[i]->info().name.compare(key, Qt::CaseInsensitive) == 0)
            return int(i) + 1;
    return 0;
}

QStringList CdxFile::tagNames() const
{
    QStringList names;
    for (const auto &t : m_tags)
        names << t->info().name;
    return names;
}

bool CdxFile::validTagName(const QString &name)
{
    static const QRegularExpression valid(QStringLiteral("^[A-Z_][A-Z0-9_]*$"));
    return valid.match(tagKey(name)).hasMatch();
}

void CdxFile::refuse(const QString &detail) const
{
    throw CdxError(CdxError::Kind::Refused, fileName(), detail);
}

CdxTag &CdxFile::createTag(const TagDefinition &definition, CdxSorter &entries)
{
    const QString name = tagKey(definition.name);
    if (!validTagName(name))
        refuse(QStringLiteral("niedozwolona nazwa znacznika „%1”").arg(definition.name));
    if (definition.keyLength < 1 || definition.keyLength > CdxTag::kMaxKeyLength)
        refuse(QStringLiteral("klucz znacznika %1 ma %2 znaków, a może mieć od 1 do %3")
                   .arg(name)
                   .arg(definition.keyLength)
                   .arg(CdxTag::kMaxKeyLength));
    if (entries.keyLength() != definition.keyLength)
        refuse(QStringLiteral("klucze znacznika %1 mają inną długość niż znacznik").arg(name));
    if (entries.polish() != (definition.keyType == CdxKeyType::Character))
        refuse(QStringLiteral("klucze znacznika %1 są ułożone w innym porządku niż znacznik").arg(name));
    const auto key = cp1250::encode(definition.expression.trimmed());
    const auto cond = cp1250::encode(definition.forExpression.trimmed());
    if (!key || !cond || key->isEmpty())
        refuse(QStringLiteral("niedozwolone wyrażenie znacznika %1").arg(name));
    if (key->size() + cond->size() + 2 > kCdxPageSize)
        refuse(QStringLiteral("za długie wyrażenie znacznika %1").arg(name));

    CdxTagInfo info;
    info.name = name;
    info.expression = definition.expression.trimmed();
    info.forExpression = definition.forExpression.trimmed();
    info.descending = definition.descending;
    info.unique = definition.unique;
    info.keyLength = definition.keyLength;
    info.keyType = definition.keyType;
    const std::uint8_t options =
        kTagOptions | (definition.unique ? kUniqueOption : 0) | (info.forExpression.isEmpty() ? 0 : kForOption);

    if (const int number = tagNumber(name)) {
        std::unique_ptr<CdxTag> &slot = m_tags[number - 1];
        info.header = slot->info().header;
        // The tag object stays: orders that walk it find their place again in the new tree.
        slot->drop();
        CdxTag::initialise(*m_store, info, options);
        slot->reload(info.keyType);
        slot->build(entries);
        return *slot;
    }
    // New headers always go to the end, so that header order stays creation order.
    info.header = m_store->allocateAtEnd(CdxTag::kHeaderPages);
    CdxTag::initialise(*m_store, info, options);
    auto tag = std::make_unique<CdxTag>(*m_store, info.header, name, info.keyType);
    tag->build(entries);
    m_directory->insert(cdxkey::character(cp1250::encode(name).value_or(QByteArray()), kDirectoryKeyLength),
                        std::uint32_t(info.header));
    m_tags.push_back(std::move(tag));
    return *m_tags.back();
}

void CdxFile::flush()
{
    m_store->flush();
}

std::vector<std::uint64_t> CdxFile::verify()
{
    m_store->checkFreeList();
    m_directory->verify();
    std::vector<std::uint64_t> counts;
    for (const auto &t : m_tags)
        counts.push_back(t->verify());
    return counts;
}

CdxFile::Structure CdxFile::checkStructure()
{
    Structure out;
    std::vector<std::int64_t> used{0, kCdxPageSize};
    try {
        m_directory->verify(true, &used);
    } catch (const CdxError &e) {
        out.file << e.message();
    }
    for (const auto &t : m_tags) {
        used.push_back(t->info().header);
        used.push_back(t->info().header + kCdxPageSize);
        std::vector<std::int64_t> pages;
        try {
            out.keys.push_back(t->verify(true, &pages));
            out.tags << QString();
            used.insert(used.end(), pages.begin(), pages.end());
        } catch (const CdxError &e) {
            out.keys.push_back(0);
            out.tags << e.message();
        }
    }
    std::set<std::int64_t> inUse;
    for (const std::int64_t page : used) {
        if (!inUse.insert(page).second) {
            out.file << QStringLiteral("strona %1 należy do dwóch drzew").arg(page);
            break;
        }
    }
    try {
        const std::vector<std::int64_t> free = m_store->freePages();
        std::set<std::int64_t> seen;
        for (const std::int64_t page : free) {
            if (inUse.count(page)) {
                out.file << QStringLiteral("strona %1 jest na liście wolnych stron, a należy do drzewa").arg(page);
                break;
            }
            if (!seen.insert(page).second) {
                out.file << QStringLiteral("strona %1 jest na liście wolnych stron dwa razy").arg(page);
                break;
            }
        }
    } catch (const CdxError &e) {
        out.file << e.message();
    }
    return out;
}

std::size_t CdxFile::cachedPages() const
{
    return m_store->cachedPages();
}

} // namespace data
