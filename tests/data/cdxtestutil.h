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

// What Debian's XBase::Index makes of a file: "TAG name|expr|for|ASC" lines, then "[key] recno" lines
// in stored order (character keys lose their trailing blanks). Empty when perl or the module is missing.
inline QStringList independentRead(const QString &cdxPath, const QStringList &numericTags = {})
{
    static const char *script = R"(use strict; use warnings; use XBase::Index;
my ($cdx, @numeric) = @ARGV; my %num = map { $_ => 1 } @numeric;
my $idx = XBase::Index->new($cdx, type => 'C') or die XBase::Index->errstr;
for my $tag ($idx->tags) {
    my $t = XBase::Index->new($cdx, tag => $tag, type => ($num{$tag} ? 'N' : 'C')) or die XBase::Index->errstr;
    $t->prepare_select;
    print "TAG $tag|$t->{key_string}|$t->{for_string}|", ($t->{sort_order} ? 'DESC' : 'ASC'), "\n";
    while (my ($key, $recno) = $t->fetch) { print "[$key] $recno\n" }
})";
    if (QStandardPaths::findExecutable(QStringLiteral("perl")).isEmpty())
        return {};
    QProcess probe;
    probe.start(QStringLiteral("perl"), {QStringLiteral("-MXBase::Index"), QStringLiteral("-e1")});
    if (!probe.waitForFinished() || probe.exitCode() != 0)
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
