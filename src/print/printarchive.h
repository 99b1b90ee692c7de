#pragma once
// The archive of printed documents: the prepared reports that printing keeps in the folder "wydruki",
// listed newest first, opened again for the preview or deleted after a question.

#include <QDateTime>
#include <QList>
#include <QString>

class AppContext;

class PrintArchive {
public:
    struct Entry {
        QString name; // file name in the archive folder
        QDateTime saved;
    };

    explicit PrintArchive(AppContext &ctx) : m_ctx(ctx) {}

    // The archive folder in the data directory, its name matched without regard to letter case.
    QString folder() const;
    // The "*.frp" files (any letter case), newest first; a missing folder gives an empty list.
    QList<Entry> entries() const;
    // Loads the copy into the report engine for the preview. No name, a missing or unreadable file: the
    // message "W folderze \"wydruki\" brak takiego pliku..." titled "Błąd", and false.
    bool open(const QString &name);
    // Asks "Usunąć wydruk z archiwum?" and on Yes deletes the file; a file that stays is reported with
    // the system's reason. True when the file was deleted.
    bool remove(const QString &name);

private:
    QString path(const QString &name) const;
    AppContext &m_ctx;
};
