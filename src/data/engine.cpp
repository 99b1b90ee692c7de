#include "data/engine.h"

#include "data/cdxindex.h"
#include "data/engineerror.h"
#include "data/table.h"

#include "core/paths.h"

#include <QDir>
#include <QFileInfo>

namespace data {

Engine::Engine(QString alias, const QString &dataPath) : m_alias(std::move(alias))
{
    // Every table opens with its same-named compound index.
    m_indexOpener = [](const std::shared_ptr<DbfFile> &file) -> std::shared_ptr<OrderSource> {
        return CdxIndex::forFile(file);
    };
    if (!dataPath.isEmpty())
        setDataPath(dataPath);
}

Engine::~Engine()
{
    for (Table *t : m_tables) {
        try {
            t->close();
        } catch (const EngineError &) {
            // Nobody is left to tell; the record that failed to post stays as the file had it.
        }
    }
}

void Engine::setDataPath(const QString &path)
{
    m_dataPath = paths::withTrailingSeparator(path);
}

QString Engine::tablePath(const QString &tableName) const
{
    QString name = tableName;
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".dbf");
    if (QDir::isAbsolutePath(name)) {
        const QFileInfo info(name);
        return paths::resolve(paths::withTrailingSeparator(info.absolutePath()), info.fileName());
    }
    return paths::resolve(m_dataPath, name);
}

void Engine::openAll(const std::function<void(Table &, const EngineError &)> &onError)
{
    const auto tables = m_tables;
    for (Table *t : tables) {
        try {
            t->open();
        } catch (const EngineError &e) {
            if (onError)
                onError(*t, e);
        }
    }
}

void Engine::closeAll()
{
    for (Table *t : m_tables)
        t->close();
}

} // namespace data
