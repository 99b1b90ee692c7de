#pragma once
// "Eksport danych do pliku JPK": the month, the purpose and the file name of a JPK_VAT export, and its
// messages.

#include <QDialog>

#include <functional>

class AppContext;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QToolButton;

class TfrmEksportJPK : public QDialog {
    Q_OBJECT
public:
    explicit TfrmEksportJPK(AppContext &context, QWidget *parent = nullptr);

    // "Zapisz": runs the export; after a written file the export folder is opened.
    void btnZapiszClick();
    // The browse button of the file name.
    void edtFileNameButtonClick();

    // The export folder "jpk_eksport" in the data directory, created with the dialog.
    const QString &exportFolder() const { return m_folder; }
    // The file the export writes: a name without a folder goes into the export folder.
    QString targetFile() const;

    // The desktop's "open" of a folder, and the file dialog of the browse button; tests replace them.
    std::function<void(const QString &folder)> openFolder;
    std::function<QString(const QString &startFile)> chooseFile;

    QDateEdit *edtOkres = nullptr;
    QLineEdit *edtFileName = nullptr;
    QToolButton *btnFileName = nullptr;
    QSpinBox *edtCel = nullptr;
    QPushButton *btnZapisz = nullptr;
    QPlainTextEdit *mmo1 = nullptr;

private:
    AppContext &m_ctx;
    QString m_folder;
};
