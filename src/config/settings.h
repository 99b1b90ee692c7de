#pragma once
// The ini file "norvata.ini": one shared store for every window, written back after each change.

#include <QString>
#include <QStringList>
#include <vector>

class Settings {
public:
    // Reads the whole file; a missing or unreadable file starts an empty store.
    explicit Settings(QString filePath);

    const QString &filePath() const { return m_path; }

    bool hasKey(const QString &section, const QString &key) const;
    QString readString(const QString &section, const QString &key, const QString &defaultValue = {}) const;
    // Missing key: the default; present but empty: 0; not a whole number: the default.
    int readInteger(const QString &section, const QString &key, int defaultValue) const;
    // The system's flags: 1 and 0; only an exact 1 counts as on.
    bool readFlag(const QString &section, const QString &key, bool defaultValue) const
    {
        return readInteger(section, key, defaultValue ? 1 : 0) == 1;
    }
    // The store's own true/false words: TRUE/YES/Y and FALSE/NO/N; anything else gives the default.
    bool readBool(const QString &section, const QString &key, bool defaultValue) const;

    // Each write updates the file at once. A value with a character Windows-1250 cannot hold, or a
    // file that cannot be written, returns false; the store then keeps its previous value.
    bool writeString(const QString &section, const QString &key, const QString &value);
    bool writeInteger(const QString &section, const QString &key, int value);
    bool writeFlag(const QString &section, const QString &key, bool on) { return writeInteger(section, key, on ? 1 : 0); }
    bool writeBool(const QString &section, const QString &key, bool value);
    bool removeKey(const QString &section, const QString &key);

    QStringList sections() const;
    QStringList keys(const QString &section) const;

    // Reads the file again, dropping what is held in memory.
    void reload();

    // Writes between beginBatch and commitBatch are held in memory and reach the file in one write, so a
    // set of values saved together (the configuration dialog's) is never half in the file. A failed
    // commit puts the store back as it was before the batch and returns false; so does cancelBatch.
    void beginBatch();
    bool commitBatch();
    void cancelBatch();

private:
    struct Entry {
        QString key; // empty for a line that is not key=value (a comment), kept as it stood
        QString value;
    };
    struct Section {
        QString name;
        std::vector<Entry> entries;
    };

    const Section *findSection(const QString &name) const;
    Section *findSection(const QString &name);
    const Entry *findEntry(const QString &section, const QString &key) const;
    bool save() const;

    QString m_path;
    std::vector<Section> m_sections; // the first one, with an empty name, holds lines before any section
    bool m_batch = false;
    std::vector<Section> m_beforeBatch;
};
