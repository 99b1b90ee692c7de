#pragma once
// The archive window "Archiwum": the archived printouts, newest first, shown again or deleted.

#include "print/printarchive.h"

#include <QDialog>

class AppContext;
class QTreeWidget;
class QPushButton;

class TfrmArchiwum : public QDialog {
    Q_OBJECT
public:
    TfrmArchiwum(AppContext &ctx, QWidget *parent = nullptr);

    // Fills the list again from the folder; the selection stays on the same file when it is still there.
    void refresh();
    // The selected file's name; empty when nothing is selected.
    QString selected() const;
    // "Pokaż": the selected copy in the preview.
    void btnPokazClick();
    // "Usuń" of the list's menu (or the Delete key).
    void UsunClick();

private:
    AppContext &m_ctx;
    PrintArchive m_archive;
    QTreeWidget *FileTree = nullptr;
    QPushButton *btnPokaz = nullptr;
    QPushButton *btnZamknij = nullptr;
};
