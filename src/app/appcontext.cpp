#include "app/appcontext.h"

#include "app/document.h"
#include "app/header.h"
#include "config/settings.h"
#include "core/paths.h"
#include "data/datamodule.h"
#include "data/memtable.h"
#include "report/engine.h"

AppContext::AppContext(QString dataDir, Prompt &prompt)
    : m_dataDir(paths::withTrailingSeparator(std::move(dataDir))), m_prompt(prompt),
      m_settings(std::make_unique<Settings>(paths::resolve(m_dataDir, QStringLiteral("norvata.ini")))),
      m_dm(std::make_unique<TDM>(m_dataDir, prompt)), m_document(std::make_unique<Document>(*m_settings, prompt)),
      m_header(std::make_unique<DocumentHeader>(*m_settings, prompt, *m_document)),
      m_raport(std::make_unique<MemTable>(QStringLiteral("tbRaport"),
                                          QList<FieldDef>{{QStringLiteral("NAZWA"), FieldType::Text, 300},
                                                          {QStringLiteral("ILOSC"), FieldType::Float},
                                                          {QStringLiteral("CENABR"), FieldType::Float},
                                                          {QStringLiteral("CENAN"), FieldType::Currency},
                                                          {QStringLiteral("WARTBRUTTO"), FieldType::Float},
                                                          {QStringLiteral("WARTVAT"), FieldType::Float},
                                                          {QStringLiteral("WARTNETTO"), FieldType::Float},
                                                          {QStringLiteral("KONTRAHENT"), FieldType::Text, 40},
                                                          {QStringLiteral("FPR"), FieldType::Currency},
                                                          {QStringLiteral("STAWKA"), FieldType::Float},
                                                          {QStringLiteral("JM"), FieldType::Text, 10}})),
      m_raportNaglowek(std::make_unique<MemTable>(QStringLiteral("tbRaportNaglowek"),
                                                  QList<FieldDef>{{QStringLiteral("DATA1"), FieldType::DateTime},
                                                                  {QStringLiteral("DATA2"), FieldType::DateTime},
                                                                  {QStringLiteral("OPIS"), FieldType::Text, 200}})),
      m_report(std::make_unique<report::Engine>())
{
}

AppContext::~AppContext() = default;

QString AppContext::dataFile(const QString &name) const
{
    return paths::resolve(m_dataDir, name);
}
