#include "app/appcontext.h"

#include "config/settings.h"
#include "core/paths.h"

AppContext::AppContext(QString dataDir, Prompt &prompt)
    : m_dataDir(paths::withTrailingSeparator(std::move(dataDir))), m_prompt(prompt),
      m_settings(std::make_unique<Settings>(paths::resolve(m_dataDir, QStringLiteral("norvata.ini"))))
{
}

AppContext::~AppContext() = default;

QString AppContext::dataFile(const QString &name) const { return paths::resolve(m_dataDir, name); }
