#include "app/appcontext.h"

#include "app/document.h"
#include "app/header.h"
#include "config/settings.h"
#include "core/paths.h"
#include "data/datamodule.h"

AppContext::AppContext(QString dataDir, Prompt &prompt)
    : m_dataDir(paths::withTrailingSeparator(std::move(dataDir))), m_prompt(prompt),
      m_settings(std::make_unique<Settings>(paths::resolve(m_dataDir, QStringLiteral("norvata.ini")))),
      m_dm(std::make_unique<TDM>(m_dataDir, prompt)), m_document(std::make_unique<Document>(*m_settings, prompt)),
      m_header(std::make_unique<DocumentHeader>(*m_settings, prompt, *m_document))
{
}

AppContext::~AppContext() = default;

QString AppContext::dataFile(const QString &name) const
{
    return paths::resolve(m_dataDir, name);
}
