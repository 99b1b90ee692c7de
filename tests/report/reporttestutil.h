#pragma once
// Small builders for templates in tests, and reading back what a prepared page shows.

#include "report/engine.h"

#include <QStringList>

namespace rt {

inline report::Object text(const QString &name, const QString &content, QRectF rect)
{
    report::Object o;
    o.kind = report::ObjectKind::Text;
    o.name = name;
    o.text = content;
    o.rect = rect;
    return o;
}

inline report::Band band(report::BandType type, const QString &name, double height,
                         std::vector<report::Object> objects = {}, const QString &dataset = {})
{
    report::Band b;
    b.type = type;
    b.name = name;
    b.height = height;
    b.dataset = dataset;
    b.objects = std::move(objects);
    return b;
}

inline report::Template singlePage(std::vector<report::Band> bands, double height = 297)
{
    report::Template t;
    report::Page p;
    p.height = height;
    p.bands = std::move(bands);
    t.pages.push_back(std::move(p));
    return t;
}

// Texts of a page's text items, top to bottom in the order they were placed.
inline QStringList texts(const report::PreparedPage &page)
{
    QStringList out;
    for (const report::Object &o : page.items)
        if (o.kind == report::ObjectKind::Text)
            out << o.text;
    return out;
}

inline std::shared_ptr<report::RowsSource> numbers(int count)
{
    std::vector<std::vector<report::Value>> rows;
    for (int i = 1; i <= count; ++i)
        rows.push_back({report::Value(qint64(i)), report::Value(QStringLiteral("Pozycja %1").arg(i)),
                        report::Value(i % 2 ? QStringLiteral("A") : QStringLiteral("B"))});
    return std::make_shared<report::RowsSource>(
        QStringList{QStringLiteral("NR"), QStringLiteral("NAZWA"), QStringLiteral("GRUPA")}, std::move(rows));
}

} // namespace rt
