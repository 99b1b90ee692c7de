#pragma once
// The designer's small dialogs: a text with the insert lists, page setup, a new band, template variables.

#include "report/model.h"

#include <QDialog>

class QComboBox;
class QDoubleSpinBox;
class QPlainTextEdit;
class QRadioButton;
class QTableWidget;
class Prompt;

namespace report {
class Engine;
}

namespace design {

class InsertPanel;

// A text with [expressions]: typed, or inserted at the cursor from the lists beside it.
class TextEditDialog : public QDialog {
    Q_OBJECT
public:
    TextEditDialog(const QString &caption, const QString &text, const report::Engine &engine, const report::Template &t,
                   QWidget *parent = nullptr);
    QString text() const;
    // Inserts at the cursor; a function's "<placeholder>" is left selected for typing over.
    void insert(const QString &text);
    QPlainTextEdit *editor() const { return m_edit; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPlainTextEdit *m_edit;
    InsertPanel *m_lists;
};

// Paper size and orientation with the margins; "OK" keeps only values the page can take.
class PageSetupDialog : public QDialog {
    Q_OBJECT
public:
    explicit PageSetupDialog(const report::Page &page, QWidget *parent = nullptr);
    double paperWidth() const;
    double paperHeight() const;
    QMarginsF margins() const;

private:
    void sizeChosen();
    void sizeTyped();
    QComboBox *m_size;
    QDoubleSpinBox *m_width, *m_height;
    QRadioButton *m_portrait, *m_landscape;
    QDoubleSpinBox *m_left, *m_top, *m_right, *m_bottom;
};

// The type of a new band and, for a data band, its data source.
class BandDialog : public QDialog {
    Q_OBJECT
public:
    BandDialog(const QStringList &dataSets, QWidget *parent = nullptr);
    report::BandType bandType() const;
    QString dataSet() const;

private:
    QComboBox *m_type;
    QComboBox *m_source;
};

// The template's variables: names standing for expressions.
class VariablesDialog : public QDialog {
    Q_OBJECT
public:
    VariablesDialog(const std::vector<report::Variable> &variables, Prompt &prompt, QWidget *parent = nullptr);
    std::vector<report::Variable> variables() const;
    // Closes only when every variable has a name of its own.
    void accept() override;

private:
    QTableWidget *m_table;
    Prompt &m_prompt;
};

} // namespace design
