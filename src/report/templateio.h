#pragma once
// The template file (".frf"): JSON with a format name and version; reading keeps unknown properties.

#include "report/error.h"
#include "report/model.h"

#include <QByteArray>
#include <QJsonObject>

namespace report {

Template readTemplate(const QByteArray &bytes);
QByteArray writeTemplate(const Template &t);
Template loadTemplateFile(const QString &path); // FormatError also for a file that cannot be read
bool saveTemplateFile(const Template &t, const QString &path, QString *error = nullptr);

// One object as the template and the prepared report store it.
QJsonObject objectToJson(const Object &o);
Object objectFromJson(const QJsonObject &json);
// One dialog control as the template stores it.
QJsonObject controlToJson(const DialogControl &c);
DialogControl controlFromJson(QJsonObject json);

} // namespace report
