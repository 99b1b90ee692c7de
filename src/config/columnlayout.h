#pragma once
// Column layouts of the data grids ("pozycje.cfg", "towary.cfg", …): columns in display order.

#include <QList>
#include <QString>
#include <optional>

struct ColumnSpec {
    QString field;
    QString title;
    int width = 0;
    bool visible = true;
    bool operator==(const ColumnSpec &) const = default;
};

// Nothing for a missing, unreadable or damaged file: the grid then keeps its designed columns.
std::optional<QList<ColumnSpec>> loadColumnLayout(const QString &path);
bool saveColumnLayout(const QString &path, const QList<ColumnSpec> &columns);
