#include "print/printarchive.h"

#include "app/appcontext.h"
#include "core/prompt.h"
#include "report/engine.h"
#include "report/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString PrintArchive::folder() const { return m_ctx.dataFile(QStringLiteral("wydruki")); }

QList<PrintArchive::Entry> PrintArchive::entries() const
{
    QDir dir(folder());
    dir.setNameFilters({QStringLiteral("*.frp")});
    dir.setFilter(QDir::Files | QDir::Hidden);
    QList<Entry> list;
    for (const QFileInfo &f : dir.entryInfoList())
        list.push_back({f.fileName(), f.lastModified()});
    std::sort(list.begin(), list.end(), [](const Entry &a, const Entry &b) {
        return a.saved != b.saved ? a.saved > b.saved : a.name < b.name;
    });
    return list;
}

QString PrintArchive::path(const QString &name) const
{
    // Only names of the folder itself: a name that climbs out of it finds nothing.
    if (name.isEmpty() || name != QFileInfo(name).fileName() || name == u".." || name == u".")
        return {};
    return QDir(folder()).filePath(name);
}

bool PrintArchive::open(const QString &name)
{
    const QString file = path(name);
    if (!file.isEmpty() && QFileInfo(file).isFile()) {
        try {
            m_ctx.report().loadPrepared(file);
            return true;
        } catch (const report::FormatError &) {
            // A damaged copy is as good as none.
        }
    }
    m_ctx.prompt().error(QStringLiteral("W folderze \"wydruki\" brak takiego pliku..."), QStringLiteral("Błąd"));
    return false;
}

bool PrintArchive::remove(const QString &name)
{
    const QString file = path(name);
    if (file.isEmpty())
        return false;
    if (m_ctx.prompt().ask(Prompt::Icon::Warning, QStringLiteral("Usunąć wydruk z archiwum?"),
                           Prompt::Button::Yes | Prompt::Button::No, QStringLiteral("Norvata")) != Prompt::Button::Yes)
        return false;
    QFile f(file);
    if (f.remove())
        return true;
    m_ctx.prompt().error(QStringLiteral("Błąd podczas usuwania pliku...\n\r") + f.errorString());
    return false;
}
