/*
 * Presents the properties of the selected elements, or of the sheet shown when nothing is
 * selected, as name and value rows for the inspector. rebuild makes the rows from the properties
 * every subject shares by key and type. It adds template rows for a lone page and read-only rows
 * for a single subject's extra JSON keys. rebuild runs at construction and on each document or
 * selection change, and resets the model only when the rows themselves differ. data reads values
 * from the document on each request, and setData hands edits to DesignDocument::setProperty,
 * emitting refused with its error.
 */
#include "designer/propertymodel.h"

#include <QColor>
#include <QDate>
#include <QFontDatabase>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

namespace design {

namespace {

// Page and Dialog index the template's lists by r.sheet directly; the other kinds return null when
// the document finds no element.
const QJsonObject *extraOf(const DesignDocument &doc, const Ref &r)
{
    const report::Template &t = doc.tmpl();
    switch (r.kind) {
    case Ref::Kind::Object:
        return doc.object(r) ? &doc.object(r)->extra : nullptr;
    case Ref::Kind::Band:
        return doc.band(r) ? &doc.band(r)->extra : nullptr;
    case Ref::Kind::Page:
        return &t.pages[r.sheet].extra;
    case Ref::Kind::Control:
        return doc.control(r) ? &doc.control(r)->extra : nullptr;
    case Ref::Kind::Dialog:
        return &t.dialogs[r.sheet].extra;
    case Ref::Kind::Template:
        return &t.extra;
    }
    return nullptr;
}

// Lists a subject's property descriptions, with the same dispatch by kind as extraOf.
QList<report::PropertyInfo> propertiesAt(const DesignDocument &doc, const Ref &r)
{
    const report::Template &t = doc.tmpl();
    switch (r.kind) {
    case Ref::Kind::Object:
        return report::propertiesOf(*doc.object(r));
    case Ref::Kind::Band:
        return report::propertiesOf(*doc.band(r));
    case Ref::Kind::Page:
        return report::propertiesOf(t.pages[r.sheet]);
    case Ref::Kind::Control:
        return report::propertiesOf(*doc.control(r));
    case Ref::Kind::Dialog:
        return report::propertiesOf(t.dialogs[r.sheet]);
    case Ref::Kind::Template:
        return report::propertiesOf(t);
    }
    return {};
}

QString numberText(double v)
{
    // Twelve significant digits in the default locale, e.g. 2.5 gives "2,5" under a Polish locale,
    // and 0.1+0.2 gives "0,3" because the rounding hides the binary error.
    return QLocale().toString(v, 'g', 12);
}

} // namespace

PropertyModel::PropertyModel(DesignDocument &doc, QObject *parent) : QAbstractTableModel(parent), m_doc(doc)
{
    // The rows depend on both the document's contents and the selection, so either change rebuilds
    // them.
    connect(&m_doc, &DesignDocument::changed, this, &PropertyModel::rebuild);
    connect(&m_doc, &DesignDocument::selectionChanged, this, &PropertyModel::rebuild);
    rebuild();
}

QList<Ref> PropertyModel::subject() const
{
    // With an empty selection, the subject is the sheet shown (a dialog page or a report page by
    // its index), so the list is never empty.
    if (!m_doc.selection().isEmpty())
        return m_doc.selection();
    const Sheet s = m_doc.sheet();
    return {s.dialog ? Ref::dialog(s.index) : Ref::page(s.index)};
}

QString PropertyModel::subjectCaption() const
{
    const QList<Ref> refs = subject();
    if (refs.size() > 1)
        return QStringLiteral("Zaznaczone elementy: %1").arg(refs.size());
    const Ref &r = refs.front();
    switch (r.kind) {
    case Ref::Kind::Object:
        return report::objectKindCaption(m_doc.object(r)->kind) + QStringLiteral(": ") + m_doc.object(r)->name;
    case Ref::Kind::Band:
        return report::bandTypeCaption(m_doc.band(r)->type) + QStringLiteral(": ") + m_doc.band(r)->name;
    case Ref::Kind::Page:
        return QStringLiteral("Strona: ") + m_doc.tmpl().pages[r.sheet].name;
    case Ref::Kind::Control:
        return report::controlKindCaption(m_doc.control(r)->kind) + QStringLiteral(": ") + m_doc.control(r)->name;
    case Ref::Kind::Dialog:
        return QStringLiteral("Strona dialogu: ") + m_doc.tmpl().dialogs[r.sheet].name;
    case Ref::Kind::Template:
        return QStringLiteral("Wzorzec");
    }
    return {};
}

void PropertyModel::rebuild()
{
    QList<Row> rows;
    const QList<Ref> refs = subject();
    // The properties every subject has, in the first one's order.
    QList<report::PropertyInfo> common = propertiesAt(m_doc, refs.front());
    // Each further subject narrows the list: properties A, B, C on the first and A, C on the
    // second leave rows A and C, in the first's order.
    for (const Ref &r : refs.mid(1)) {
        const QList<report::PropertyInfo> own = propertiesAt(m_doc, r);
        common.erase(std::remove_if(common.begin(), common.end(),
                                    [&](const report::PropertyInfo &p) {
                                        return std::none_of(own.begin(), own.end(), [&](const report::PropertyInfo &q) {
                                            return q.key == p.key && q.type == p.type;
                                        });
                                    }),
                     common.end());
    }
    for (const report::PropertyInfo &p : common)
        rows.append({refs, p, false, {}});
    // A page alone also shows the template's own title.
    if (refs.size() == 1 && refs.front().kind == Ref::Kind::Page)
        for (const report::PropertyInfo &p : report::propertiesOf(m_doc.tmpl()))
            rows.append({{Ref::whole()}, p, false, {}});
    // Only a single subject shows its extra keys. Each becomes an unknown Text row captioned with
    // its key; objects and arrays show as compact JSON, and other values as their variant text,
    // e.g. the number 3 shows "3".
    if (refs.size() == 1)
        if (const QJsonObject *extra = extraOf(m_doc, refs.front()))
            for (auto it = extra->begin(); it != extra->end(); ++it) {
                Row row{refs, {it.key(), it.key(), report::PropertyType::Text, {}, {}}, true, {}};
                const QJsonValue v = it.value();
                row.unknownText =
                    v.isObject()  ? QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact))
                    : v.isArray() ? QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact))
                                  : v.toVariant().toString();
                rows.append(row);
            }
    // When the new rows compare equal to the old ones, one by one, no reset is needed.
    if (rows.size() == m_rows.size() && std::equal(rows.begin(), rows.end(), m_rows.begin())) {
        // Same rows: only values changed, and the view keeps its place and any open editor's row.
        m_rows = rows;
        if (!m_rows.isEmpty())
            emit dataChanged(index(0, 0), index(rowCount() - 1, 1));
        return;
    }
    // Different rows need a reset, which closes editors and drops the current index; Inspector
    // puts the current row back by key on modelReset.
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

QVariant PropertyModel::valueOf(const Ref &r, const QString &key) const
{
    const report::Template &t = m_doc.tmpl();
    switch (r.kind) {
    case Ref::Kind::Object:
        return report::property(*m_doc.object(r), key);
    case Ref::Kind::Band:
        return report::property(*m_doc.band(r), key);
    case Ref::Kind::Page:
        return report::property(t.pages[r.sheet], key);
    case Ref::Kind::Control:
        return report::property(*m_doc.control(r), key);
    case Ref::Kind::Dialog:
        return report::property(t.dialogs[r.sheet], key);
    case Ref::Kind::Template:
        return report::property(t, key);
    }
    return {};
}

QVariant PropertyModel::value(const Row &row) const
{
    // Subjects with differing values give an invalid QVariant, which display shows as empty and a
    // flag shows as partly checked.
    const QVariant first = valueOf(row.refs.front(), row.info.key);
    for (const Ref &r : row.refs.mid(1))
        if (valueOf(r, row.info.key) != first)
            return {};
    return first;
}

QStringList PropertyModel::choicesOf(const Row &row) const
{
    switch (row.info.type) {
    case report::PropertyType::Choice:
        return row.info.choices;
    case report::PropertyType::DataSet:
        // The list is offered after a leading empty entry.
        return QStringList{QString()} + m_dataSets;
    case report::PropertyType::BandName: {
        QStringList names{QString()};
        const Ref &r = row.refs.front();
        // Band names are offered only when the first subject is a band. The list holds the other
        // named bands of its page, so bands A, B and an unnamed one, with A as the subject, give
        // "", B.
        if (r.kind == Ref::Kind::Band)
            for (const report::Band &b : m_doc.tmpl().pages[r.sheet].bands)
                if (!b.name.isEmpty() && b.name != m_doc.band(r)->name)
                    names << b.name;
        return names;
    }
    case report::PropertyType::FontFamily: {
        // The fixed families come first, then the system's remaining families, each listed once.
        QStringList families{QStringLiteral("Liberation Sans"), QStringLiteral("Liberation Serif"),
                             QStringLiteral("Liberation Mono"), QStringLiteral("Arial"),
                             QStringLiteral("Times New Roman"), QStringLiteral("Courier New")};
        for (const QString &f : QFontDatabase::families())
            if (!families.contains(f))
                families << f;
        return families;
    }
    default:
        return {};
    }
}

QString PropertyModel::display(const report::PropertyInfo &info, const QVariant &v)
{
    if (!v.isValid())
        return {};
    switch (info.type) {
    case report::PropertyType::Number:
        return numberText(v.toDouble());
    case report::PropertyType::Flag:
        return v.toBool() ? QStringLiteral("tak") : QStringLiteral("nie");
    case report::PropertyType::Color: {
        const QColor c = v.value<QColor>();
        // Opaque red shows "#ff0000", half-transparent red shows "#80ff0000" (alpha first), and an
        // invalid colour shows "brak".
        return !c.isValid() ? QStringLiteral("brak") : c.alpha() == 255 ? c.name() : c.name(QColor::HexArgb);
    }
    case report::PropertyType::Choice: {
        const qsizetype i = info.choices.indexOf(v.toString());
        // The caption is taken by the value's position in choices; a value that is not listed, or
        // has no caption, shows raw.
        return i >= 0 && i < info.choiceCaptions.size() ? info.choiceCaptions[i] : v.toString();
    }
    case report::PropertyType::Image: {
        const qsizetype size = v.toByteArray().size();
        // The size is rounded up to whole kB: 1 byte gives 1 kB, 1024 gives 1, and 1025 gives 2.
        return size == 0 ? QStringLiteral("(brak)") : QStringLiteral("(obraz, %1 kB)").arg((size + 1023) / 1024);
    }
    case report::PropertyType::Items:
        return v.toStringList().join(QStringLiteral("; "));
    case report::PropertyType::Date:
        return v.toDate().isValid() ? v.toDate().toString(Qt::ISODate) : QStringLiteral("(dzisiejsza)");
    case report::PropertyType::Multiline:
        // A multi-line text is shown on one line, with a marker where each break was.
        return v.toString().replace(u'\n', QStringLiteral(" ⏎ "));
    default:
        return v.toString();
    }
}

int PropertyModel::rowOf(const QString &key) const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].info.key == key && !m_rows[i].unknown)
            return i;
    return -1;
}

QString PropertyModel::keyAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows[row].info.key : QString();
}

int PropertyModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int PropertyModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant PropertyModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows[index.row()];
    if (index.column() == 0) {
        if (role == Qt::DisplayRole)
            return row.info.caption;
        if (role == Qt::ToolTipRole)
            return row.unknown ? QStringLiteral("Właściwość nieznana tej wersji programu: zostaje w pliku bez zmian.")
                               : row.info.key;
        return {};
    }
    if (row.unknown)
        return role == Qt::DisplayRole || role == Qt::ToolTipRole ? QVariant(row.unknownText) : QVariant();
    const QVariant v = value(row);
    switch (role) {
    case Qt::DisplayRole:
        // A flag's text is empty because its checkbox shows the state.
        if (row.info.type == report::PropertyType::Flag)
            return {};
        return display(row.info, v);
    case Qt::EditRole:
        return v;
    case Qt::ToolTipRole:
        return display(row.info, v);
    case Qt::CheckStateRole:
        if (row.info.type != report::PropertyType::Flag)
            return {};
        // A mixed selection shows as partly checked.
        return !v.isValid() ? Qt::PartiallyChecked : v.toBool() ? Qt::Checked : Qt::Unchecked;
    case Qt::DecorationRole:
        if (row.info.type == report::PropertyType::Color && v.isValid())
            return v.value<QColor>().isValid() ? v.value<QColor>() : QColor(Qt::transparent);
        return {};
    case TypeRole:
        return static_cast<int>(row.info.type);
    case ChoicesRole:
        return choicesOf(row);
    case ChoiceCaptionsRole:
        // For types other than Choice, captions equal the choices themselves.
        return row.info.type == report::PropertyType::Choice ? row.info.choiceCaptions : choicesOf(row);
    case KeyRole:
        return row.info.key;
    default:
        return {};
    }
}

bool PropertyModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.column() != 1 || index.row() >= m_rows.size())
        return false;
    // The row is copied rather than referenced, so if the document's changed signal fires during
    // setProperty and rebuild replaces m_rows, this copy stays intact.
    const Row row = m_rows[index.row()];
    if (row.unknown)
        return false;
    QVariant v = value;
    if (role == Qt::CheckStateRole) {
        if (row.info.type != report::PropertyType::Flag)
            return false;
        // The check state becomes a bool: Checked gives true, while Unchecked or PartiallyChecked
        // gives false.
        v = value.toInt() == Qt::Checked;
    } else if (role != Qt::EditRole) {
        return false;
    }
    QString error;
    if (!m_doc.setProperty(row.refs, row.info.key, v, &error)) {
        // A failure with no message is silent.
        if (!error.isEmpty())
            emit refused(error);
        return false;
    }
    return true;
}

Qt::ItemFlags PropertyModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    const Row &row = m_rows[index.row()];
    // Only the value column of a known property can be changed; flags become checkable rather than
    // editable, so the delegate never opens an editor for them.
    if (index.column() == 1 && !row.unknown) {
        if (row.info.type == report::PropertyType::Flag)
            f |= Qt::ItemIsUserCheckable;
        else
            f |= Qt::ItemIsEditable;
    }
    return f;
}

QVariant PropertyModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == 0 ? QStringLiteral("Właściwość") : QStringLiteral("Wartość");
}

} // namespace design
