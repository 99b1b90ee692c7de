/*
 * Checks that report templates and prepared reports survive their file formats. everything()
 * builds a template with each object kind, many band options, several dialog controls and a
 * variable. The tests write it and read it back, and inject unknown JSON keys and an unknown
 * object kind to see them carried through a load and save. They also feed damaged files to
 * readTemplate, and prepare a report from the template to save, reload and print as PDF. The PDF
 * test reads the text back with command-line tools and is skipped when pdftotext is absent.
 */
#include "reporttestutil.h"
#include "report/templateio.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using report::BandType;

namespace {

// A template with one of every element and property a designer can set.
report::Template everything()
{
    // Every property set here is compared after the round trip, so any one the writer or reader
    // dropped would fail the equality check.
    auto title = rt::text(QStringLiteral("Tytul"), QStringLiteral("FAKTURA [NUMER]"), QRectF(0, 0, 190, 10));
    title.font = {QStringLiteral("Liberation Serif"), 14, true, true, true, false};
    title.halign = report::HAlign::Center;
    title.valign = report::VAlign::Bottom;
    title.fill = QColor(0xEE, 0xEE, 0xEE);
    title.color = QColor(0x20, 0x20, 0x80);
    title.frame = {true, false, true, true, 0.5, Qt::red};
    title.format = QStringLiteral("#,##0.00");
    title.hideZeros = true;
    title.stretch = true;
    title.wordWrap = false;
    title.padding = 1;
    title.cellWidth = 5;
    title.visibleIf = QStringLiteral("[MP] = ''");
    report::Object line;
    line.kind = report::ObjectKind::Line;
    line.name = QStringLiteral("Linia1");
    line.rect = QRectF(0, 10, 190, 0);
    line.lineWidth = 0.4;
    line.lineStyle = report::LineStyle::Dash;
    report::Object shape;
    shape.kind = report::ObjectKind::Shape;
    shape.name = QStringLiteral("Ksztalt1");
    shape.shape = report::ShapeKind::RoundRect;
    shape.radius = 3;
    shape.rect = QRectF(0, 12, 40, 10);
    report::Object picture;
    picture.kind = report::ObjectKind::Picture;
    picture.name = QStringLiteral("Logo");
    picture.image = QByteArray("\x89PNG fake", 9);
    picture.keepAspect = false;
    picture.rect = QRectF(150, 12, 40, 10);
    report::Object rich;
    rich.kind = report::ObjectKind::RichText;
    rich.name = QStringLiteral("Uwagi");
    rich.text = QStringLiteral("<b>[UWAGI]</b>");
    rich.rect = QRectF(0, 25, 100, 10);
    report::Object qr;
    qr.kind = report::ObjectKind::Barcode;
    qr.name = QStringLiteral("Kod");
    qr.text = QStringLiteral("[NUMER]");
    qr.errorLevel = QStringLiteral("H");
    qr.rect = QRectF(170, 25, 20, 20);
    auto titleBand = rt::band(BandType::ReportTitle, QStringLiteral("Naglowek"), 50, {title, line, shape, picture, rich, qr});
    // The title names its child band, and the group below names its data band. Both links are
    // plain strings that match band names in this template.
    titleBand.child = QStringLiteral("Dziecko");
    // The data band reads Pozycje through a filter. PreparedFile later points it at Dane and
    // clears the filter.
    auto data = rt::band(BandType::MasterData, QStringLiteral("Pozycje1"), 6, {}, QStringLiteral("Pozycje"));
    data.filter = QStringLiteral("[Pozycje.ILOSC] > 0");
    data.pageBreakAfter = true;
    data.stretch = false;
    auto group = rt::band(BandType::GroupHeader, QStringLiteral("Grupa1"), 6);
    group.condition = QStringLiteral("[Pozycje.STAWKA]");
    group.repeatOnEveryPage = true;
    group.dataBand = QStringLiteral("Pozycje1");
    auto footer = rt::band(BandType::PageFooter, QStringLiteral("Stopka"), 6);
    footer.printOnFirstPage = false;
    footer.printOnLastPage = false;
    auto child = rt::band(BandType::Child, QStringLiteral("Dziecko"), 4);
    child.count = 2;
    child.printIfEmpty = true;
    // The page's bands sit at index 0 title, 1 group, 2 data, 3 footer and 4 child. The chart
    // check and PreparedFile rely on these indices when they erase or edit bands.
    report::Template t = rt::singlePage({titleBand, group, data, footer, child});
    t.name = QStringLiteral("Wzór");
    t.pages[0].width = 297;
    t.pages[0].height = 210;
    t.pages[0].margins = QMarginsF(5, 6, 7, 8);
    // The dialog holds an amount edit, a combo box, a date edit and an OK button, each with one
    // value set away from its default.
    report::DialogPage d;
    d.name = QStringLiteral("Dialog1");
    d.caption = QStringLiteral("Kwota do zapłaty");
    auto curr = report::newControl(report::ControlKind::CurrEdit, t);
    curr.value = 12.5;
    curr.readOnly = true;
    d.controls.push_back(curr);
    auto combo = report::newControl(report::ControlKind::ComboBox, t);
    combo.items = QStringList{QStringLiteral("tak"), QStringLiteral("nie")};
    combo.text = QStringLiteral("nie");
    d.controls.push_back(combo);
    auto date = report::newControl(report::ControlKind::DateEdit, t);
    date.date = QDate(2018, 2, 13);
    d.controls.push_back(date);
    auto ok = report::newControl(report::ControlKind::Button, t);
    ok.text = QStringLiteral("OK");
    ok.modalResult = report::ModalResult::Ok;
    d.controls.push_back(ok);
    t.dialogs.push_back(d);
    t.variables.push_back({QStringLiteral("Razem"), QStringLiteral("SUM([Pozycje.WARTBRUTTO])")});
    return t;
}

TEST(TemplateFile, RoundTripKeepsEveryPropertyAndWhatItDoesNotKnow)
{
    const report::Template t = everything();
    const report::Template back = report::readTemplate(report::writeTemplate(t));
    // Template has operator==, so one comparison covers every property set in everything().
    EXPECT_TRUE(back == t);

    // Unknown properties at every level and an object of a kind we cannot draw survive a load and save.
    QJsonObject json = QJsonDocument::fromJson(report::writeTemplate(t)).object();
    json.insert(QStringLiteral("autor"), QStringLiteral("ktoś"));
    QJsonArray pages = json[QStringLiteral("pages")].toArray();
    QJsonObject page = pages[0].toObject();
    QJsonArray bands = page[QStringLiteral("bands")].toArray();
    QJsonObject band = bands[0].toObject();
    QJsonArray objects = band[QStringLiteral("objects")].toArray();
    QJsonObject first = objects[0].toObject();
    first.insert(QStringLiteral("rotation"), 90);
    // QJsonObject and QJsonArray are values, so each edited level has to be stored back into its
    // parent, innermost first. Skipping any of these assignments would leave json without the
    // change.
    objects[0] = first;
    objects.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("chart")},
                               {QStringLiteral("name"), QStringLiteral("Wykres1")},
                               {QStringLiteral("rect"), QJsonArray{0, 0, 50, 30}},
                               {QStringLiteral("series"), QJsonArray{1, 2, 3}}});
    band[QStringLiteral("objects")] = objects;
    band.insert(QStringLiteral("shiftMode"), QStringLiteral("always"));
    bands[0] = band;
    page[QStringLiteral("bands")] = bands;
    pages[0] = page;
    json[QStringLiteral("pages")] = pages;
    const QByteArray edited = QJsonDocument(json).toJson();
    const report::Template loaded = report::readTemplate(edited);
    // QJsonObject equality ignores key order, so this checks that every key and value, known or
    // not, comes back after a load and save.
    EXPECT_EQ(QJsonDocument::fromJson(report::writeTemplate(loaded)).object(), json);

    // The chart prints as an empty frame with a note.
    report::Engine engine;
    // Every variable resolves to "x", so [NUMER], [UWAGI] and [MP] in the title band need no
    // setup.
    engine.setVariableCallback([](const QString &) { return report::Value(QStringLiteral("x")); });
    auto plain = loaded;
    // Dialogs are dropped, and bands 1 to 3 (group, data and footer) are erased, leaving the title
    // and its child. The title object's visibleIf is cleared because [MP] = '' would be false when
    // MP is "x".
    plain.dialogs.clear();
    plain.pages[0].bands.erase(plain.pages[0].bands.begin() + 1, plain.pages[0].bands.begin() + 4);
    plain.pages[0].bands[0].objects[0].visibleIf.clear();
    engine.setTemplate(plain);
    ASSERT_TRUE(engine.prepareReport());
    const auto &items = engine.prepared().pages[0].items;
    const auto chart = std::find_if(items.begin(), items.end(), [](const report::Object &o) { return o.name == u"Wykres1"; });
    ASSERT_NE(chart, items.end());
    // The engine does not know the chart kind, so it prepares the object as an Unsupported item
    // whose text names the type.
    EXPECT_EQ(chart->kind, report::ObjectKind::Unsupported);
    EXPECT_TRUE(chart->text.contains(QStringLiteral("chart")));
}

TEST(TemplateFile, DamagedOrForeignFilesAreRefused)
{
    // Empty bytes, text that is not JSON, another format name, an unknown version, an unknown band
    // type and a negative page width must each raise FormatError instead of loading.
    for (const char *bytes : {"", "not json", "{\"format\":\"other\",\"version\":1}",
                              "{\"format\":\"norvata-report\",\"version\":99}",
                              "{\"format\":\"norvata-report\",\"version\":1,\"pages\":[{\"bands\":[{\"type\":\"odd\"}]}]}",
                              "{\"format\":\"norvata-report\",\"version\":1,\"pages\":[{\"width\":-5}]}"})
        EXPECT_THROW(report::readTemplate(QByteArray(bytes)), report::FormatError) << bytes;
    // The amount edit's properties are matched in upper case.
    const auto t = report::readTemplate(
        "{\"format\":\"norvata-report\",\"version\":1,\"pages\":[],\"dialogs\":[{\"controls\":[{\"type\":\"currEdit\","
        "\"name\":\"CurrEdit1\",\"VALUE\":7.5,\"readonly\":true}]}]}");
    // The upper-case VALUE and the lower-case readonly both reach the control.
    EXPECT_EQ(t.dialogs[0].controls[0].value, 7.5);
    EXPECT_TRUE(t.dialogs[0].controls[0].readOnly);
}

class PreparedFile : public ::testing::Test {
protected:
    QTemporaryDir dir;
    report::Engine engine;

    // Prepares everything() with 40 rows of Dane, so the report spans more than one page. Each
    // test then works on engine.prepared().
    void SetUp() override
    {
        engine.addDataSource(QStringLiteral("Dane"), rt::numbers(40));
        // MP resolves to an empty string. UWAGI carries Polish letters that the PDF test looks for
        // in the rich text.
        engine.setVariableCallback([](const QString &n) -> std::optional<report::Value> {
            if (n == u"NUMER")
                return report::Value(QStringLiteral("0007/2018"));
            if (n == u"UWAGI")
                return report::Value(QStringLiteral("Zażółć gęślą jaźń"));
            if (n == u"MP")
                return report::Value(QString());
            return std::nullopt;
        });
        report::Template t = everything();
        t.dialogs.clear();
        // Band 2 is the data band. It is pointed at Dane, and its filter, which refers to Pozycje
        // (not registered on this engine), is cleared together with its page break.
        t.pages[0].bands[2].dataset = QStringLiteral("Dane");
        t.pages[0].bands[2].filter.clear();
        t.pages[0].bands[2].pageBreakAfter = false;
        // An extra text with Polish letters on each row lets the PDF test find the last row,
        // "Pozycja 40 żółć", as text.
        t.pages[0].bands[2].objects.push_back(
            rt::text(QStringLiteral("W"), QStringLiteral("[Dane.NAZWA] żółć"), QRectF(0, 0, 100, 6)));
        t.pages[0].bands[1].condition.clear();
        t.pages[0].bands[0].objects[0].visibleIf.clear();
        t.pages[0].bands[0].objects[0].format.clear();
        engine.setTemplate(t);
        engine.setReportName(QStringLiteral("FAKTURA"));
        ASSERT_TRUE(engine.prepareReport());
        ASSERT_GT(engine.prepared().pages.size(), 1u);
    }
};

TEST_F(PreparedFile, SavedAndLoadedPagesAreIdentical)
{
    const QString path = dir.filePath(QStringLiteral("wydruk.frp"));
    QString error;
    ASSERT_TRUE(engine.savePrepared(path, &error)) << error.toStdString();
    const report::PreparedReport original = engine.prepared();
    report::Engine other;
    other.loadPrepared(path);
    // PreparedReport equality covers the loaded pages, and the report name is carried in the file
    // as well.
    EXPECT_TRUE(other.prepared() == original);
    EXPECT_EQ(other.reportName(), QStringLiteral("FAKTURA"));
    // A logo on every page is stored once.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(f.readAll())[QStringLiteral("images")].toArray().size(), 1);

    // A missing file throws FormatError, as does a file with the right format and version but
    // nothing else.
    EXPECT_THROW(other.loadPrepared(dir.filePath(QStringLiteral("brak.frp"))), report::FormatError);
    QFile bad(dir.filePath(QStringLiteral("zly.frp")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("{\"format\":\"norvata-report\",\"version\":1}");
    bad.close();
    EXPECT_THROW(other.loadPrepared(bad.fileName()), report::FormatError);
}

TEST_F(PreparedFile, PdfKeepsTextAsTextWithPolishLetters)
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    // GTEST_SKIP reports the test as skipped, not failed, when the tool is missing.
    if (pdftotext.isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    const QString pdf = dir.filePath(QStringLiteral("wydruk.pdf"));
    QString error;
    ASSERT_TRUE(report::writePdf(engine.prepared(), pdf, &error)) << error.toStdString();
    QProcess p;
    // -layout keeps each printed line together, and "-" sends the text to standard output. The
    // wait is capped at 30 seconds.
    p.start(pdftotext, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    // Finding the phrase in extracted text shows the PDF holds the Polish letters as text.
    EXPECT_TRUE(text.contains(QStringLiteral("Zażółć gęślą jaźń"))) << text.left(400).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Pozycja 40 żółć")));
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    ASSERT_TRUE(info.waitForFinished(30000));
    // pdfinfo's page count must equal the prepared page count. The \b stops a count of 3 from
    // matching 30.
    EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput())
                    .contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\b").arg(engine.prepared().pages.size()))));
}

} // namespace
