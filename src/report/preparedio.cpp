/*
 * Turns prepared reports into compact JSON and back. writePrepared writes each item with
 * objectToJson and moves picture bytes into one shared top-level images array, keyed by content
 * hash. readPrepared reverses this and checks the format tag, the version, each page size and each
 * image reference, throwing FormatError when any check fails. The file functions only add
 * whole-file reading and writing around these two.
 */
#include "report/prepared.h"
#include "report/templateio.h"

#include <QCryptographicHash>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>

namespace report {

namespace {
// This format tag is written to every file and required on reading.
const QString kFormat = QStringLiteral("norvata-prepared");
const QString kImage = QStringLiteral("image");
// Item key that holds the index into the top-level images array, used in place of inline bytes.
const QString kImageRef = QStringLiteral("imageRef");
} // namespace

QByteArray writePrepared(const PreparedReport &r)
{
    // A picture repeated on every page (a logo) is stored once.
    QJsonArray images;
    QHash<QByteArray, int> imageIndex;
    QJsonArray pages;
    for (const PreparedPage &p : r.pages) {
        QJsonArray items;
        for (const Object &o : p.items) {
            QJsonObject json = objectToJson(o);
            if (!o.image.isEmpty()) {
                // Pictures with the same bytes get the same SHA-1, so a logo on ten pages is
                // stored once and all ten items carry imageRef 0.
                const QByteArray hash = QCryptographicHash::hash(o.image, QCryptographicHash::Sha1);
                auto it = imageIndex.find(hash);
                if (it == imageIndex.end()) {
                    it = imageIndex.insert(hash, static_cast<int>(images.size()));
                    images.append(QString::fromLatin1(o.image.toBase64()));
                }
                // Any inline copy under the image key is dropped, so the bytes exist only in the
                // shared array.
                json.remove(kImage);
                json.insert(kImageRef, *it);
            }
            items.append(json);
        }
        pages.append(QJsonObject{{QStringLiteral("width"), p.width},
                                 {QStringLiteral("height"), p.height},
                                 {QStringLiteral("items"), items}});
    }
    QJsonObject root{{QStringLiteral("format"), kFormat},
                     {QStringLiteral("version"), PreparedReport::FormatVersion},
                     {QStringLiteral("name"), r.name},
                     {QStringLiteral("pages"), pages}};
    // The images key is written only when some item has a picture.
    if (!images.isEmpty())
        root.insert(QStringLiteral("images"), images);
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

PreparedReport readPrepared(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    const QJsonObject root = doc.object();
    // Fails on unparsable JSON, a non-object root or a missing or different format tag.
    if (doc.isNull() || !doc.isObject() || root.value(QStringLiteral("format")).toString() != kFormat)
        throw FormatError(QStringLiteral("To nie jest plik przygotowanego wydruku"));
    const int version = root.value(QStringLiteral("version")).toInt();
    // A missing version reads as 0 and is rejected, as is any version newer than this reader
    // knows.
    if (version < 1 || version > PreparedReport::FormatVersion)
        throw FormatError(QStringLiteral("Nieobsługiwana wersja przygotowanego wydruku: %1").arg(version));
    PreparedReport r;
    r.name = root.value(QStringLiteral("name")).toString();
    const QJsonArray images = root.value(QStringLiteral("images")).toArray();
    for (const QJsonValue &pv : root.value(QStringLiteral("pages")).toArray()) {
        const QJsonObject pj = pv.toObject();
        PreparedPage p;
        p.width = pj.value(QStringLiteral("width")).toDouble();
        p.height = pj.value(QStringLiteral("height")).toDouble();
        // Written as a negated test so that NaN, which fails every comparison, is also rejected.
        // Sizes must lie in (0, 5000] mm.
        if (!(p.width > 0 && p.height > 0 && p.width <= 5000 && p.height <= 5000))
            throw FormatError(QStringLiteral("Błędny rozmiar strony w przygotowanym wydruku"));
        for (const QJsonValue &iv : pj.value(QStringLiteral("items")).toArray()) {
            QJsonObject ij = iv.toObject();
            // The reference is taken out of the item before it is read, then resolved against the
            // file's images array.
            const QJsonValue ref = ij.take(kImageRef);
            Object o = objectFromJson(ij);
            if (ref.isDouble()) {
                // A reference that is not a whole number reads as -1 and fails. A file without an
                // images array makes every reference fail.
                const int i = ref.toInt(-1);
                if (i < 0 || i >= images.size())
                    throw FormatError(QStringLiteral("Uszkodzony przygotowany wydruk: brak obrazu %1").arg(i));
                o.image = QByteArray::fromBase64(images[i].toString().toLatin1());
            }
            p.items.push_back(std::move(o));
        }
        r.pages.push_back(std::move(p));
    }
    return r;
}

// FormatError covers an unreadable file as well as bad content.
PreparedReport loadPreparedFile(const QString &path) { return readPrepared(readWholeFile(path)); }

bool savePreparedFile(const PreparedReport &r, const QString &path, QString *error)
{
    // writeWholeFile reports its failure through error, and its result is returned as is.
    return writeWholeFile(path, writePrepared(r), error);
}

} // namespace report
