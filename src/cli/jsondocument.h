#pragma once
// A document given as JSON to the headless tool ("calc", "import-invoice"): its lines typed into the
// document object the main window uses, every value checked against what the field takes.

#include "core/prompt.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

class Document;
class QJsonValue;

namespace json {

// A fault of the input, reported as one line and exit code 1.
struct InputError {
    QString what;
};

// What the document would show in a message box becomes the error of the input line.
class CollectingPrompt : public Prompt {
public:
    void message(Icon, const QString &text, const QString &) override { messages << text; }
    Button ask(Icon, const QString &text, Buttons, const QString &) override
    {
        messages << text;
        return Button::Cancel;
    }
    QStringList messages;
};

// The whole file (or standard input for "-") parsed as one JSON object.
QJsonObject readObject(const QString &name);
// Refuses keys that are not `allowed`; `where` prefixes the message.
void checkKeys(const QJsonObject &o, const QStringList &allowed, const QString &where);
// true/false, or `defaultValue` when the key is absent.
bool flag(const QJsonObject &o, const QString &key, bool defaultValue);
// Text of at most `width` characters (a number too when `numberAllowed`); `path` names it in messages.
QString text(const QJsonValue &v, const QString &path, int width, bool numberAllowed);
// A number given as a JSON number or as text with "." for the decimal point.
QString numberText(const QJsonValue &v, const QString &path);
// Appends one line from an object of "pozycje" (nazwa, sww, jm, stawka, ilosc, cena) and posts it;
// `prompt` is the document's prompt, whose warnings become the error.
void typeLine(Document &doc, CollectingPrompt &prompt, const QJsonValue &value, int index);
// Every line of the array "pozycje" of `root`.
void typeLines(Document &doc, CollectingPrompt &prompt, const QJsonObject &root);
// A JSON string literal.
QString quoted(const QString &s);

} // namespace json
