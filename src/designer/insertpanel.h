#pragma once
// The lists a template author inserts from: data sources with their fields, variables and functions, with
// the description of the one under the cursor. Enter, a double click or a drag inserts.

#include <QWidget>

class QLabel;
class QStandardItemModel;
class QTreeView;

namespace report {
class Engine;
struct Template;
} // namespace report

namespace design {

class InsertPanel : public QWidget {
    Q_OBJECT
public:
    explicit InsertPanel(QWidget *parent = nullptr);
    // Fills the lists from the engine and the template; the branches' open state is kept.
    void fill(const report::Engine &engine, const report::Template &t);
    QTreeView *tree() const { return m_tree; }
    QStandardItemModel *model() const { return m_model; }

signals:
    // "[Pozycje."NAZWA"]", "[NUMER]", "[SLOWNIE(<Liczba>)]".
    void insertRequested(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void request(const QModelIndex &index);
    QStandardItemModel *m_model;
    QTreeView *m_tree;
    QLabel *m_description;
};

} // namespace design
