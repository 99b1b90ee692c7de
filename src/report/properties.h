#pragma once
// Every property of a template element by key, with its type, caption and choices: what a designer's
// inspector lists and edits. Keys follow the template file ("font.size", "frame.left", "Value").

#include "report/model.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace report {

enum class PropertyType {
    Text,       // one line of literal text (QString)
    Multiline,  // text with line breaks and [expressions] (QString)
    Expression, // an expression without brackets (QString)
    Number,     // double
    Integer,    // int
    Flag,       // bool
    Color,      // QColor; invalid is "no colour"
    Choice,     // one of `choices` (QString as stored in the file)
    FontFamily, // QString
    Image,      // QByteArray of PNG or JPEG
    Items,      // QStringList
    Date,       // QDate; invalid is "none"
    DataSet,    // a data source's name (QString), chosen from the engine's list
    BandName,   // the name of another band of the page (QString)
};

struct PropertyInfo {
    QString key;
    QString caption; // Polish, for the inspector
    PropertyType type = PropertyType::Text;
    QStringList choices;        // Choice: values as stored
    QStringList choiceCaptions; // Choice: what the inspector shows for each
    bool operator==(const PropertyInfo &) const = default;
};

// The properties that matter for the element as it stands (its kind or type), in inspector order.
QList<PropertyInfo> propertiesOf(const Object &o);
QList<PropertyInfo> propertiesOf(const Band &b);
QList<PropertyInfo> propertiesOf(const Page &p);
QList<PropertyInfo> propertiesOf(const DialogControl &c);
QList<PropertyInfo> propertiesOf(const DialogPage &d);
QList<PropertyInfo> propertiesOf(const Template &t);

// A property's value; an invalid QVariant for a key the element does not have.
QVariant property(const Object &o, const QString &key);
QVariant property(const Band &b, const QString &key);
QVariant property(const Page &p, const QString &key);
QVariant property(const DialogControl &c, const QString &key);
QVariant property(const DialogPage &d, const QString &key);
QVariant property(const Template &t, const QString &key);

// Sets a property. A value that cannot be converted or lies outside what the engine can print (a negative
// width, a font of 0 points, a margin wider than the page, a choice not listed) leaves the element as it was
// and returns false with a Polish reason in `error`.
bool setProperty(Object &o, const QString &key, const QVariant &value, QString *error = nullptr);
bool setProperty(Band &b, const QString &key, const QVariant &value, QString *error = nullptr);
bool setProperty(Page &p, const QString &key, const QVariant &value, QString *error = nullptr);
bool setProperty(DialogControl &c, const QString &key, const QVariant &value, QString *error = nullptr);
bool setProperty(DialogPage &d, const QString &key, const QVariant &value, QString *error = nullptr);
bool setProperty(Template &t, const QString &key, const QVariant &value, QString *error = nullptr);

// Captions of band types and control kinds, as a designer names them.
QString bandTypeCaption(BandType type);
QString controlKindCaption(ControlKind kind);
QString objectKindCaption(ObjectKind kind);

} // namespace report
