#pragma once
// Prepared pages: every text, line, shape and picture with its place on the page, ready to paint; and
// the prepared-report file (".frp") that keeps them so a printout reopens exactly as printed.

#include "report/model.h"

#include <QByteArray>
#include <QString>
#include <vector>

class QPainter;
class QPagedPaintDevice;

namespace report {

// Items are Objects in their final state: rect in mm from the page's top-left corner, text with its
// values filled in and already broken into lines ('\n'), never wrapped again.
struct PreparedPage {
    double width = 210, height = 297; // mm
    std::vector<Object> items;
    bool operator==(const PreparedPage &) const = default;
};

struct PreparedReport {
    static constexpr int FormatVersion = 1;
    QString name;
    std::vector<PreparedPage> pages;
    bool operator==(const PreparedReport &) const = default;
};

QByteArray writePrepared(const PreparedReport &r);
PreparedReport readPrepared(const QByteArray &bytes); // FormatError
PreparedReport loadPreparedFile(const QString &path); // FormatError also when the file cannot be read
bool savePreparedFile(const PreparedReport &r, const QString &path, QString *error = nullptr);

// Paints one page at the painter's device resolution; `origin` in device pixels.
void paintPage(QPainter &painter, const PreparedPage &page, QPointF origin = {});
// One item in its final state (text already broken into lines), as paintPage paints it.
void paintObject(QPainter &painter, const Object &item, QPointF origin = {});
// Every page on a paged device (printer, PDF writer), each page `copies` times in a row (not collated)
// unless `collate`. False when the device refuses a page.
bool paintReport(QPagedPaintDevice &device, const PreparedReport &report, int copies = 1, bool collate = false);
// Writes the report as a PDF with its text as text and its fonts embedded.
bool writePdf(const PreparedReport &report, const QString &path, QString *error = nullptr);

} // namespace report
