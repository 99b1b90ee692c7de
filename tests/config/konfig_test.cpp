#include "app/document.h"
#include "app/header.h"
#include "config/konfig.h"
#include "config/options.h"
#include "config/settings.h"
#include "core/cp1250.h"
#include "core/paths.h"
#include "print/dodawaniezpliku.h"
#include "print/wydruki.h"
#include "support/appfixture.h"
#include "support/modal.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

namespace {

const QString kMain = QStringLiteral("frmMain");

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class KonfigTest : public AppFixture {
protected:
    QString ini() const { return dir.filePath(QStringLiteral("norvata.ini")); }
    QString list() const { return dir.filePath(QStringLiteral("wydruki.txt")); }
    // The settings file as a fresh reader sees it.
    QString stored(const char *key) const
    {
        return Settings(ini()).readString(kMain, QString::fromUtf8(key), QStringLiteral("<brak>"));
    }
    void useIni(const char *utf8)
    {
        QFile f(ini());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(*cp1250::encode(QString::fromUtf8(utf8)));
        f.close();
        ctx->settings().reload();
    }
    void useList(const QStringList &lines) { ASSERT_TRUE(writePrintList(list(), lines)); }
    template <typename W> static W *child(QWidget &w, const char *name)
    {
        W *found = w.findChild<W *>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
};

TEST_F(KonfigTest, FreshInstallationShowsTheDialogDefaultsAndSavingStoresEveryKey)
{
    ctx->document().setObliczeniaBrutto(true); // as the main window's first showing leaves a fresh installation
    QFile::remove(ini());
    ctx->settings().reload();
    const Options shown = WczytajKonfig(*ctx);
    EXPECT_FALSE(shown.autoNumeracja);
    EXPECT_FALSE(shown.naliczajFPR);
    EXPECT_TRUE(shown.stawka.isEmpty());
    EXPECT_EQ(shown.domyslnaJm, QStringLiteral("szt."));
    EXPECT_EQ(shown.formatDaty, 0);
    EXPECT_TRUE(shown.wydruki.isEmpty());

    QString error;
    ASSERT_TRUE(ZapiszKonfig(*ctx, shown, &error)) << error.toStdString();
    // key -> value stored
    const std::pair<const char *, const char *> expected[] = {
        {"fNazwa", ""},
        {"fnip", ""},
        {"cbDomyslnaJm", "szt."},
        {"PodglądWydruku", "1"},
        {"ZapisWydruków", "1"},
        {"DomyslnaStawka", "23"},
        {"DomyslnaJm", "szt."},
        {"NumerFaktury", "1"},
        {"FormatNumeru", "%NUMER%/%ROK%"},
        {"AutoNumeracja", "0"},
        {"IloscFormat", "2"},
        {"MalyPodatnik", "0"},
        {"NALICZAJFPR", "0"},
        {"SPOSOBTERMINPLATNOSCI", "1"},
        {"DATASPRZEDAZY2", "0"},
        {"PELNYEKRAN", "1"},
        {"FormatDaty", "yyyy-MM-dd"},
        {"Wydruk_CenaInfo", "<brak>"},
        {"ObliczeniaBrutto", "<brak>"}, // unchanged modes are not written
    };
    for (const auto &[key, value] : expected)
        EXPECT_EQ(stored(key), QString::fromUtf8(value)) << key;
    // The file is created, empty; a new document is no longer numbered automatically.
    EXPECT_TRUE(QFile::exists(list()));
    EXPECT_TRUE(fileBytes(list()).isEmpty());
    EXPECT_FALSE(ctx->settings().readFlag(kMain, QStringLiteral("AutoNumeracja"), true));
}

TEST_F(KonfigTest, StoredValuesShowAndSaveBackUnchanged)
{
    useIni("[frmMain]\r\nfNazwa=Piekarnia \"Róża\" Sp. z o.o.\r\nfnip=123-456-32-18\r\nDomyslnaStawka=8\r\n"
           "DomyslnaJM=kg\r\ncbDomyslnaJm=szt.\r\nFormatDaty=MMMM yyyy\r\nIloscFormat=3\r\nNumerFaktury=57\r\n"
           "FormatNumeru=FV/%NUMER%/%MIES%/%ROK%\r\nAutoNumeracja=1\r\nNALICZAJFPR=2\r\nPELNYEKRAN=0\r\n"
           "Wydruk_CenaInfo=1\r\nPodglądWydruku=0\r\nZapisWydruków=0\r\nMalyPodatnik=1\r\n");
    useList({QStringLiteral("FAKTURA |Faktura VAT |faktura.frf"), QStringLiteral("KP |Kasa przyjmie |kp.frf")});
    const QByteArray listBefore = fileBytes(list());

    const Options o = WczytajKonfig(*ctx);
    EXPECT_EQ(o.text(QStringLiteral("fNazwa")), QStringLiteral("Piekarnia \"Róża\" Sp. z o.o."));
    EXPECT_EQ(o.stawka, QStringLiteral("8"));
    EXPECT_EQ(o.domyslnaJm, QStringLiteral("kg")); // "DomyslnaJM" by hand is the same key
    EXPECT_EQ(o.formatDaty, 3);                    // "czerwiec 2011"
    EXPECT_EQ(o.iloscFormat, 3);
    EXPECT_TRUE(o.autoNumeracja);
    EXPECT_FALSE(o.naliczajFPR); // 2 is off
    EXPECT_FALSE(o.pelnyEkran);
    EXPECT_TRUE(o.cenaInfo);
    EXPECT_FALSE(o.podglad);

    ASSERT_TRUE(ZapiszKonfig(*ctx, o, nullptr));
    EXPECT_EQ(fileBytes(list()), listBefore);
    for (const auto &[key, value] : {std::pair{"DomyslnaStawka", "8"},
                                     {"DomyslnaJm", "kg"},
                                     {"FormatDaty", "MMMM yyyy"},
                                     {"NumerFaktury", "57"},
                                     {"FormatNumeru", "FV/%NUMER%/%MIES%/%ROK%"},
                                     {"NALICZAJFPR", "0"},
                                     {"Wydruk_CenaInfo", "1"},
                                     {"fNazwa", "Piekarnia \"Róża\" Sp. z o.o."},
                                     {"cbDomyslnaJm", "kg"}})
        EXPECT_EQ(stored(key), QString::fromUtf8(value)) << key;
    EXPECT_EQ(ctx->FormatDaty(), QStringLiteral("MMMM yyyy"));
}

TEST_F(KonfigTest, ChangedModeNumberAndDateFormatOnSaving)
{
    ctx->document().setObliczeniaBrutto(false);
    Options o = WczytajKonfig(*ctx);
    o.obliczeniaBrutto = true;
    o.cenaInfo = true;
    o.numerFaktury = QStringLiteral("12a"); // pasted text with a letter
    o.stawka.clear();
    ASSERT_TRUE(ZapiszKonfig(*ctx, o, nullptr));
    EXPECT_TRUE(ctx->document().ObliczeniaBrutto());
    EXPECT_EQ(stored("ObliczeniaBrutto"), QStringLiteral("1"));
    EXPECT_EQ(stored("Wydruk_CenaInfo"), QStringLiteral("1"));
    EXPECT_EQ(stored("NumerFaktury"), QStringLiteral("1"));
    EXPECT_EQ(stored("DomyslnaStawka"), QStringLiteral("23"));

    // With no date format chosen: position, stored format -> format saved
    for (const auto &[position, kept, saved] : {std::tuple{-1, "dd.MM.yyyy", "dd.MM.yyyy"},
                                                {-1, "MMMM", "MMMM"},
                                                {-1, "", "yyyy-MM-dd"},
                                                {-1, "abc", "yyyy-MM-dd"},
                                                {-1, "'Dzień'", "yyyy-MM-dd"},
                                                {2, "dd.MM.yyyy", "dd MMMM yyyy"}})
        EXPECT_EQ(chosenDateFormat(position, QString::fromUtf8(kept)), QString::fromUtf8(saved)) << kept;
}

TEST_F(KonfigTest, ATextTheFileCannotHoldWritesNothing)
{
    useIni("[frmMain]\r\nfNazwa=Stara\r\n");
    useList({QStringLiteral("FAKTURA |Faktura |faktura.frf")});
    const QByteArray iniBefore = fileBytes(ini());
    const QByteArray listBefore = fileBytes(list());
    for (auto change : {+[](Options &o) { o.setText(QStringLiteral("fNazwa"), QStringLiteral("Firma ☃")); },
                        +[](Options &o) { o.wydruki << QStringLiteral("発票 | |x.frf"); }}) {
        Options o = WczytajKonfig(*ctx);
        o.naliczajFPR = true;
        change(o);
        QString error;
        EXPECT_FALSE(ZapiszKonfig(*ctx, o, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(fileBytes(ini()), iniBefore);
        EXPECT_EQ(fileBytes(list()), listBefore);
    }
}

TEST_F(KonfigTest, DialogShowsSavesAndFits)
{
    useIni("[frmMain]\r\nDomyslnaStawka=8\r\nFormatDaty=MMMM yyyy\r\n");
    useList({QStringLiteral("FAKTURA |Faktura VAT |faktura.frf")});
    TfrmKonfig dialog(*ctx);
    runModal(dialog, [&] {
        EXPECT_LE(dialog.width(), 740);
        EXPECT_LE(dialog.frameGeometry().height(), 400);
        EXPECT_EQ(child<QTabWidget>(dialog, "PageControl1")->currentIndex(), 2); // "Dane firmy"
        EXPECT_EQ(child<QComboBox>(dialog, "cbDomyslnaStawka")->currentText(), QStringLiteral("8"));
        EXPECT_EQ(child<QComboBox>(dialog, "cbbFormatDaty")->currentText(), QStringLiteral("czerwiec 2011"));
        EXPECT_EQ(child<QListView>(dialog, "lbWydruki")->model()->rowCount(), 1);

        // "Bieżący numer" drops typed letters and takes pasted text as it is.
        QLineEdit *numer = child<QLineEdit>(dialog, "eNumerFaktury");
        numer->clear();
        QTest::keyClicks(numer, QStringLiteral("12a3-"));
        EXPECT_EQ(numer->text(), QStringLiteral("123"));

        QLineEdit *format = child<QLineEdit>(dialog, "eNumerFormat");
        format->setText(QStringLiteral("FV/%NUMER%/%ROK%"));
        child<QPushButton>(dialog, "btnTestFormatNumeru")->click();
        EXPECT_EQ(child<QLineEdit>(dialog, "eTestNum")->text(),
                  QStringLiteral("FV/1234/%1").arg(ctx->header().dataFaktury().year()));

        child<QLineEdit>(dialog, "fNazwa")->setText(QStringLiteral("Nowa firma"));
        child<QPushButton>(dialog, "btnZapisz")->click();
    });
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(stored("fNazwa"), QStringLiteral("Nowa firma"));
    EXPECT_EQ(stored("NumerFaktury"), QStringLiteral("123"));
    EXPECT_EQ(stored("DomyslnaStawka"), QStringLiteral("8"));
    EXPECT_EQ(stored("FormatNumeru"), QStringLiteral("FV/%NUMER%/%ROK%"));
}

TEST_F(KonfigTest, TemplateListChangesReachTheFileOnlyOnSaving)
{
    useList({QStringLiteral("FAKTURA |Faktura VAT |faktura.frf"), QStringLiteral("KP |Kasa przyjmie |kp.frf")});
    const QByteArray before = fileBytes(list());
    const auto removeFirst = [&](TfrmKonfig &dialog) {
        QListView *view = child<QListView>(dialog, "lbWydruki");
        view->setCurrentIndex(view->model()->index(0, 0));
        child<QPushButton>(dialog, "btnUsunWydruk")->click();
        EXPECT_EQ(view->model()->rowCount(), 1);
    };

    // Removed, then "Anuluj": asked first, and the answer Yes leaves the file as it was.
    {
        TfrmKonfig dialog(*ctx);
        prompt.answers = {Prompt::Button::No, Prompt::Button::Yes};
        runModal(dialog, [&] {
            removeFirst(dialog);
            child<QPushButton>(dialog, "btnAnuluj")->click();
            EXPECT_TRUE(dialog.isVisible()); // No: the dialog stays
            child<QPushButton>(dialog, "btnAnuluj")->click();
        });
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_EQ(fileBytes(list()), before);
    }

    // Removed, one added from a file, saved.
    TfrmKonfig dialog(*ctx);
    runModal(dialog, [&] {
        removeFirst(dialog);
        QTimer::singleShot(0, [&] {
            auto *add = qobject_cast<TfrmDodajWydruk *>(QApplication::activeModalWidget());
            ASSERT_NE(add, nullptr);
            ASSERT_TRUE(QTest::qWaitForWindowActive(add));
            child<QLineEdit>(*add, "ePlik")->setText(QStringLiteral("/home/anna/wzory/przelew.frf"));
            child<QPushButton>(*add, "btnDodaj")->click(); // no name yet
            EXPECT_TRUE(add->isVisible());
            child<QLineEdit>(*add, "eNazwa")->setText(QStringLiteral("PRZELEW"));
            child<QLineEdit>(*add, "eOpis")->setText(QStringLiteral("Polecenie przelewu"));
            child<QPushButton>(*add, "btnDodaj")->click();
        });
        child<QPushButton>(dialog, "btnDodajWydruk")->click();
        child<QPushButton>(dialog, "btnZapisz")->click();
    });
    ASSERT_FALSE(prompt.shown.isEmpty());
    EXPECT_EQ(prompt.shown.last().text, QStringLiteral("Proszę uzupełnić dane..."));
    EXPECT_EQ(prompt.shown.last().caption, QStringLiteral("Dane niekompletne"));
    EXPECT_EQ(readPrintListLines(list()), (QStringList{QStringLiteral("KP |Kasa przyjmie |kp.frf"),
                                                       QStringLiteral("PRZELEW |Polecenie przelewu |przelew.frf")}));
}

TEST_F(KonfigTest, IndexRebuildRecreatesTheIndexFilesAndReopensTheTables)
{
    const QString rejestr = paths::resolve(dir.path(), QStringLiteral("rejestr.cdx"));
    ASSERT_TRUE(QFile::exists(rejestr));
    QFile::resize(rejestr, 512); // damaged beyond reading
    TfrmKonfig dialog(*ctx);
    runModal(dialog, [&] {
        child<QPushButton>(dialog, "btnIndeksy")->click();
        dialog.reject();
    });
    EXPECT_TRUE(prompt.shown.isEmpty()) << prompt.texts().join(u'|').toStdString();
    for (const QString &file : TDM::indexFiles())
        EXPECT_TRUE(paths::exists(dir.path(), file)) << file.toStdString();
    EXPECT_GT(QFileInfo(rejestr).size(), 512);
    EXPECT_TRUE(ctx->dm().tbRejestr.isOpen());
    EXPECT_TRUE(ctx->dm().tbKontrah.isOpen());
}

} // namespace
