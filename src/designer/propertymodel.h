#pragma once
// The inspector's model: the properties of the selected elements (or of the sheet shown when nothing is
// selected), with the values they share; an edit applies to all of them as one undo step.

#include "designer/designdocument.h"
#include "report/properties.h"

#include <QAbstractTableModel>

namespace design {

class PropertyModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role {
        TypeRole = Qt::UserRole + 1, // int: report::PropertyType
        ChoicesRole,                 // QStringList: values to choose from (Choice, DataSet, BandName, FontFamily)
        ChoiceCaptionsRole,          // QStringList: what is shown for each choice
        KeyRole,                     // QString: the property's key
    };

    explicit PropertyModel(DesignDocument &doc, QObject *parent = nullptr);

    // Data sources offered for a band's data source.
    void setDataSets(QStringList names) { m_dataSets = std::move(names); }
    // The elements shown: the selection, or the sheet when nothing is selected.
    QList<Ref> subject() const;
    // "Tekst: Tekst1", "3 elementy", "Strona: Strona1".
    QString subjectCaption() const;
    int rowOf(const QString &key) const;
    QString keyAt(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // A value as the inspector shows it.
    static QString display(const report::PropertyInfo &info, const QVariant &value);

signals:
    // An edit the template cannot take, with the reason.
    void refused(const QString &message);

private:
    struct Row {
        QList<Ref> refs;
        report::PropertyInfo info;
        bool unknown = false; // a property this version does not know: shown, kept, not editable
        QString unknownText;
        bool operator==(const Row &o) const { return refs == o.refs && info == o.info && unknown == o.unknown; }
    };
    void rebuild();
    QVariant value(const Row &row) const; // invalid when the elements differ
    QVariant valueOf(const Ref &ref, const QString &key) const;
    QStringList choicesOf(const Row &row) const;

    DesignDocument &m_doc;
    QList<Row> m_rows;
    QStringList m_dataSets;
};

} // namespace design
