/*
 * Builds the JPK export dialog in code: a heading, a form with the month, the file name with a
 * browse button and the purpose number, a save button, and a read-only log. The export folder is
 * joined from the context's program directory and JpkExport::Folder and created in the
 * constructor. Save checks the name, runs JpkExport with the chosen date, the purpose and the
 * resolved targetFile, appends the exporter's lines to the log, and opens the folder unless
 * nothing was written. Opening the folder and choosing a file go through std::function members
 * that the constructor fills and callers may replace.
 */
#include "export/fEksportJPK.h"

#include "app/appcontext.h"
#include "core/prompt.h"
#include "export/jpkexport.h"

#include <QDateEdit>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

TfrmEksportJPK::TfrmEksportJPK(AppContext &context, QWidget *parent)
    : QDialog(parent), m_ctx(context),
      m_folder(QDir(context.KatalogProgramu()).filePath(QString::fromLatin1(JpkExport::Folder)))
{
    setObjectName(QStringLiteral("frmEksportJPK"));
    setWindowTitle(QStringLiteral("Eksport danych do pliku JPK"));
    // A folder that cannot be made shows up as the error of the first export into it.
    QDir().mkpath(m_folder);

    auto *heading = new QLabel(QStringLiteral("Eksport danych do JPK XML"), this);
    heading->setObjectName(QStringLiteral("lblNaglowek"));
    QFont bold = heading->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    heading->setFont(bold);
    // Without auto-fill, the label would not paint the palette's white window colour behind its
    // text.
    heading->setAutoFillBackground(true);
    QPalette white = heading->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    heading->setPalette(white);
    heading->setContentsMargins(12, 10, 12, 10);

    // Only year and month are shown, but the full date, with today's day, is what the export
    // receives.
    edtOkres = new QDateEdit(QDate::currentDate(), this);
    edtOkres->setObjectName(QStringLiteral("edtOkres"));
    edtOkres->setDisplayFormat(QStringLiteral("yyyy-MM"));
    edtOkres->setCalendarPopup(true);

    edtFileName = new QLineEdit(QStringLiteral("test_jpk.xml"), this);
    edtFileName->setObjectName(QStringLiteral("edtFileName"));
    btnFileName = new QToolButton(this);
    btnFileName->setObjectName(QStringLiteral("btnFileName"));
    btnFileName->setText(QStringLiteral("…"));
    btnFileName->setToolTip(QStringLiteral("Wybierz plik"));
    btnFileName->setFocusPolicy(Qt::StrongFocus);
    auto *fileRow = new QHBoxLayout;
    fileRow->setSpacing(2);
    fileRow->addWidget(edtFileName, 1);
    fileRow->addWidget(btnFileName);

    edtCel = new QSpinBox(this);
    edtCel->setObjectName(QStringLiteral("edtCel"));
    // Purpose 0 is the file for the period, and 1 and up count corrections.
    edtCel->setRange(0, 99);
    edtCel->setValue(0);
    auto *celRow = new QHBoxLayout;
    celRow->addWidget(edtCel);
    auto *explanation =
        new QLabel(QStringLiteral("0 –Plik JPK za okres;  \n1 - Pierwsza korekta; 2 - druga korekta itd."), this);
    celRow->addWidget(explanation, 1);

    auto *okresRow = new QHBoxLayout;
    okresRow->addWidget(edtOkres);
    okresRow->addStretch(1);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Okres"), okresRow);
    form->addRow(QStringLiteral("Nazwa pliku "), fileRow);
    form->addRow(QStringLiteral("Cel złożenia"), celRow);
    // addRow with a string creates a QLabel, which the cast relies on; the buddy lets the label's
    // shortcut move focus into the field.
    static_cast<QLabel *>(form->labelForField(okresRow))->setBuddy(edtOkres);
    static_cast<QLabel *>(form->labelForField(fileRow))->setBuddy(edtFileName);
    static_cast<QLabel *>(form->labelForField(celRow))->setBuddy(edtCel);

    btnZapisz = new QPushButton(QStringLiteral("Zapisz"), this);
    btnZapisz->setObjectName(QStringLiteral("btnZapisz"));
    QFont boldButton = btnZapisz->font();
    boldButton.setBold(true);
    btnZapisz->setFont(boldButton);
    // As the default button, Save is pressed by Enter in the form's fields.
    btnZapisz->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnZapisz);

    mmo1 = new QPlainTextEdit(this);
    mmo1->setObjectName(QStringLiteral("mmo1"));
    mmo1->setReadOnly(true);
    // Tab leaves the log instead of inserting a tab character.
    mmo1->setTabChangesFocus(true);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(9, 6, 9, 9);
    body->addLayout(form);
    body->addLayout(buttons);
    body->addWidget(mmo1, 1);
    // With zero outer margins and spacing, the white heading runs edge to edge; the body keeps its
    // own margins.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(heading);
    layout->addLayout(body, 1);
    resize(560, 380);

    // The default opens the folder in the desktop's file manager.
    openFolder = [](const QString &folder) { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); };
    // Save dialog starting at the current target; the default suffix adds .xml to a name typed
    // without an extension, and a cancel returns an empty string.
    chooseFile = [this](const QString &start) {
        QFileDialog dialog(this, QString(), start, QStringLiteral("All files (*.*);;Pliki xml (*.xml)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("xml"));
        dialog.selectNameFilter(QStringLiteral("Pliki xml (*.xml)"));
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                       : QString();
    };
    connect(btnZapisz, &QPushButton::clicked, this, &TfrmEksportJPK::btnZapiszClick);
    connect(btnFileName, &QToolButton::clicked, this, &TfrmEksportJPK::edtFileNameButtonClick);
    edtOkres->setFocus();
}

QString TfrmEksportJPK::targetFile() const
{
    // Surrounding spaces are dropped before deciding whether the name carries its own folder.
    const QString name = edtFileName->text().trimmed();
    // The default "test_jpk.xml" and any other bare name land in the folder that is opened afterwards.
    return QDir::isAbsolutePath(name) ? name : QDir(m_folder).filePath(name);
}

void TfrmEksportJPK::edtFileNameButtonClick()
{
    // An empty result means the dialog was cancelled, and the typed name stays.
    const QString chosen = chooseFile(targetFile());
    if (!chosen.isEmpty())
        edtFileName->setText(QDir::toNativeSeparators(chosen));
}

void TfrmEksportJPK::btnZapiszClick()
{
    // A name of spaces only counts as empty, and no export is started.
    if (edtFileName->text().trimmed().isEmpty()) {
        m_ctx.prompt().information(QStringLiteral("Proszę podać nazwę pliku."));
        edtFileName->setFocus();
        return;
    }
    JpkExport exporter(m_ctx);
    // Each message is appended to the log as the exporter reports it.
    exporter.onLine = [this](const QString &line) { mmo1->appendPlainText(line); };
    // The folder opens after every outcome except NotWritten.
    if (exporter.EksportujJPK(edtOkres->date(), edtCel->value(), targetFile()) != JpkExport::Outcome::NotWritten)
        openFolder(m_folder);
}
