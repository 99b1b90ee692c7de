#pragma once
// Helpers shared by the index tests: the sample files, walks and the independent reader.

#include "data/cdxfile.h"
#include "data/cdxio.h"
#include "data/cdxorder.h"
#include "data/cdxtag.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <memory>
#include <utility>
#include <vector>

namespace cdxtest {

// Index files written by other engines, copied unchanged from the shared samples (their README tells what
// each holds); kept apart from the tables in fixtures/ so that those open without them.
inline QString fixtureDir()
{
    return QStringLiteral(NORVATA_SOURCE_DIR "/tests/data/fixtures/cdx");
}

inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline std::unique_ptr<data::CdxFile> openBytes(const QByteArray &bytes, const data::CdxFile::KeyTypeOf &types = {},
                                                std::size_t cache = data::CdxFile::kDefaultCachePages)
{
    return data::CdxFile::open(std::make_unique<data::MemoryIndexIo>(bytes), types, cache);
}

using Entry = std::pair<QByteArray, std::uint32_t>;

// Each byte's place in the Polish alphabetical order, worked out here apart from the engine's table: the
// letters, in the alphabet's order, right after '@' (capitals) and '`' (small ones); every other byte keeps
// its byte order.
inline const std::array<int, 256> &polishPlace()
{
    static const std::array<int, 256> place = [] {
        const QByteArray upper("A\xA5"
                               "BC\xC6"
                               "DE\xCA"
                               "FGHIJKL\xA3"
                               "MN\xD1"
                               "O\xD3"
                               "PQRS\x8C"
                               "TUVWXYZ\x8F\xAF");
        const QByteArray lower("a\xB9"
                               "bc\xE6"
                               "de\xEA"
                               "fghijkl\xB3"
                               "mn\xF1"
                               "o\xF3"
                               "pqrs\x9C"
                               "tuvwxyz\x9F\xBF");
        std::array<int, 256> p{};
        for (int b = 0; b < 256; ++b)
            p[std::size_t(b)] = b * 100;
        for (int i = 0; i < upper.size(); ++i) {
            p[std::uint8_t(upper[i])] = '@' * 100 + 1 + i;
            p[std::uint8_t(lower[i])] = '`' * 100 + 1 + i;
        }
        return p;
    }();
    return place;
}

// Tag order of two entries: keys (character keys in the Polish order), then record numbers.
inline bool entryLess(const Entry &a, const Entry &b, bool polish)
{
    for (qsizetype i = 0; i < std::min(a.first.size(), b.first.size()); ++i) {
        const std::uint8_t x = std::uint8_t(a.first[i]), y = std::uint8_t(b.first[i]);
        if (x != y)
            return polish ? polishPlace()[x] < polishPlace()[y] : x < y;
    }
    return a.first.size() != b.first.size() ? a.first.size() < b.first.size() : a.second < b.second;
}

// Every entry of a tag in stored order.
inline std::vector<Entry> storedEntries(data::CdxTag &tag)
{
    std::vector<Entry> out;
    data::CdxCursor c(tag);
    for (bool more = c.first(); more; more = c.next())
        out.emplace_back(c.key(), c.recno());
    return out;
}

inline std::vector<std::uint32_t> walk(data::CdxOrder &order)
{
    std::vector<std::uint32_t> out;
    for (bool more = order.top(); more; more = order.next())
        out.push_back(order.recno());
    return out;
}

inline std::vector<std::uint32_t> walkBack(data::CdxOrder &order)
{
    std::vector<std::uint32_t> out;
    for (bool more = order.bottom(); more; more = order.prior())
        out.push_back(order.recno());
    return out;
}

// Whether perl with Debian's XBase::Index (libdbd-xbase-perl) is there to read index files independently.
inline bool independentReaderPresent()
{
    if (QStandardPaths::findExecutable(QStringLiteral("perl")).isEmpty())
        return false;
    QProcess probe;
    probe.start(QStringLiteral("perl"), {QStringLiteral("-MXBase::Index"), QStringLiteral("-e1")});
    return probe.waitForFinished() && probe.exitCode() == 0;
}

// What Debian's XBase::Index makes of a file: "TAG name|expr|for|ASC" lines, then "[key] recno" lines
// in stored order (character keys lose their trailing blanks). That reader expands every dropped tail with
// zero bytes, so a key sharing a prefix that runs into the blanks ending the key before it comes out with
// zeros there; they are read back as the blanks they stand for. Empty when perl or the module is missing.
inline QStringList independentRead(const QString &cdxPath, const QStringList &numericTags = {})
{
    static const char *script = R"(use strict; use warnings; use XBase::Index;
my ($cdx, @numeric) = @ARGV; my %num = map { $_ => 1 } @numeric;
my $idx = XBase::Index->new($cdx, type => 'C') or die XBase::Index->errstr;
for my $tag ($idx->tags) {
    my $t = XBase::Index->new($cdx, tag => $tag, type => ($num{$tag} ? 'N' : 'C')) or die XBase::Index->errstr;
    $t->prepare_select;
    print "TAG $tag|$t->{key_string}|$t->{for_string}|", ($t->{sort_order} ? 'DESC' : 'ASC'), "\n";
    while (my ($key, $recno) = $t->fetch) { $key =~ tr/\0/ / unless $num{$tag}; print "[$key] $recno\n" }
})";
    if (!independentReaderPresent())
        return {};
    QProcess perl;
    perl.start(QStringLiteral("perl"),
               QStringList{QStringLiteral("-e"), QString::fromLatin1(script), cdxPath} + numericTags);
    perl.waitForFinished(120000);
    QStringList lines = QString::fromLatin1(perl.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    if (perl.exitCode() != 0)
        lines.prepend(QStringLiteral("FAILED: ") + QString::fromLatin1(perl.readAllStandardError()));
    return lines;
}

} // namespace cdxtest

// Readable failure messages for Qt strings.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QByteArray &bytes, std::ostream *out)
{
    *out << '"' << bytes.toStdString() << '"';
}
