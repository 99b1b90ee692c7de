#include "report/properties.h"
#include "report/templateio.h"
#include "reporttestutil.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

using report::PropertyType;

namespace {

QByteArray tinyPng()
{
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A value of the property's type that differs from `current`.
QVariant otherValue(const report::PropertyInfo &p, const QVariant &current)
{
    switch (p.type) {
    case PropertyType::Number:
        return current.toDouble() + 1.5;
    case PropertyType::Integer:
        return current.toInt() + 2;
    case PropertyType::Flag:
        return !current.toBool();
    case PropertyType::Color:
        return QColor(0x12, 0x34, 0x56);
    case PropertyType::Choice:
        for (const QString &c : p.choices)
            if (c != current.toString())
                return c;
        return {};
    case PropertyType::Image:
        return tinyPng();
    case PropertyType::Items:
        return QStringList{QStringLiteral("tak"), QStringLiteral("nie")};
    case PropertyType::Date:
        return QDate(2018, 2, 13);
    default:
        return QStringLiteral("Zmiana_") + p.key;
    }
}

// Every property the inspector lists reaches the file: changed, saved and read back, it holds the new value.
template <typename Element, typename Find>
void everyPropertyRoundTrips(const report::Template &base, Find find, const char *what)
{
    report::Template t = base;
    const QList<report::PropertyInfo> props = report::propertiesOf(*find(t));
    ASSERT_FALSE(props.isEmpty()) << what;
    for (const report::PropertyInfo &p : props) {
        report::Template changed = base;
        Element &e = *find(changed);
        const QVariant value = otherValue(p, report::property(e, p.key));
        QString error;
        ASSERT_TRUE(report::setProperty(e, p.key, value, &error))
            << what << " " << p.key.toStdString() << ": " << error.toStdString();
        const QVariant set = report::property(e, p.key);
        ASSERT_NE(set, report::property(*find(t), p.key)) << what << " " << p.key.toStdString();
        report::Template back = report::readTemplate(report::writeTemplate(changed));
        EXPECT_EQ(report::property(*find(back), p.key), set) << what << " " << p.key.toStdString();
    }
}

report::Template sample()
{
    report::Template t = rt::singlePage(
        {rt::band(report::BandType::MasterData, QStringLiteral("Dane1"), 10, {}, QStringLiteral("Pozycje")),
         rt::band(report::BandType::GroupHeader, QStringLiteral("Grupa1"), 5),
         rt::band(report::BandType::PageFooter, QStringLiteral("Stopka1"), 5),
         rt::band(report::BandType::MasterHeader, QStringLiteral("Naglowek1"), 5)});
    t.pages[0].bands[0].count = 1;
    for (report::ObjectKind kind :
         {report::ObjectKind::Text, report::ObjectKind::Line, report::ObjectKind::Shape, report::ObjectKind::Picture,
          report::ObjectKind::RichText, report::ObjectKind::Barcode}) {
        report::Object o;
        o.kind = kind;
        o.name = report::kindName(kind);
        o.rect = QRectF(1, 1, 20, 5);
        t.pages[0].bands[0].objects.push_back(o);
    }
    report::DialogPage d;
    d.name = QStringLiteral("Dialog1");
    for (report::ControlKind kind :
         {report::ControlKind::Label, report::ControlKind::Edit, report::ControlKind::Memo,
          report::ControlKind::CheckBox, report::ControlKind::ComboBox, report::ControlKind::DateEdit,
          report::ControlKind::Button, report::ControlKind::CurrEdit}) {
        d.controls.push_back(report::newControl(kind, t));
        d.controls.back().name = report::controlKindName(kind);
    }
    t.dialogs.push_back(d);
    return t;
}

TEST(Properties, EveryListedPropertyIsSavedAndReadBack)
{
    const report::Template t = sample();
    for (int i = 0; i < static_cast<int>(t.pages[0].bands[0].objects.size()); ++i)
        everyPropertyRoundTrips<report::Object>(
            t, [i](report::Template &x) { return &x.pages[0].bands[0].objects[i]; },
            qPrintable(report::kindName(t.pages[0].bands[0].objects[i].kind)));
    for (int i = 0; i < static_cast<int>(t.pages[0].bands.size()); ++i)
        everyPropertyRoundTrips<report::Band>(
            t, [i](report::Template &x) { return &x.pages[0].bands[i]; }, qPrintable(t.pages[0].bands[i].name));
    everyPropertyRoundTrips<report::Page>(
        t, [](report::Template &x) { return &x.pages[0]; }, "page");
    for (int i = 0; i < static_cast<int>(t.dialogs[0].controls.size()); ++i)
        everyPropertyRoundTrips<report::DialogControl>(
            t, [i](report::Template &x) { return &x.dialogs[0].controls[i]; },
            qPrintable(t.dialogs[0].controls[i].name));
    everyPropertyRoundTrips<report::DialogPage>(
        t, [](report::Template &x) { return &x.dialogs[0]; }, "dialog");
    everyPropertyRoundTrips<report::Template>(
        t, [](report::Template &x) { return &x; }, "template");
}

TEST(Properties, ValuesTheEngineCannotPrintAreRefusedAndChangeNothing)
{
    report::Template t = sample();
    report::Object &text = t.pages[0].bands[0].objects[0];
    report::Object &line = t.pages[0].bands[0].objects[1];
    report::Page &page = t.pages[0];
    struct Case {
        const char *key;
        QVariant value;
        bool accepted;
    };
    const Case textCases[] = {
        {"font.size", 0, false},
        {"font.size", QStringLiteral("12,5"), true},
        {"width", -1, false},
        {"align", QStringLiteral("middle"), false},
        {"color", QStringLiteral("zielonkawy"), false},
        {"fill", QStringLiteral("none"), true},
        {"left", QStringLiteral("abc"), false},
        {"padding", std::nan(""), false},
        {"lineWidth", 1, false}, // a text has no line width
    };
    for (const Case &c : textCases) {
        const report::Object before = text;
        QString error;
        EXPECT_EQ(report::setProperty(text, QString::fromLatin1(c.key), c.value, &error), c.accepted) << c.key;
        if (!c.accepted) {
            EXPECT_TRUE(text == before) << c.key;
            EXPECT_FALSE(error.isEmpty()) << c.key;
        }
    }
    EXPECT_EQ(text.font.size, 12.5);
    EXPECT_FALSE(text.fill.isValid());
    // A line may run upwards; its height is negative.
    EXPECT_TRUE(report::setProperty(line, QStringLiteral("height"), -3));

    const Case pageCases[] = {
        {"margins.left", 150, true}, {"margins.right", 60, false}, // 150 + 60 leaves no room on 210 mm
        {"width", 155, false},       {"width", 0, false},          {"orientation", QStringLiteral("landscape"), true},
        {"margins.top", -1, false},
    };
    for (const Case &c : pageCases) {
        const report::Page before = page;
        EXPECT_EQ(report::setProperty(page, QString::fromLatin1(c.key), c.value), c.accepted) << c.key;
        if (!c.accepted) {
            EXPECT_TRUE(page == before) << c.key;
        }
    }
    // Turned to landscape, the paper swaps its sides.
    EXPECT_EQ(page.width, 297);
    EXPECT_EQ(page.height, 210);

    report::DialogControl &date = t.dialogs[0].controls[5];
    EXPECT_FALSE(report::setProperty(date, QStringLiteral("date"), QStringLiteral("13.02.2018")));
    EXPECT_TRUE(report::setProperty(date, QStringLiteral("date"), QStringLiteral("2018-02-13")));
    EXPECT_FALSE(
        report::setProperty(t.pages[0].bands[0].objects[3], QStringLiteral("image"), QByteArray("not an image")));
    EXPECT_FALSE(report::setProperty(t.pages[0].bands[0], QStringLiteral("count"), QStringLiteral("2,5")));
}

TEST(Properties, TheAmountEditShowsValueAndReadOnlyUnderTheirTemplateNames)
{
    report::Template t;
    const report::DialogControl c = report::newControl(report::ControlKind::CurrEdit, t);
    QStringList keys;
    for (const report::PropertyInfo &p : report::propertiesOf(c))
        keys << p.key;
    EXPECT_TRUE(keys.contains(QStringLiteral("Value")));
    EXPECT_TRUE(keys.contains(QStringLiteral("ReadOnly")));
    EXPECT_FALSE(keys.contains(QStringLiteral("text")));
}

} // namespace
