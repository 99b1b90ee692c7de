#pragma once
// The template file (".frf"): JSON with a format name and version; reading keeps unknown properties.

#include "report/model.h"

#include <QByteArray>
#include <QJsonObject>
#include <stdexcept>

namespace report {

// A file that is not a template of ours, or is damaged; the message is Polish.
class FormatError : public std::runtime_error {
public:
    explicit FormatError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

Template readTemplate(const QByteArray &bytes);
QByteArray writeTemplate(const Template &t);
Template loadTemplateFile(const QString &path); // FormatError also for a file that cannot be read
bool saveTemplateFile(const Template &t, const QString &path, QString *error = nullptr);

// One object as the template and the prepared report store it.
QJsonObject objectToJson(const Object &o);
Object objectFromJson(const QJsonObject &json);

} // namespace report
