#include "app/NorvataMain.h"
#include "app/appcontext.h"
#include "app/application.h"
#include "config/settings.h"
#include "print/preview.h"
#include "print/printout.h"
#include "print/wydruk.h"
#include "report/engine.h"
#include "report/templateio.h"
#include "support/datadir.h"
#include "support/invoicedocument.h"
#include "support/scriptedprompt.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

const QString kMain = QStringLiteral("frmMain");

class PrintButtonTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    ScriptedPrompt prompt;
    QStringList errors;
    std::unique_ptr<AppContext> ctx;
    std::unique_ptr<TfrmMain> window;

    PrintButtonTest()
    {
        NorvataApplication::setErrorReporter([this](const QString &m) { errors << m; });
    }
    ~PrintButtonTest() override { setPrinterSetup({}); }

    void writeList(const QByteArray &lines)
    {
        QFile f(dir.filePath(QStringLiteral("wydruki.txt")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(lines);
    }
    void shipTemplate()
    {
        ASSERT_TRUE(QFile::copy(QStringLiteral(NORVATA_SOURCE_DIR "/dist/faktura.frf"), dir.filePath(QStringLiteral("faktura.frf"))));
    }
    void open(const std::function<void(Settings &)> &settings = {})
    {
        ASSERT_TRUE(installDictionary(dir.path()));
        ctx = std::make_unique<AppContext>(dir.path(), prompt);
        if (settings)
            settings(ctx->settings());
        window = std::make_unique<TfrmMain>(*ctx, QStringList{});
        QSignalSpy ready(window.get(), &TfrmMain::firstShowDone);
        window->show();
        ASSERT_TRUE(ready.wait(5000));
    }
    template <typename T> T *child(const char *name) const { return window->findChild<T *>(QString::fromLatin1(name)); }
    void clickDrukuj() { QTest::mouseClick(child<QPushButton>("btnDrukuj"), Qt::LeftButton); }
    // Closes the modal window that opens next and tells what it was.
    void closeNextModal(QString *seen)
    {
        QTimer::singleShot(0, [seen] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            if (seen)
                *seen = modal->objectName();
            modal->close();
        });
    }
};

TEST_F(PrintButtonTest, WithoutAChoiceOrATemplateNothingIsPrinted)
{
    open();
    EXPECT_EQ(child<QComboBox>("cbWydruki")->count(), 0); // no list file
    clickDrukuj();
    ASSERT_EQ(prompt.texts(), QStringList{QStringLiteral("Proszę wybrać rodzaj wydruku.")});

    writeList("FAKTURA |Faktura VAT |wzory\\faktura.frf\r\nPRZELEW |Polecenie przelewu |przelew.frf\r\n");
    window->WczytajWydruki();
    EXPECT_EQ(child<QComboBox>("cbWydruki")->currentText(), QStringLiteral("FAKTURA "));
    clickDrukuj();
    ASSERT_EQ(prompt.shown.size(), 2);
    EXPECT_EQ(prompt.shown[1].text, QStringLiteral("Nie znaleziono pliku wzorca wydruku \r\nwzory\\faktura.frf\r\n\r\n"));
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(PrintButtonTest, StoredChoiceBeyondTheListSelectsTheFirstAndMinusOneNone)
{
    writeList("A | |a.frf\r\nB | |b.frf\r\nC | |c.frf\r\n");
    open([](Settings &s) { s.writeInteger(kMain, QStringLiteral("Wydruk"), 5); });
    EXPECT_EQ(child<QComboBox>("cbWydruki")->currentIndex(), 0);
    ctx->settings().writeInteger(kMain, QStringLiteral("Wydruk"), -1);
    window->WczytajWydruki();
    EXPECT_EQ(child<QComboBox>("cbWydruki")->currentIndex(), -1);
    ctx->settings().writeInteger(kMain, QStringLiteral("Wydruk"), 2);
    window->WczytajWydruki();
    EXPECT_EQ(child<QComboBox>("cbWydruki")->currentText(), QStringLiteral("C "));
}

TEST_F(PrintButtonTest, WithoutPreviewEveryPageGoesToThePrinterAsManyTimesAsCopies)
{
    const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
    if (pdfinfo.isEmpty())
        GTEST_SKIP() << "pdfinfo (poppler-utils) is not installed";
    writeList("FAKTURA |Faktura VAT |faktura.frf\r\n");
    shipTemplate();
    open([](Settings &s) { s.writeInteger(kMain, QStringLiteral("PodglądWydruku"), 0); });
    fillInvoice(*ctx, 40);
    const QString out = dir.filePath(QStringLiteral("drukarka.pdf"));
    setPrinterSetup([out](QPrinter &printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(out);
    });
    child<QSpinBox>("eIlekopii")->setValue(3);
    clickDrukuj();
    EXPECT_TRUE(prompt.shown.isEmpty()) << prompt.texts().join(u'|').toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'|').toStdString();
    const int pages = static_cast<int>(ctx->report().prepared().pages.size());
    ASSERT_EQ(pages, 2);
    QProcess info;
    info.start(pdfinfo, {out});
    ASSERT_TRUE(info.waitForFinished(30000));
    EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression(QStringLiteral("Pages:\\s+6\\b"))));
    // Not collated: page 1 three times, then page 2 three times.
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QStringLiteral("3"), QStringLiteral("-l"), QStringLiteral("4"), out, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString pages34 = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(pages34.contains(QStringLiteral("Strona 1 z 2")));
    EXPECT_TRUE(pages34.contains(QStringLiteral("Strona 2 z 2")));
}

TEST_F(PrintButtonTest, PreviewShowsThePreparedPagesOpensSavedOnesAndTemplatesInTheDesigner)
{
    writeList("FAKTURA |Faktura VAT |faktura.frf\r\n");
    shipTemplate();
    open();
    fillInvoice(*ctx, 40);
    QString seen;
    closeNextModal(&seen);
    clickDrukuj();
    EXPECT_EQ(seen, QStringLiteral("frmPodglad"));
    EXPECT_TRUE(prompt.shown.isEmpty());

    const QString saved = dir.filePath(QStringLiteral("kopia.FRP"));
    ASSERT_TRUE(ctx->report().savePrepared(saved));
    const auto pages = ctx->report().prepared();
    ctx->report().setPrepared({});
    QDir::setCurrent(QDir::tempPath());
    seen.clear();
    closeNextModal(&seen);
    window->OtworzPlik(saved);
    EXPECT_EQ(seen, QStringLiteral("frmPodglad"));
    EXPECT_TRUE(ctx->report().prepared() == pages);
    EXPECT_EQ(QDir::current().absolutePath(), QDir(dir.path()).absolutePath());

    // Something else under a prepared report's name is refused with the reading error.
    QFile bad(dir.filePath(QStringLiteral("zly.frp")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("PK\x03\x04");
    bad.close();
    window->OtworzPlik(bad.fileName());
    ASSERT_EQ(prompt.shown.size(), 1);
    EXPECT_EQ(prompt.shown[0].text, QStringLiteral("Nieprawidłowy format pliku..."));
    EXPECT_EQ(prompt.shown[0].caption, QStringLiteral("Błąd odczytu"));

    // A template opens in the designer, and the engine holds it; one that is not a template is refused.
    seen.clear();
    closeNextModal(&seen);
    window->OtworzPlik(dir.filePath(QStringLiteral("faktura.frf")));
    EXPECT_EQ(seen, QStringLiteral("frmProjektant"));
    EXPECT_EQ(ctx->report().currentTemplate().name, QStringLiteral("Faktura VAT"));
    EXPECT_EQ(QDir::current().absolutePath(), QDir(dir.path()).absolutePath());
    QFile::copy(bad.fileName(), dir.filePath(QStringLiteral("zly.frf")));
    seen.clear();
    window->OtworzPlik(dir.filePath(QStringLiteral("zly.frf")));
    EXPECT_TRUE(seen.isEmpty());
    ASSERT_EQ(prompt.shown.size(), 2);
    EXPECT_EQ(prompt.shown[1].text, QStringLiteral("Nieprawidłowy format pliku..."));
}

TEST_F(PrintButtonTest, PreviewKeysPagesZoomAndSearch)
{
    writeList("FAKTURA |Faktura VAT |faktura.frf\r\n");
    shipTemplate();
    open();
    fillInvoice(*ctx, 100);
    ASSERT_TRUE(prepareDocumentPrint(*ctx, &window->ListaWydrukow().first()));
    const auto &report = ctx->report().prepared();
    ASSERT_EQ(report.pages.size(), 3u);
    PreviewWindow preview(report, prompt, window.get());
    preview.resize(740, 400); // the smallest size every window fits
    preview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    EXPECT_EQ(preview.fit(), PreviewWindow::Fit::Width);
    const double widthZoom = preview.zoom();
    EXPECT_EQ(preview.currentPage(), 0);
    QTest::keyClick(&preview, Qt::Key_PageDown);
    EXPECT_EQ(preview.currentPage(), 1);
    QTest::keyClick(&preview, Qt::Key_End);
    EXPECT_EQ(preview.currentPage(), 2);
    QTest::keyClick(&preview, Qt::Key_Home);
    EXPECT_EQ(preview.currentPage(), 0);
    QTest::keyClick(&preview, Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(preview.fit(), PreviewWindow::Fit::WholePage);
    EXPECT_LT(preview.zoom(), widthZoom);
    QTest::keyClick(&preview, Qt::Key_Plus);
    EXPECT_EQ(preview.fit(), PreviewWindow::Fit::Zoom);
    EXPECT_TRUE(preview.findNext(QStringLiteral("słownie")));
    EXPECT_EQ(preview.currentPage(), 2);
    EXPECT_TRUE(preview.findNext(invoiceLineName(70)));
    EXPECT_EQ(preview.currentPage(), 1);
    EXPECT_FALSE(preview.findNext(QStringLiteral("nie ma takiego tekstu")));
    // Every tool fits the smallest window: nothing hides behind the tool bar's overflow.
    for (const char *name : {"actDrukujButton", "actZamknijButton", "actSzukajDalejButton"}) {
        QWidget *tool = preview.findChild<QWidget *>(QString::fromLatin1(name));
        ASSERT_NE(tool, nullptr) << name;
        EXPECT_TRUE(tool->isVisible()) << name;
        EXPECT_LE(tool->mapTo(&preview, QPoint(tool->width(), 0)).x(), preview.width()) << name;
    }
    QTest::keyClick(&preview, Qt::Key_Escape);
    EXPECT_FALSE(preview.isVisible());
}

TEST_F(PrintButtonTest, DialogPageAmountFeedsTheTemplateAndCancelStops)
{
    report::Template t;
    report::Page page;
    report::Band title;
    title.type = report::BandType::ReportTitle;
    title.name = QStringLiteral("Tytul");
    report::Object text;
    text.name = QStringLiteral("Kwota");
    text.rect = QRectF(0, 0, 150, 10);
    text.text = QStringLiteral("Wpłata: [FORMATFLOAT('#,##0.00', [CurrEdit1.Value])] zł, [SLOWNIE([CURREDIT1.VALUE])]");
    title.objects.push_back(text);
    page.bands.push_back(title);
    t.pages.push_back(page);
    report::DialogPage form;
    form.name = QStringLiteral("Dialog1");
    form.caption = QStringLiteral("Kwota wpłaty");
    form.controls.push_back(report::newControl(report::ControlKind::CurrEdit, t));
    t.dialogs.push_back(form);
    ASSERT_TRUE(report::saveTemplateFile(t, dir.filePath(QStringLiteral("wplata.frf"))));
    writeList("WPŁATA |Dowód wpłaty |wplata.frf\r\n");
    open();

    QString seen;
    QTimer::singleShot(0, [&] {
        QWidget *dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Kwota wpłaty"));
        auto *amount = dialog->findChild<QLineEdit *>(QStringLiteral("CurrEdit1"));
        ASSERT_NE(amount, nullptr);
        EXPECT_EQ(amount->size(), QSize(121, 21));
        EXPECT_EQ(amount->alignment() & Qt::AlignRight, Qt::AlignRight);
        EXPECT_EQ(amount->text(), QStringLiteral("0,00"));
        amount->setFocus();
        amount->selectAll();
        QTest::keyClicks(amount, QStringLiteral("1234,5"));
        closeNextModal(&seen); // the preview that follows
        QTest::keyClick(dialog, Qt::Key_Return);
    });
    clickDrukuj();
    EXPECT_EQ(seen, QStringLiteral("frmPodglad"));
    ASSERT_EQ(ctx->report().prepared().pages.size(), 1u);
    EXPECT_EQ(ctx->report().prepared().pages[0].items[0].text,
              QStringLiteral("Wpłata: 1 234,50 zł, jeden tysiąc dwieście trzydzieści cztery złote pięćdziesiąt groszy"));

    // Cancel stops the print: nothing new is prepared or shown.
    ctx->report().setPrepared({});
    QTimer::singleShot(0, [] {
        if (QWidget *dialog = QApplication::activeModalWidget())
            QTest::keyClick(dialog, Qt::Key_Escape);
    });
    clickDrukuj();
    EXPECT_FALSE(ctx->report().hasPrepared());
    EXPECT_TRUE(prompt.shown.isEmpty());
    EXPECT_TRUE(errors.isEmpty());
}

} // namespace
