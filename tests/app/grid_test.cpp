#include "app/document.h"
#include "app/linecolumns.h"
#include "app/widgets/columnchooser.h"
#include "app/widgets/datagridview.h"
#include "app/widgets/memtablemodel.h"
#include "config/settings.h"
#include "data/memtable.h"
#include "support/scriptedprompt.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

QStringList modelWarnings;

void collectModelWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtDebugMsg && QLatin1String(context.category ? context.category : "").startsWith(u"qt.modeltest"))
        modelWarnings << message;
}

// The line grid as the main window sets it up: default columns, quantity places, prices typed through the
// document, computed values read-only.
class GridTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    Settings settings{dir.filePath(u"norvata.ini"_qs)};
    ScriptedPrompt prompt;
    Document doc{settings, prompt};
    MemTableModel model{doc.tbPozycje()};
    DataGridView view;
    QLabel total;
    QLocale savedLocale;

    GridTest()
    {
        QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
        settings.writeInteger(u"frmMain"_qs, u"IloscFormat"_qs, 3);
        model.setColumns(defaultLineColumns());
        model.setDecimals(u"ILOSC", quantityDecimals(settings), quantityDecimals(settings));
        for (const char *f : {"WARTBRUTTO", "WARTVAT", "WARTNETTO"})
            model.setReadOnly(QString::fromLatin1(f), true);
        for (int field : {LineField::CENABR, LineField::CENAN})
            model.setTextEntry(doc.tbPozycje().fieldDef(field).name,
                               [this, field](const QString &text) { doc.enterPrice(field, text, QLocale()); });
        model.setPrompt(&prompt);
        view.setModel(&model);
        view.applyColumnLayout(defaultLineColumns());
        QObject::connect(&doc, &Document::totalChanged, &total, &QLabel::setText);
        view.resize(900, 300);
        view.show();
        view.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&view));
    }
    ~GridTest() override { QLocale::setDefault(savedLocale); }

    QModelIndex cell(int row, const char *field)
    {
        return model.index(row, model.columnOf(QString::fromLatin1(field)));
    }
    QString shown(int row, const char *field) { return cell(row, field).data().toString(); }

    // What a user does: put the grid on a cell, then type; keys go to whatever has the focus, the grid
    // or the cell editor the first key opened.
    void startAt(int row, const char *field)
    {
        view.setFocus();
        view.setCurrentIndex(cell(row, field));
    }
    void keys(const QString &text)
    {
        for (QChar c : text)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    }
    // Enter in a cell editor commits through a queued call, as it does for the user.
    void key(Qt::Key k)
    {
        QTest::keyClick(QApplication::focusWidget(), k);
        QCoreApplication::processEvents();
    }
};

TEST_F(GridTest, ModelStaysConsistentThroughEveryTableChange)
{
    modelWarnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectModelWarnings);
    {
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
        doc.setObliczeniaBrutto(true);
        for (const char *name : {"B", "A", "C"}) {
            doc.addLine();
            doc.tbPozycje().setText(LineField::NAZWA, QString::fromLatin1(name));
            doc.enterPrice(LineField::CENABR, u"1,23"_qs, QLocale());
            doc.tbPozycje().post();
        }
        doc.tbPozycje().setRecNo(1);
        doc.tbPozycje().insert();
        doc.tbPozycje().cancel();
        doc.setObliczeniaBrutto(false);
        model.sort(model.columnOf(u"NAZWA"), Qt::DescendingOrder);
        doc.deleteLine();
        doc.addLine();
        doc.completeLine();
        doc.clearLines();
    }
    qInstallMessageHandler(previous);
    EXPECT_TRUE(modelWarnings.isEmpty()) << modelWarnings.join(u'\n').toStdString();
}

TEST_F(GridTest, CellsShowTheirFormats)
{
    doc.setObliczeniaBrutto(true);
    doc.addLine();
    EXPECT_EQ(shown(0, "CENABR"), QString()); // no price yet: an empty cell, not 0
    MemTable &t = doc.tbPozycje();
    t.setText(LineField::NAZWA, u"Mleko"_qs);
    t.setNumber(LineField::ILOSC, 2.5);
    t.setNumber(LineField::CENABR, 10.005);
    t.post();
    const struct {
        const char *field;
        const char *text;
    } cases[] = {{"ILOSC", "2,500"},      {"CENABR", "10,01"},    {"CENAN", "8,13"}, {"STAWKA", "23"},
                 {"WARTBRUTTO", "25,01"}, {"WARTNETTO", "20,33"}, {"JM", "szt."}};
    for (const auto &c : cases)
        EXPECT_EQ(shown(0, c.field), QString::fromUtf8(c.text)) << c.field;
    EXPECT_EQ(cell(0, "CENABR").data(Qt::EditRole).toString(), u"10,01"_qs);
    EXPECT_EQ(cell(0, "ILOSC").data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight, Qt::AlignRight);
    EXPECT_FALSE(model.flags(cell(0, "WARTVAT")) & Qt::ItemIsEditable);
    EXPECT_EQ(model.headerData(model.columnOf(u"NAZWA"), Qt::Horizontal).toString(), u"Nazwa towaru/usługi"_qs);
}

TEST_F(GridTest, ALineTypedIntoTheGridIsPostedWithEnterAndChangesTheTotal)
{
    doc.setObliczeniaBrutto(true);
    doc.addLine();
    startAt(0, "NAZWA");
    keys(u"Mleko"_qs);
    key(Qt::Key_Tab);
    keys(u"3"_qs);
    for (int i = 0; i < 3; ++i) // on through JM and VAT to the gross price
        key(Qt::Key_Tab);
    EXPECT_EQ(doc.tbPozycje().state(), MemTable::State::Insert); // Tab moves on without posting
    keys(u"10,00"_qs);
    key(Qt::Key_Return);
    EXPECT_EQ(doc.tbPozycje().state(), MemTable::State::Browse);
    EXPECT_EQ(total.text(), u"30,00 "_qs);
    EXPECT_EQ(shown(0, "CENAN"), u"8,13"_qs);

    // Opening a cell and leaving it unchanged starts no edit.
    doc.setZapisany(true);
    startAt(0, "CENAN");
    key(Qt::Key_F2);
    key(Qt::Key_Return);
    EXPECT_FALSE(doc.tbPozycje().isEditing());
    EXPECT_TRUE(doc.Zapisany());
}

TEST_F(GridTest, TheNameCellTakesNoMoreThanTheRegisterKeeps)
{
    doc.addLine();
    startAt(0, "NAZWA");
    key(Qt::Key_F2);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->maxLength(), 254); // POZYCJEFAK.NAZWA: nothing typed is cut when the document is saved
}

TEST_F(GridTest, BadTextInACellIsRefusedWithAMessage)
{
    doc.setObliczeniaBrutto(true);
    doc.addLine();
    startAt(0, "NAZWA");
    keys(u"Ser"_qs);
    key(Qt::Key_Tab);
    keys(u"2"_qs);
    key(Qt::Key_Tab);
    key(Qt::Key_Escape);
    startAt(0, "ILOSC");
    keys(u"dwa"_qs);
    key(Qt::Key_Tab);
    key(Qt::Key_Escape);
    EXPECT_EQ(shown(0, "ILOSC"), u"2,000"_qs); // the quantity keeps its value
    startAt(0, "CENABR");
    keys(u"7.50"_qs);
    key(Qt::Key_Return);
    EXPECT_EQ(shown(0, "CENABR"), u"0,00"_qs); // a price that is no number becomes 0
    EXPECT_EQ(prompt.texts(), (QStringList{u"dwa\r\nnie jest poprawną liczbą."_qs,
                                           u"7.50\r\nnie jest poprawnym zapisem wartości."_qs}));

    // A post the document refuses is reported, and the line stays open.
    prompt.shown.clear();
    startAt(0, "ILOSC");
    keys(u"1000000000"_qs);
    key(Qt::Key_Return);
    startAt(0, "CENABR");
    keys(u"1000000"_qs);
    key(Qt::Key_Return);
    ASSERT_EQ(prompt.shown.size(), 1);
    EXPECT_EQ(prompt.shown[0].icon, Prompt::Icon::Error);
    EXPECT_TRUE(doc.tbPozycje().isEditing());
}

TEST_F(GridTest, MovingToAnotherRowPostsAndEscCancels)
{
    doc.setObliczeniaBrutto(true);
    for (const char *name : {"A", "B"}) {
        doc.addLine();
        doc.tbPozycje().setText(LineField::NAZWA, QString::fromLatin1(name));
        doc.tbPozycje().post();
    }
    startAt(1, "CENABR");
    keys(u"2,46"_qs);
    key(Qt::Key_Tab);
    EXPECT_EQ(doc.tbPozycje().state(), MemTable::State::Edit);
    view.setCurrentIndex(cell(0, "NAZWA"));
    EXPECT_EQ(doc.tbPozycje().state(), MemTable::State::Browse);
    EXPECT_EQ(doc.tbPozycje().recNo(), 0);
    EXPECT_EQ(doc.tbPozycje().recordMoney(1, LineField::CENAN).toString(), u"2.0000"_qs);

    // The line a new row was added for is followed by the grid; Esc outside a cell drops it.
    doc.addLine();
    EXPECT_EQ(view.currentIndex().row(), 2);
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_EQ(model.rowCount(), 2);
}

TEST_F(GridTest, LayoutSurvivesTheFileAndSkipsUnknownFields)
{
    QList<ColumnSpec> layout = defaultLineColumns();
    layout.move(6, 0); // SWW first
    layout[0].width = 120;
    layout[2].visible = false; // ILOSC
    layout[3].title = u"Jedn."_qs;
    layout.insert(1, ColumnSpec{u"NIEMA"_qs, u"x"_qs, 50, true});
    view.applyColumnLayout(layout);
    const QString path = dir.filePath(u"pozycje.cfg"_qs);
    ASSERT_TRUE(view.saveColumnLayout(path));

    DataGridView other;
    other.setModel(&model);
    ASSERT_TRUE(other.loadColumnLayout(path));
    layout.removeAt(1);
    EXPECT_EQ(other.columnLayout(), layout);
    EXPECT_TRUE(other.isColumnHidden(model.columnOf(u"ILOSC")));

    EXPECT_FALSE(other.loadColumnLayout(dir.filePath(u"brak.cfg"_qs)));
    EXPECT_EQ(other.columnLayout(), layout);
}

TEST_F(GridTest, ChooserKeepsAtLeastOneColumn)
{
    QList<ColumnSpec> columns = defaultLineColumns().mid(0, 3);
    ColumnChooser chooser(columns, prompt);
    chooser.show();
    auto *list = chooser.findChild<QListWidget *>(u"lbKolumny"_qs);
    auto *ok = chooser.findChild<QPushButton *>(u"btnOK"_qs);
    ASSERT_TRUE(list && ok);
    EXPECT_EQ(chooser.windowTitle(), u"Wybierz kolumny"_qs);
    EXPECT_EQ(ok->text(), u"&OK"_qs);
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(Qt::Unchecked);
    ok->click();
    EXPECT_EQ(prompt.texts(), QStringList{u"Przynajmniej 1 powinna być widoczna"_qs});
    EXPECT_TRUE(chooser.isVisible());

    list->item(1)->setCheckState(Qt::Checked);
    ok->click();
    EXPECT_EQ(chooser.result(), QDialog::Accepted);
    columns[0].visible = columns[2].visible = false;
    EXPECT_EQ(chooser.columns(), columns);
}

} // namespace
