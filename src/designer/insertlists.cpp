/*
 * Builds the tree a designer offers for inserting into a template. visibleDataSources filters the
 * engine's source names, and fillInsertModel clears the model and appends three top-level branches
 * built from the engine and the template. Each insertable entry is a leaf that carries its
 * bracketed insert text under InsertTextRole and a description under DescriptionRole. Branches
 * carry neither, which is how other code tells a group from an insertable entry. A function leaf
 * takes its pattern and explanation from one description string split at its first slash.
 */
#include "designer/insertlists.h"

#include "report/engine.h"

#include <QMap>

namespace design {

QStringList visibleDataSources(const report::Engine &engine)
{
    QStringList names;
    // The hidden list is matched without regard to case, so a hidden "pozycje" also drops
    // "Pozycje"; the remaining names keep the engine's order.
    for (const QString &n : engine.dataSourceNames())
        if (!engine.hiddenDataSources().contains(n, Qt::CaseInsensitive))
            names << n;
    return names;
}

namespace {

QStandardItem *branch(const QString &caption)
{
    // A branch has no InsertTextRole data, so it is never inserted or dragged; it stays selectable
    // so the keyboard can reach it and open it.
    auto *item = new QStandardItem(caption);
    item->setEditable(false);
    item->setSelectable(true);
    return item;
}

QStandardItem *leaf(const QString &caption, const QString &insert, const QString &description = {})
{
    auto *item = new QStandardItem(caption);
    item->setEditable(false);
    item->setData(insert, InsertTextRole);
    // With no description given, the description and the tooltip fall back to the insert text,
    // e.g. a program variable NUMER shows "[NUMER]".
    item->setData(description.isEmpty() ? insert : description, DescriptionRole);
    item->setToolTip(description.isEmpty() ? insert : description);
    return item;
}

// Gives the member a template reads from a dialog control, e.g. a CheckBox named cbX gives
// "cbX.Checked"; any kind not listed gives an empty string and is left out of the dialog branch.
QString controlValue(report::ControlKind kind)
{
    switch (kind) {
    case report::ControlKind::CurrEdit:
        return QStringLiteral("Value");
    case report::ControlKind::CheckBox:
        return QStringLiteral("Checked");
    case report::ControlKind::DateEdit:
        return QStringLiteral("Date");
    case report::ControlKind::Edit:
    case report::ControlKind::Memo:
    case report::ControlKind::ComboBox:
        return QStringLiteral("Text");
    default:
        return {};
    }
}

} // namespace

void fillInsertModel(QStandardItemModel &model, const report::Engine &engine, const report::Template &t)
{
    // clear drops every previous item, so each call rebuilds the whole tree and keeps no expanded
    // state of its own.
    model.clear();
    QStandardItem *sources = branch(QStringLiteral("Źródła danych"));
    for (const QString &name : visibleDataSources(engine)) {
        QStandardItem *source = branch(name);
        // A name with no DataSource object still gets a branch, only without field leaves.
        if (const report::DataSource *ds = engine.dataSource(name))
            for (const QString &field : ds->fieldNames())
                source->appendRow(leaf(field, QStringLiteral("[%1.\"%2\"]").arg(name, field),
                                       QStringLiteral("Pole %1 źródła danych %2").arg(field, name)));
        sources->appendRow(source);
    }
    model.appendRow(sources);

    QStandardItem *variables = branch(QStringLiteral("Zmienne"));
    QStandardItem *program = branch(QStringLiteral("Programu"));
    for (const QString &name : engine.variableNames())
        program->appendRow(leaf(name, u'[' + name + u']'));
    variables->appendRow(program);
    QStandardItem *own = branch(QStringLiteral("Wzorca"));
    for (const report::Variable &v : t.variables)
        own->appendRow(leaf(v.name, u'[' + v.name + u']', v.expression));
    variables->appendRow(own);
    QStandardItem *dialogs = branch(QStringLiteral("Dialogu"));
    for (const report::DialogPage &d : t.dialogs)
        for (const report::DialogControl &c : d.controls)
            if (const QString value = controlValue(c.kind); !value.isEmpty() && !c.name.isEmpty())
                dialogs->appendRow(leaf(c.name + u'.' + value, u'[' + c.name + u'.' + value + u']'));
    variables->appendRow(dialogs);
    QStandardItem *system = branch(QStringLiteral("Systemowe"));
    // Paired by position with systemVariables(): the i-th name gets the i-th explanation.
    static const char *const explained[] = {"Numer strony",    "Liczba stron",    "Numer rekordu w paśmie danych",
                                            "Dzisiejsza data", "Bieżąca godzina", "Nazwa wydruku"};
    const QStringList names = report::Engine::systemVariables();
    for (int i = 0; i < names.size(); ++i)
        system->appendRow(leaf(names[i], u'[' + names[i] + u']', QString::fromUtf8(explained[i])));
    variables->appendRow(system);
    model.appendRow(variables);

    QStandardItem *functions = branch(QStringLiteral("Funkcje"));
    // Maps a category name to its branch so functions of one category share a branch; branches
    // appear in the order their categories are first met, and the map only serves the lookup.
    QMap<QString, QStandardItem *> categories;
    for (const report::FunctionDescription &f : engine.allFunctionDescriptions()) {
        // operator[] inserts a null pointer for a new category, and assigning through this
        // reference stores the new branch in the map.
        QStandardItem *&category = categories[f.category];
        if (!category) {
            category = branch(f.category);
            functions->appendRow(category);
        }
        // "SLOWNIE(<Liczba>)/Zamienia ..." : the pattern is inserted, the explanation shown.
        const qsizetype slash = f.description.indexOf(u'/');
        // Without a slash the pattern is the name followed by empty parentheses and the whole
        // description is the explanation, e.g. name X with description "Y" inserts "[X()]".
        const QString pattern = slash < 0 ? f.name + QStringLiteral("()") : f.description.left(slash);
        const QString explanation = slash < 0 ? f.description : f.description.mid(slash + 1);
        // The description shows the pattern on its first line and the explanation below it.
        category->appendRow(leaf(f.name, u'[' + pattern + u']', pattern + u'\n' + explanation));
    }
    model.appendRow(functions);
}

} // namespace design
