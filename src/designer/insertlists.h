#pragma once
// What a template can show in [brackets], as lists a designer offers for inserting: data sources with
// their fields, variables, and functions with their descriptions.

#include <QStandardItemModel>

namespace report {
class Engine;
struct Template;
} // namespace report

namespace design {

enum InsertRole {
    InsertTextRole = Qt::UserRole + 10, // the text to insert, "[Pozycje."NAZWA"]"
    DescriptionRole,                    // a function's explanation, a field's data source
};

// The engine's data sources without those a designer does not list, in the engine's order.
QStringList visibleDataSources(const report::Engine &engine);

// Fills `model` with three branches: "Źródła danych" (each visible source with its fields), "Zmienne"
// (the program's, the template's own, the dialog controls' values and the system values) and "Funkcje"
// (by category, each with its call pattern and explanation).
void fillInsertModel(QStandardItemModel &model, const report::Engine &engine, const report::Template &t);

} // namespace design
