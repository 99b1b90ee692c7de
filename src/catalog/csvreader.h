#pragma once
// Reads the CSV files firms bring from spreadsheets: ";" or "," separated, RFC 4180 quotes,
// UTF-8 (with or without BOM) or Windows-1250.

#include <QByteArray>
#include <QList>
#include <QStringList>

struct CsvRecord {
    int line = 0; // physical line where the record starts, from 1
    QStringList fields;
};

struct CsvFile {
    QString encoding; // "UTF-8" or "Windows-1250"
    QChar separator;
    QStringList header;
    QList<CsvRecord> records; // after the header; blank lines skipped
    QString error;            // empty when the file could be read
};

CsvFile readCsv(const QByteArray &bytes);
