#pragma once
// The product-fields frame: name, code, unit, rate, prices and quantity, each edit bound to a field of
// one current record (a document line, or a product in the catalogue).

#include <QFrame>

#include <optional>

class NumberEdit;
class Prompt;
class QLabel;
class QLineEdit;
class QPushButton;

// The record the frame's edits read and write.
class FrameRecord {
public:
    virtual ~FrameRecord() = default;
    virtual QString text(const QString &field) const = 0;
    virtual std::optional<double> number(const QString &field) const = 0; // none: empty
    virtual int width(const QString &field) const = 0;                    // characters a text field takes
    virtual void setText(const QString &field, const QString &value) = 0;
    // Text typed into a number edit; text that is no number is answered by the record (a warning).
    virtual void enterNumber(const QString &field, const QString &typed) = 0;
};

// Text typed into a number edit, read as the locale writes numbers with blanks ignored. Empty text gives
// no value; text that is no number gets a warning through `prompt` and false.
bool readTypedNumber(const QString &typed, Prompt &prompt, std::optional<double> &value);
// A button of the dialogs around the frame: Enter moves between the edits and never presses it.
QPushButton *dialogButton(QWidget *parent, const char *name, const QString &caption);
// Enter in the dialogs that move on with Enter: a focused button is pressed instead. True when one was.
bool pressFocusedButton(QWidget *dialog);

class TFrame2 : public QFrame {
    Q_OBJECT
public:
    // Errors of handing a value to the record are shown through `prompt`.
    explicit TFrame2(Prompt &prompt, QWidget *parent = nullptr);

    // The edits show the record's fields; with none they are empty. The quantity can be left unbound
    // (and is then hidden).
    void bind(FrameRecord *record, bool withQuantity = true);
    // Shows the record's values again in every edit the user is not in the middle of changing.
    void refresh();
    // Hands a changed edit's text to the record, as leaving the edit does. An error is reported and the
    // edit keeps what was typed; false then.
    bool commit(QLineEdit *edit);
    bool commitAll();
    // The label the user knows a field by ("Nazwa towaru" for NAZWA).
    static QString labelOf(const QString &field);

    QLineEdit *eNazwa;
    QLineEdit *eSWW;
    QLineEdit *eJM;
    QLineEdit *eStawka;
    NumberEdit *eCenaBrutto;
    NumberEdit *eIlosc;
    NumberEdit *eCenaNetto;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString fieldOf(const QLineEdit *edit) const;
    QList<QLineEdit *> edits() const;

    Prompt &m_prompt;
    FrameRecord *m_record = nullptr;
    bool m_withQuantity = true;
    QLabel *m_iloscLabel = nullptr;
};
