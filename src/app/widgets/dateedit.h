#pragma once
// A date field typed as a person writes dates ("13122026", "13.12.2026", "2026-12-13"), left with one Tab;
// the arrows still step the day, month or year under the cursor, and the calendar opens from its button.

#include <QDateEdit>

class DateEdit : public QDateEdit {
    Q_OBJECT
public:
    explicit DateEdit(QWidget *parent = nullptr);
    explicit DateEdit(QDate date, QWidget *parent = nullptr);

    // Text typed since the field was entered, not yet taken as a date; empty when none is pending.
    bool isTyping() const { return m_typing; }
    // Takes the typed text as the field's date. False, with the text kept, when it makes no date.
    bool commitTyped();
    // What the user is told about typed text that makes no date.
    static QString invalidDateMessage(const QString &typed);

signals:
    // Typed text that makes no date; the field keeps its previous date (when left) or the text (on Tab).
    void invalidDate(const QString &typed);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    QValidator::State validate(QString &input, int &pos) const override;

private:
    void startTyping();
    void showTyped();
    void stopTyping();

    bool m_typing = false;
    bool m_committing = false;
    QString m_typed;
};
