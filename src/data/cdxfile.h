#pragma once
// A compound index file: the tag directory and its tags, opened, created and kept in one page cache.

#include "data/cdxkey.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace data {

class CdxSorter;
class CdxStore;
class CdxTag;
class IndexIo;

class CdxFile {
public:
    static constexpr std::size_t kDefaultCachePages = 256; // 128 KiB, whatever the file's size
    static constexpr int kMaxTagName = 10;

    // The key type of a tag read from a file, found from its key expression (the file does not record it).
    using KeyTypeOf = std::function<CdxKeyType(const QString &expression)>;

    struct TagDefinition {
        QString name;
        QString expression;
        QString forExpression;
        bool descending = false;
        bool unique = false;
        int keyLength = 0;
        CdxKeyType keyType = CdxKeyType::Character;
    };

    // Throws CdxError (damaged) when the header or the directory is not sound.
    static std::unique_ptr<CdxFile> open(std::unique_ptr<IndexIo> io, const KeyTypeOf &keyTypeOf = {},
                                         std::size_t cachePages = kDefaultCachePages);
    // A new file with an empty directory, replacing whatever `io` held.
    static std::unique_ptr<CdxFile> create(std::unique_ptr<IndexIo> io, std::size_t cachePages = kDefaultCachePages);
    ~CdxFile();

    QString fileName() const;
    IndexIo &io() const;
    int tagCount() const { return int(m_tags.size()); }
    // Tags are numbered from 1 in the order they were created, which is the order of their headers.
    CdxTag &tag(int number) const;
    // 0 when the file has no such tag; names compare as the directory stores them (see tagKey()).
    int tagNumber(const QString &name) const;
    QStringList tagNames() const;
    // The directory's form of a name: upper case, cut to 10 characters.
    static QString tagKey(const QString &name);
    // Letters, digits and underscores, not starting with a digit.
    static bool validTagName(const QString &name);

    // Creates a tag from sorted entries, or rebuilds a same-named one in place (keeping its number).
    // Throws CdxError (refused) for a bad name, key length or expression, leaving the file as it was.
    CdxTag &createTag(const TagDefinition &definition, CdxSorter &entries);

    void flush();
    // Walks the directory and every tag; throws CdxError (damaged) on the first inconsistency. Returns the
    // entry count of every tag, by tag number - 1.
    std::vector<std::uint64_t> verify();

    // The deep check's view of the file: every tree with its parent keys equal to their children's last
    // keys, the directory, and a free-page list that holds no page in use. Problems are short Polish
    // sentences; the caller decides what to rebuild.
    struct Structure {
        QStringList file;                // the directory and the free-page list
        QStringList tags;                // by tag number - 1, empty when that tree is sound
        std::vector<std::uint64_t> keys; // by tag number - 1, the entries of a sound tree
    };
    Structure checkStructure();
    std::size_t cachedPages() const;

private:
    explicit CdxFile(std::unique_ptr<CdxStore> store);
    void loadDirectory(const KeyTypeOf &keyTypeOf);
    [[noreturn]] void refuse(const QString &detail) const;

    std::unique_ptr<CdxStore> m_store;
    std::unique_ptr<CdxTag> m_directory;
    std::vector<std::unique_ptr<CdxTag>> m_tags; // by header offset
};

} // namespace data
