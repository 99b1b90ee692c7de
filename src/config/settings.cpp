/*
 * An in-memory copy of an ini file. reload decodes the file from Windows-1250 into an ordered list
 * of sections with their entries, keeping lines that are not key=value as key-less entries so that
 * save writes them back where they stood. Section and key lookups ignore case. Each write changes
 * memory, saves the whole file and restores the previous sections if the save fails. Between
 * beginBatch and commitBatch the save is put off to one commit, and m_beforeBatch holds the copy
 * to roll back to. save encodes to Windows-1250 with CRLF line ends and replaces the file through
 * QSaveFile.
 */
#include "config/settings.h"

#include "core/cp1250.h"

#include <QFile>
#include <QSaveFile>
#include <QtGlobal>

namespace {

bool sameName(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

} // namespace

Settings::Settings(QString filePath) : m_path(std::move(filePath)) { reload(); }

void Settings::reload()
{
    m_sections.clear();
    // The nameless first section takes the lines before any header; current starts at index 0,
    // which points to it.
    m_sections.push_back(Section{});
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QString text = cp1250::decode(file.readAll());
    const QStringList lines = text.split(u'\n');
    std::size_t current = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        // Blank lines are dropped, so they are not written back. trimmed also removes the \r left
        // by splitting CRLF text on \n.
        if (line.isEmpty()) {
            continue;
        }
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            const QString name = line.mid(1, line.size() - 2).trimmed();
            // A header repeated under the same name, ignoring case, continues the earlier section,
            // so save writes both parts under one header.
            const Section *existing = findSection(name);
            if (existing) {
                // An index rather than a pointer is kept, because a later push_back may move the
                // vector's storage.
                current = static_cast<std::size_t>(existing - m_sections.data());
            } else {
                m_sections.push_back(Section{name, {}});
                current = m_sections.size() - 1;
            }
            continue;
        }
        Section &section = m_sections[current];
        const qsizetype eq = line.indexOf(u'=');
        // eq <= 0 covers a line with no '=' and one that starts with it. Lines starting with ';'
        // or '#' are kept whole even when they contain '='.
        if (eq <= 0 || line.startsWith(u';') || line.startsWith(u'#')) {
            section.entries.push_back(Entry{{}, line});
            continue;
        }
        // Only the first '=' splits the line, so " a = b=c " gives key "a" and value "b=c".
        section.entries.push_back(Entry{line.left(eq).trimmed(), line.mid(eq + 1).trimmed()});
    }
}

const Settings::Section *Settings::findSection(const QString &name) const
{
    for (const Section &s : m_sections)
        if (sameName(s.name, name))
            return &s;
    return nullptr;
}

Settings::Section *Settings::findSection(const QString &name)
{
    return const_cast<Section *>(std::as_const(*this).findSection(name));
}

const Settings::Entry *Settings::findEntry(const QString &section, const QString &key) const
{
    const Section *s = findSection(section);
    if (!s || key.trimmed().isEmpty())
        return nullptr;
    const QString k = key.trimmed();
    // Key-less lines never match, so a comment's text cannot be read as a key. With duplicate keys
    // the first one wins.
    for (const Entry &e : s->entries)
        if (!e.key.isEmpty() && sameName(e.key, k))
            return &e;
    return nullptr;
}

bool Settings::hasKey(const QString &section, const QString &key) const { return findEntry(section, key) != nullptr; }

QString Settings::readString(const QString &section, const QString &key, const QString &defaultValue) const
{
    const Entry *e = findEntry(section, key);
    return e ? e->value : defaultValue;
}

int Settings::readInteger(const QString &section, const QString &key, int defaultValue) const
{
    const Entry *e = findEntry(section, key);
    if (!e)
        return defaultValue;
    // An empty value reads as 0, not as the default. A value such as "12x" gives the default.
    if (e->value.isEmpty())
        return 0;
    bool ok = false;
    const int v = e->value.toInt(&ok, 10);
    return ok ? v : defaultValue;
}

bool Settings::readBool(const QString &section, const QString &key, bool defaultValue) const
{
    const Entry *e = findEntry(section, key);
    if (!e)
        return defaultValue;
    // "1" is not recognised here and gives the default, unlike readFlag.
    const QString v = e->value.toUpper();
    if (v == QLatin1String("TRUE") || v == QLatin1String("YES") || v == QLatin1String("Y"))
        return true;
    if (v == QLatin1String("FALSE") || v == QLatin1String("NO") || v == QLatin1String("N"))
        return false;
    return defaultValue;
}

bool Settings::writeString(const QString &section, const QString &key, const QString &value)
{
    const QString k = key.trimmed();
    const QString sec = section.trimmed();
    // Values live on one line and lose surrounding blanks, as the file form does on reading.
    QString v = value;
    // For example "a\r\nb" is stored as "a  b".
    v.replace(u'\r', u' ').replace(u'\n', u' ');
    v = v.trimmed();
    // A key holding '=' is refused because reload would split the line there.
    if (k.isEmpty() || k.contains(u'=') || !cp1250::canEncode(v) || !cp1250::canEncode(k) || !cp1250::canEncode(sec))
        return false;

    // Copy of all sections, restored if the save fails.
    const auto before = m_sections;
    Section *s = findSection(sec);
    if (!s) {
        m_sections.push_back(Section{sec, {}});
        s = &m_sections.back();
    }
    bool found = false;
    for (Entry &e : s->entries) {
        if (!e.key.isEmpty() && sameName(e.key, k)) {
            // An unchanged value returns true without touching the file.
            if (e.value == v)
                return true;
            e.value = v;
            found = true;
            break;
        }
    }
    // A new key goes to the end of its section, after any comment lines.
    if (!found)
        s->entries.push_back(Entry{k, v});
    // Inside a batch only memory changes; commitBatch writes the file.
    if (m_batch)
        return true;
    if (!save()) {
        m_sections = before;
        return false;
    }
    return true;
}

bool Settings::writeInteger(const QString &section, const QString &key, int value)
{
    return writeString(section, key, QString::number(value));
}

bool Settings::writeBool(const QString &section, const QString &key, bool value)
{
    return writeString(section, key, value ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
}

bool Settings::removeKey(const QString &section, const QString &key)
{
    Section *s = findSection(section);
    // A missing section or key counts as success.
    if (!s)
        return true;
    const auto before = m_sections;
    const auto it = std::find_if(s->entries.begin(), s->entries.end(),
                                 [&](const Entry &e) { return !e.key.isEmpty() && sameName(e.key, key.trimmed()); });
    if (it == s->entries.end())
        return true;
    // Only the first matching entry is removed.
    s->entries.erase(it);
    if (m_batch)
        return true;
    if (!save()) {
        m_sections = before;
        return false;
    }
    return true;
}

void Settings::beginBatch()
{
    // A nested beginBatch is ignored, so the snapshot stays the one taken first and a single
    // commit ends the batch.
    if (m_batch)
        return;
    m_beforeBatch = m_sections;
    m_batch = true;
}

bool Settings::commitBatch()
{
    if (!m_batch)
        return true;
    // The batch ends whether or not the save succeeds.
    m_batch = false;
    if (save()) {
        m_beforeBatch.clear();
        return true;
    }
    // On failure, memory returns to the state before the batch. The file was not written during
    // the batch.
    m_sections = std::move(m_beforeBatch);
    m_beforeBatch.clear();
    return false;
}

void Settings::cancelBatch()
{
    if (!m_batch)
        return;
    m_batch = false;
    m_sections = std::move(m_beforeBatch);
    m_beforeBatch.clear();
}

QStringList Settings::sections() const
{
    QStringList out;
    for (const Section &s : m_sections)
        if (!s.name.isEmpty())
            out << s.name;
    return out;
}

QStringList Settings::keys(const QString &section) const
{
    QStringList out;
    if (const Section *s = findSection(section))
        for (const Entry &e : s->entries)
            if (!e.key.isEmpty())
                out << e.key;
    return out;
}

bool Settings::save() const
{
    QString text;
    for (const Section &s : m_sections) {
        if (s.name.isEmpty() && s.entries.empty())
            continue;
        if (!s.name.isEmpty()) {
            // A blank line goes between sections but not before the first header.
            if (!text.isEmpty())
                text += QLatin1String("\r\n");
            text += u'[' + s.name + QLatin1String("]\r\n");
        }
        for (const Entry &e : s.entries)
            text += (e.key.isEmpty() ? e.value : e.key + u'=' + e.value) + QLatin1String("\r\n");
    }
    const auto bytes = cp1250::encode(text);
    if (!bytes)
        return false;
    // Written beside the old file and renamed over it, so a crash never leaves it half written.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // A short write returns without commit, which leaves the old file in place.
    if (file.write(*bytes) != bytes->size())
        return false;
    return file.commit();
}
