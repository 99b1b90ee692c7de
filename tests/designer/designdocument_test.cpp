/*
 * Exercises DesignDocument, the undoable model of a template that the designer edits, together
 * with PropertyModel and the builders of the insert lists. Each test builds a document from
 * sample() or a variant of it, applies edits such as insert, nudge, place, align, paste, band
 * insertion and property changes, and then checks the template, the selection, the undo stack
 * count and the modified flag. Undo is expected to bring back a template equal to the one from
 * before, and the selection with it. PropertyModel and the insert model run under
 * QAbstractItemModelTester, so the row changes that follow selection changes must keep the
 * item-model invariants.
 */
#include "designer/designdocument.h"
#include "designer/insertlists.h"
#include "designer/propertymodel.h"
#include "print/frQMBFunction.h"
#include "report/engine.h"
#include "report/templateio.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using design::DesignDocument;
using design::Ref;
using report::BandType;
using report::ObjectKind;

namespace {

// Sets only type, name, height and dataset, and leaves every other Band field at its default; the
// empty default dataset means the band has no source.
report::Band band(BandType type, const QString &name, double height, const QString &dataset = {})
{
    report::Band b;
    b.type = type;
    b.name = name;
    b.height = height;
    b.dataset = dataset;
    return b;
}

// Sets only name and rect, and leaves the kind and all other fields at report::Object defaults.
report::Object text(const QString &name, QRectF rect)
{
    report::Object o;
    o.name = name;
    o.rect = rect;
    return o;
}

// Title (20 mm) with two texts, a data band over "Pozycje" (6 mm), a summary (15 mm).
report::Template sample()
{
    report::Template t;
    report::Page p;
    p.name = QStringLiteral("Strona1");
    // Band indices 0, 1 and 2 are title, data and summary; the tests address them as
    // Ref::bandOf(0, i) and their objects as Ref::object(0, i, n).
    p.bands.push_back(band(BandType::ReportTitle, QStringLiteral("Tytul"), 20));
    // A is at (0, 0) with size 40×5 and B is at (50, 8) with size 20×10; the alignment cases below
    // work from these numbers.
    p.bands[0].objects = {text(QStringLiteral("A"), QRectF(0, 0, 40, 5)),
                          text(QStringLiteral("B"), QRectF(50, 8, 20, 10))};
    p.bands.push_back(band(BandType::MasterData, QStringLiteral("Dane"), 6, QStringLiteral("Pozycje")));
    p.bands.push_back(band(BandType::ReportSummary, QStringLiteral("Suma"), 15));
    t.pages.push_back(p);
    return t;
}

TEST(DesignDocument, EditsUndoRedoAndArrowNudgesMakeOneStep)
{
    DesignDocument doc(sample());
    const report::Template original = doc.tmpl();
    // Counts modifiedChanged emissions; the first edit must raise the flag with exactly one
    // emission.
    QSignalSpy modified(&doc, &DesignDocument::modifiedChanged);
    // The data band is empty, so the new object gets index 0 there, and it becomes the only
    // selected element.
    const Ref made = doc.insertObject(0, 1, ObjectKind::Text, QPointF(10, 1));
    ASSERT_EQ(made, Ref::object(0, 1, 0));
    EXPECT_EQ(doc.selection(), QList<Ref>{made});
    EXPECT_TRUE(doc.isModified());
    EXPECT_EQ(modified.count(), 1);
    EXPECT_EQ(doc.object(made)->name, QStringLiteral("Tekst1"));
    // The 6 mm band grows to hold a 5 mm text placed 1 mm down.
    EXPECT_EQ(doc.tmpl().pages[0].bands[1].height, 6);

    // Three 1 mm nudges to the right take x from 10 to 13; with true they merge into one undo
    // step.
    for (int i = 0; i < 3; ++i)
        doc.moveSelection(QPointF(1, 0), true);
    // y would go from 1 to -4, outside the band, so it is clamped to 0.
    doc.moveSelection(QPointF(0, -5), true); // stops at the band's top
    EXPECT_EQ(doc.object(made)->rect.topLeft(), QPointF(13, 0));
    EXPECT_EQ(doc.undoStack().count(), 2); // the insert and one move
    doc.undoStack().undo();
    EXPECT_EQ(doc.object(made)->rect.topLeft(), QPointF(10, 1));
    doc.undoStack().undo();
    // Undoing both steps gives a template equal to the copy taken before any edit, with no
    // selection and the modified flag cleared.
    EXPECT_TRUE(doc.tmpl() == original);
    EXPECT_TRUE(doc.selection().isEmpty());
    EXPECT_FALSE(doc.isModified());
    // Redo reapplies the insert and then the merged move, and it also restores the selection.
    doc.undoStack().redo();
    doc.undoStack().redo();
    EXPECT_EQ(doc.object(made)->rect.topLeft(), QPointF(13, 0));
    EXPECT_EQ(doc.selection(), QList<Ref>{made});

    // Saving marks the state; a nudge after it is a step of its own.
    QTemporaryDir dir;
    // Saving records the current undo index as the clean state, so isModified() turns false.
    ASSERT_TRUE(doc.save(dir.filePath(QStringLiteral("t.frf"))));
    EXPECT_FALSE(doc.isModified());
    // The last command was already a nudge, but the save ends the merging: this nudge is a step of
    // its own, and undoing it returns exactly to the saved state.
    doc.moveSelection(QPointF(1, 0), true);
    EXPECT_TRUE(doc.isModified());
    doc.undoStack().undo();
    EXPECT_FALSE(doc.isModified());
    // The saved file reads back equal to the template in memory.
    EXPECT_TRUE(report::loadTemplateFile(doc.path()) == doc.tmpl());
}

// place() takes (ref, new rect, target band index) triples; -1 keeps the object in its band.
TEST(DesignDocument, ObjectsDraggedIntoAnotherBandChangeBandAndStaySelected)
{
    DesignDocument doc(sample());
    doc.select({Ref::object(0, 0, 0), Ref::object(0, 0, 1)});
    // A goes to the summary band, B stays in the title and moves.
    doc.place({{Ref::object(0, 0, 0), QRectF(5, 2, 40, 5), 2}, {Ref::object(0, 0, 1), QRectF(60, 8, 20, 10), -1}});
    const report::Page &p = doc.tmpl().pages[0];
    ASSERT_EQ(p.bands[0].objects.size(), 1u);
    EXPECT_EQ(p.bands[0].objects[0].name, QStringLiteral("B"));
    EXPECT_EQ(p.bands[0].objects[0].rect, QRectF(60, 8, 20, 10));
    ASSERT_EQ(p.bands[2].objects.size(), 1u);
    EXPECT_EQ(p.bands[2].objects[0].rect, QRectF(5, 2, 40, 5));
    // The selection follows the objects to their new addresses: B moves up to index 0 of the title
    // because A left it, and A is index 0 of the summary.
    EXPECT_EQ(doc.selection(), (QList<Ref>{Ref::object(0, 0, 0), Ref::object(0, 2, 0)}));
    doc.undoStack().undo();
    // One undo restores both objects, so a single place() call is a single step.
    EXPECT_TRUE(doc.tmpl() == sample());
}

TEST(DesignDocument, AnObjectOfAKindItCannotDrawMovesAndKeepsTheRest)
{
    report::Template t = sample();
    // "series" is a key that the object fields do not model; it has to survive the move and the
    // save.
    QJsonObject chart{{QStringLiteral("type"), QStringLiteral("chart")},
                      {QStringLiteral("name"), QStringLiteral("Wykres")},
                      {QStringLiteral("rect"), QJsonArray{10, 2, 50, 15}},
                      {QStringLiteral("series"), QJsonArray{1, 2, 3}}};
    // Appended after A and B, so it becomes object index 2 of the title.
    t.pages[0].bands[0].objects.push_back(report::objectFromJson(chart));
    DesignDocument doc(t);
    doc.select({Ref::object(0, 0, 2)});
    // With false the move does not merge: rect (10, 2) becomes (15, 3) and the size is kept.
    doc.moveSelection(QPointF(5, 1), false);
    QTemporaryDir dir;
    ASSERT_TRUE(doc.save(dir.filePath(QStringLiteral("w.frf"))));
    const QJsonObject saved = report::objectToJson(report::loadTemplateFile(doc.path()).pages[0].bands[0].objects[2]);
    // The expected JSON is the input with only rect changed, so every other key is written back as
    // it was read.
    chart[QStringLiteral("rect")] = QJsonArray{15, 3, 50, 15};
    EXPECT_EQ(saved, chart);
}

TEST(DesignDocument, AlignAndSameSizeFollowTheFirstSelected)
{
    // Each case starts from a fresh sample with A selected first, so A is the reference and only B
    // may change.
    struct Case {
        const char *what;
        std::function<void(DesignDocument &)> act;
        QRectF b; // B after the command; A stays (0, 0, 40, 5)
    };
    // Worked values from A (0, 0, 40, 5): right puts B's right edge at 40, so x = 40 − 20 = 20;
    // bottom gives y = 5 − 10 = −5; centred across, x = 20 − 10 = 10; centred down, y = 2.5 − 5 =
    // −2.5; unlike nudges, these results are not clamped to the band.
    const Case cases[] = {
        {"left", [](auto &d) { d.align(design::Align::Left); }, QRectF(0, 8, 20, 10)},
        {"right", [](auto &d) { d.align(design::Align::Right); }, QRectF(20, 8, 20, 10)},
        {"top", [](auto &d) { d.align(design::Align::Top); }, QRectF(50, 0, 20, 10)},
        {"bottom", [](auto &d) { d.align(design::Align::Bottom); }, QRectF(50, -5, 20, 10)},
        {"centres across", [](auto &d) { d.align(design::Align::CenterHorizontal); }, QRectF(10, 8, 20, 10)},
        {"centres down", [](auto &d) { d.align(design::Align::CenterVertical); }, QRectF(50, -2.5, 20, 10)},
        {"width", [](auto &d) { d.sameSize(design::SameSize::Width); }, QRectF(50, 8, 40, 10)},
        {"height", [](auto &d) { d.sameSize(design::SameSize::Height); }, QRectF(50, 8, 20, 5)},
        {"size", [](auto &d) { d.sameSize(design::SameSize::Both); }, QRectF(50, 8, 40, 5)},
    };
    // A new document for each case keeps the undo count at 0 before the command, so the check of 1
    // shows one step per command.
    for (const Case &c : cases) {
        DesignDocument doc(sample());
        doc.select({Ref::object(0, 0, 0), Ref::object(0, 0, 1)});
        c.act(doc);
        EXPECT_EQ(doc.object(Ref::object(0, 0, 0))->rect, QRectF(0, 0, 40, 5)) << c.what;
        EXPECT_EQ(doc.object(Ref::object(0, 0, 1))->rect, c.b) << c.what;
        EXPECT_EQ(doc.undoStack().count(), 1) << c.what;
    }
    // One object alone has nothing to align to.
    DesignDocument doc(sample());
    doc.select({Ref::object(0, 0, 1)});
    // With only B selected there is no reference, and no command is pushed.
    doc.align(design::Align::Left);
    EXPECT_EQ(doc.undoStack().count(), 0);
}

TEST(DesignDocument, CopyPasteBetweenBandsAndTemplates)
{
    DesignDocument source(sample());
    source.select({Ref::object(0, 0, 0), Ref::object(0, 0, 1)});
    // Serialises the two selected objects; the same bytes are pasted into both documents below.
    const QByteArray copied = source.copySelection();
    ASSERT_FALSE(copied.isEmpty());

    // Into the same band: new names, moved off the originals.
    ASSERT_TRUE(source.paste(copied));
    // Read after the paste, so the reference sees the four objects.
    const auto &title = source.tmpl().pages[0].bands[0].objects;
    ASSERT_EQ(title.size(), 4u);
    // The copies clash with A and B, so they get new names, and they shift by 2 mm on each axis:
    // (0, 0) becomes (2, 2).
    EXPECT_EQ(title[2].name, QStringLiteral("A1"));
    EXPECT_EQ(title[2].rect, QRectF(2, 2, 40, 5));
    // The pasted copies are appended at indices 2 and 3, and they replace the selection.
    EXPECT_EQ(source.selection(), (QList<Ref>{Ref::object(0, 0, 2), Ref::object(0, 0, 3)}));

    // Into another template's data band: the names are free there and kept, and so are the places.
    report::Template other = sample();
    // Clearing the title band frees the names A and B in the target document.
    other.pages[0].bands[0].objects.clear();
    DesignDocument target(other);
    // The selected band decides where the objects land, here band 2.
    target.select({Ref::bandOf(0, 2)});
    ASSERT_TRUE(target.paste(copied));
    const auto &summary = target.tmpl().pages[0].bands[2].objects;
    ASSERT_EQ(summary.size(), 2u);
    EXPECT_EQ(summary[0].name, QStringLiteral("A"));
    // No name clashes here, so B keeps its original rect (50, 8, 20, 10).
    EXPECT_EQ(summary[1].rect, QRectF(50, 8, 20, 10));

    // Objects do not land on a dialog page, nor does foreign text paste at all.
    target.addDialog();
    EXPECT_FALSE(target.paste(copied));
    // A JSON object with an empty objects list is refused too, as is text that is not JSON at all.
    EXPECT_FALSE(target.paste("{\"objects\": []}"));
    EXPECT_FALSE(target.paste("nie JSON"));
}

TEST(DesignDocument, BandsGoWhereTheyPrintAndReferencesFollowThem)
{
    struct Case {
        BandType type;
        QList<Ref> selected;
        int at;
    };
    // Expected places: page header at 0 and page footer at 3, whatever is selected; a master
    // header at 1, before the selected data band; a master footer at 1 when an object in the title
    // is selected, and at 2, before the summary, when nothing is; a column header at 1.
    const Case cases[] = {
        {BandType::PageHeader, {Ref::bandOf(0, 2)}, 0},
        {BandType::PageFooter, {Ref::bandOf(0, 0)}, 3},
        {BandType::MasterHeader, {Ref::bandOf(0, 1)}, 1}, // a header before the selected band
        {BandType::MasterFooter, {Ref::object(0, 0, 0)}, 1},
        {BandType::MasterFooter, {}, 2}, // before the summary
        {BandType::ColumnHeader, {}, 1},
    };
    for (const Case &c : cases) {
        DesignDocument doc(sample());
        doc.select(c.selected);
        // "VAT" is the name passed; for these types it must not end up as a dataset.
        const Ref made = doc.insertBand(0, c.type, QStringLiteral("VAT"));
        EXPECT_EQ(made, Ref::bandOf(0, c.at)) << report::bandTypeName(c.type).toStdString();
        EXPECT_EQ(doc.band(made)->type, c.type);
        EXPECT_TRUE(doc.band(made)->dataset.isEmpty()); // only data bands have a source
    }
    DesignDocument doc(sample());
    // A data band type takes the passed string as its dataset.
    EXPECT_EQ(doc.band(doc.insertBand(0, BandType::DetailData, QStringLiteral("VAT")))->dataset, QStringLiteral("VAT"));

    // A renamed band is followed by the bands naming it; a removed one is forgotten by them.
    report::Template t = sample();
    // The summary names "Dane" through dataBand, and the title names it as "dane" in lower case;
    // both follow the rename, so the reference match ignores case.
    t.pages[0].bands[2].dataBand = QStringLiteral("Dane");
    t.pages[0].bands[0].child = QStringLiteral("dane");
    DesignDocument refs(t);
    QString error;
    ASSERT_TRUE(refs.setProperty({Ref::bandOf(0, 1)}, QStringLiteral("name"), QStringLiteral("Pozycje1"), &error));
    EXPECT_EQ(refs.tmpl().pages[0].bands[2].dataBand, QStringLiteral("Pozycje1"));
    EXPECT_EQ(refs.tmpl().pages[0].bands[0].child, QStringLiteral("Pozycje1"));
    // "a" clashes with object "A" in the title, so names are unique across bands and objects and
    // compared without case.
    EXPECT_FALSE(refs.setProperty({Ref::bandOf(0, 1)}, QStringLiteral("name"), QStringLiteral("a"), &error));
    EXPECT_EQ(error, QStringLiteral("Nazwa „a” jest już używana."));
    // A name of only blank space is refused.
    EXPECT_FALSE(refs.setProperty({Ref::object(0, 0, 0)}, QStringLiteral("name"), QStringLiteral(" "), &error));
    refs.select({Ref::bandOf(0, 1)});
    // Removing band 1 shifts the summary to index 1, and the references that named the removed
    // band are cleared.
    ASSERT_TRUE(refs.removeSelection());
    EXPECT_TRUE(refs.tmpl().pages[0].bands[1].dataBand.isEmpty());
    EXPECT_TRUE(refs.tmpl().pages[0].bands[0].child.isEmpty());

    // The last page stays.
    refs.select({Ref::page(0)});
    // Removing the only page fails and reports through error.
    EXPECT_FALSE(refs.removeSelection(&error));
    EXPECT_EQ(refs.tmpl().pages.size(), 1u);
}

TEST(DesignDocument, PageSetupKeepsMarginsOnThePaper)
{
    DesignDocument doc(sample());
    QString error;
    // A sheet of 148×105 with 5 mm margins fits and becomes one undo step.
    EXPECT_TRUE(doc.setPageSetup(0, 148, 105, QMarginsF(5, 5, 5, 5), &error));
    EXPECT_EQ(doc.tmpl().pages[0].width, 148);
    // 60 + 50 = 110 mm of margins do not fit a width of 100, so the call fails, the page keeps 148
    // and no step is pushed.
    EXPECT_FALSE(doc.setPageSetup(0, 100, 100, QMarginsF(60, 5, 50, 5), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(doc.tmpl().pages[0].width, 148);
    EXPECT_EQ(doc.undoStack().count(), 1);
}

TEST(PropertyModel, SharedValuesAndOneEditForEverySelected)
{
    DesignDocument doc(sample());
    design::PropertyModel model(doc);
    // Fatal mode stops the test at the first broken model invariant, including the resets caused
    // by selection changes.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Nothing selected: the page with the template's title.
    EXPECT_GE(model.rowOf(QStringLiteral("margins.left")), 0);
    EXPECT_GE(model.rowOf(QStringLiteral("name")), 0);

    // With two objects selected, only their shared properties are edited together.
    doc.select({Ref::object(0, 0, 0), Ref::object(0, 0, 1)});
    EXPECT_EQ(model.subjectCaption(), QStringLiteral("Zaznaczone elementy: 2"));
    const int top = model.rowOf(QStringLiteral("top"));
    const int size = model.rowOf(QStringLiteral("font.size"));
    ASSERT_GE(top, 0);
    // A's top is 0 and B's top is 8, so the cell is empty.
    EXPECT_EQ(model.index(top, 1).data().toString(), QString()); // 0 and 8: differ
    EXPECT_EQ(model.index(size, 1).data().toString(), QStringLiteral("10"));
    // The decimal comma is accepted, and one setData writes 12.5 into every selected object.
    EXPECT_TRUE(model.setData(model.index(size, 1), QStringLiteral("12,5")));
    EXPECT_EQ(doc.tmpl().pages[0].bands[0].objects[0].font.size, 12.5);
    EXPECT_EQ(doc.tmpl().pages[0].bands[0].objects[1].font.size, 12.5);
    EXPECT_EQ(model.index(size, 1).data().toString(), QStringLiteral("12,5"));
    const int bold = model.rowOf(QStringLiteral("font.bold"));
    // Setting the check state toggles bold on the objects; the undo count of 2 shows one step per
    // setData, however many objects it changes.
    EXPECT_TRUE(model.setData(model.index(bold, 1), Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(doc.tmpl().pages[0].bands[0].objects[1].font.bold);
    EXPECT_EQ(doc.undoStack().count(), 2);

    QSignalSpy refused(&model, &design::PropertyModel::refused);
    // Text that is not a number is refused with a message through the refused signal, and no step
    // is pushed.
    EXPECT_FALSE(model.setData(model.index(size, 1), QStringLiteral("zero")));
    ASSERT_EQ(refused.count(), 1);
    EXPECT_EQ(refused[0][0].toString(), QStringLiteral("Wartość musi być liczbą."));
    EXPECT_EQ(doc.undoStack().count(), 2);
    // Names are one element's each.
    EXPECT_EQ(model.rowOf(QStringLiteral("name")) >= 0, true);
    // The name row is listed, but one name cannot be set on two objects, so setData fails.
    EXPECT_FALSE(model.setData(model.index(model.rowOf(QStringLiteral("name")), 1), QStringLiteral("X")));

    // A property this version does not know is listed, not editable, and kept.
    report::Template t = sample();
    // "columns" is not a known band property; it lives only in extra.
    t.pages[0].bands[1].extra.insert(QStringLiteral("columns"), 2);
    // reset() swaps in the new template, and the model rebuilds its rows for the new selection.
    doc.reset(t, {});
    doc.select({Ref::bandOf(0, 1)});
    int unknown = -1;
    // Looks for the label in column 0, because unknown keys have no rowOf key to search by.
    for (int r = 0; r < model.rowCount(); ++r)
        if (model.index(r, 0).data().toString() == u"columns")
            unknown = r;
    ASSERT_GE(unknown, 0);
    EXPECT_EQ(model.index(unknown, 1).data().toString(), QStringLiteral("2"));
    EXPECT_FALSE(model.flags(model.index(unknown, 1)) & Qt::ItemIsEditable);
    // The dataset choices are an empty entry meaning no source, followed by the given names in
    // order.
    model.setDataSets({QStringLiteral("Pozycje"), QStringLiteral("VAT")});
    EXPECT_EQ(
        model.index(model.rowOf(QStringLiteral("dataset")), 1).data(design::PropertyModel::ChoicesRole).toStringList(),
        (QStringList{QString(), QStringLiteral("Pozycje"), QStringLiteral("VAT")}));
}

TEST(InsertLists, HiddenSourcesFieldsVariablesAndDescribedFunctions)
{
    report::Engine engine;
    const QStringList fields{QStringLiteral("NAZWA"), QStringLiteral("ILOSC")};
    for (const char *name : {"Pozycje", "tbWydrukiArch", "dm.tblTemp2", "dm.tbPliki", "dm.tblTemp", "VAT"})
        engine.addDataSource(QString::fromLatin1(name), std::make_shared<report::RowsSource>(fields));
    // Four of the six sources are hidden, and they must not show in the lists.
    engine.setHiddenDataSources({QStringLiteral("tbWydrukiArch"), QStringLiteral("dm.tblTemp2"),
                                 QStringLiteral("dm.tbPliki"), QStringLiteral("dm.tblTemp")});
    engine.registerLibrary(std::make_shared<TQMBFunctionLibrary>());
    engine.setVariableNames({QStringLiteral("NUMER")});
    // The visible sources are the registered ones without the hidden ones, in registration order.
    EXPECT_EQ(design::visibleDataSources(engine), (QStringList{QStringLiteral("Pozycje"), QStringLiteral("VAT")}));

    report::Template t = sample();
    t.variables.push_back({QStringLiteral("Razem"), QStringLiteral("SUM([Pozycje.\"WARTBRUTTO\"])")});
    report::DialogPage d;
    // The control is named from the template, which gives CurrEdit1.
    d.controls.push_back(report::newControl(report::ControlKind::CurrEdit, t));
    t.dialogs.push_back(d);
    QStandardItemModel model;
    // Top-level rows: 0 holds the sources, 1 the variable groups, 2 the function groups.
    design::fillInsertModel(model, engine, t);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);

    // Returns nullptr for a null parent, so nested lookups chain and only the final check fails.
    auto child = [&](QStandardItem *parent, const QString &text) -> QStandardItem * {
        for (int i = 0; parent && i < parent->rowCount(); ++i)
            if (parent->child(i)->text() == text)
                return parent->child(i);
        return nullptr;
    };
    QStandardItem *sources = model.item(0);
    ASSERT_EQ(sources->rowCount(), 2);
    // A field inserts as [source."FIELD"].
    EXPECT_EQ(child(child(sources, QStringLiteral("Pozycje")), QStringLiteral("NAZWA"))->data(design::InsertTextRole),
              QStringLiteral("[Pozycje.\"NAZWA\"]"));
    QStandardItem *variables = model.item(1);
    EXPECT_EQ(
        child(child(variables, QStringLiteral("Programu")), QStringLiteral("NUMER"))->data(design::InsertTextRole),
        QStringLiteral("[NUMER]"));
    EXPECT_TRUE(child(child(variables, QStringLiteral("Wzorca")), QStringLiteral("Razem")));
    EXPECT_EQ(child(child(variables, QStringLiteral("Dialogu")), QStringLiteral("CurrEdit1.Value"))
                  ->data(design::InsertTextRole),
              QStringLiteral("[CurrEdit1.Value]"));
    EXPECT_TRUE(child(child(variables, QStringLiteral("Systemowe")), QStringLiteral("TOTALPAGES")));
    QStandardItem *extra = child(model.item(2), QStringLiteral("EXTRA"));
    ASSERT_TRUE(extra);
    ASSERT_EQ(extra->rowCount(), 3);
    EXPECT_EQ(extra->child(0)->text(), QStringLiteral("SLOWNIE"));
    EXPECT_EQ(extra->child(0)->data(design::InsertTextRole), QStringLiteral("[SLOWNIE(<Liczba>)]"));
    // The description is the signature, a newline, then the explanation.
    EXPECT_EQ(extra->child(0)->data(design::DescriptionRole),
              QStringLiteral("SLOWNIE(<Liczba>)\nZamienia wartość liczbową na wyrażoną słownie."));
    EXPECT_EQ(extra->child(1)->text(), QStringLiteral("MIESIAC"));
    // The three functions of EXTRA keep this order in the list.
    EXPECT_EQ(extra->child(2)->text(), QStringLiteral("SLOWNIE_WALUTA"));
    EXPECT_TRUE(child(child(model.item(2), QStringLiteral("Logiczne")), QStringLiteral("IF")));
}

} // namespace
