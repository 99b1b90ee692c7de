/*
 * Drives a whole DesignerWindow with simulated keys and mouse, scripts modal dialogs through
 * whenModal, and answers message prompts through a ScriptedPrompt, then checks the document, the
 * saved file and what the report engine prepares from it. DesignerTest gives each test a temporary
 * directory, an engine with one visible source holding two rows plus four hidden ones, and one
 * window at 740×400; TearDown answers No so that closing never waits for a save. The helpers
 * convert millimetres into view pixels for drags and reach the inspector and insert lists the way
 * a user would. ShippedTemplates round-trips every template in dist through the designer and
 * checks how openDesigner handles bad or missing files.
 */
#include "designer/designer.h"
#include "designer/designerdialogs.h"
#include "designer/designerwindow.h"
#include "designer/designscene.h"
#include "designer/insertlists.h"
#include "designer/insertpanel.h"
#include "designer/inspector.h"
#include "designer/propertymodel.h"
#include "print/preview.h"
#include "print/wydruk.h"
#include "report/engine.h"
#include "report/templateio.h"
#include "support/appfixture.h"
#include "support/invoicedocument.h"
#include "support/scriptedprompt.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <gtest/gtest.h>

using design::DesignerWindow;
using design::Ref;
using report::BandType;

namespace {

// Runs `script` on the next modal dialog of type D once it shows; closes it if the script did not.
template <typename D> void whenModal(std::function<void(D &)> script)
{
    // The caller then blocks in the dialog's exec, so the script runs from the event loop;
    // QTRY_VERIFY polls until a modal widget is active.
    QTimer::singleShot(0, [script] {
        QTRY_VERIFY(QApplication::activeModalWidget());
        auto *dialog = qobject_cast<D *>(QApplication::activeModalWidget());
        EXPECT_TRUE(dialog) << "no such dialog";
        if (!dialog)
            return;
        // The dialog has to be the active window before keys and clicks can reach it.
        dialog->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
        script(*dialog);
        // Rejecting a dialog that is still open lets the blocked exec return, so the test goes on.
        if (dialog->isVisible())
            dialog->reject();
    });
}

// Title band (20 mm) and a 6 mm data band on "Pozycje", with no summary, so DetailData bands and
// pasted objects land after or in these two.
report::Template twoBands()
{
    report::Template t;
    report::Page p;
    p.name = QStringLiteral("Strona1");
    report::Band title;
    title.type = BandType::ReportTitle;
    title.name = QStringLiteral("Tytul");
    title.height = 20;
    report::Band data;
    data.type = BandType::MasterData;
    data.name = QStringLiteral("Dane");
    data.height = 6;
    data.dataset = QStringLiteral("Pozycje");
    p.bands = {title, data};
    t.pages.push_back(p);
    return t;
}

class DesignerTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Records every message it is asked to show and answers from the answers list.
    ScriptedPrompt prompt;
    report::Engine engine;
    std::unique_ptr<DesignerWindow> window;

    void SetUp() override
    {
        // The two rows hold 1234.5 and 2.0; the first test checks their formatted prints "1
        // 234,50" and "2,00".
        engine.addDataSource(
            QStringLiteral("Pozycje"),
            std::make_shared<report::RowsSource>(
                QStringList{QStringLiteral("NAZWA"), QStringLiteral("ILOSC")},
                std::vector<std::vector<report::Value>>{{report::Value(QStringLiteral("Mleko")), report::Value(1234.5)},
                                                        {report::Value(QStringLiteral("Chleb")), report::Value(2.0)}}));
        // These sources have no fields or rows; they exist only so that hiding them can be
        // checked.
        for (const char *hidden : {"tbWydrukiArch", "dm.tblTemp2", "dm.tbPliki", "dm.tblTemp"})
            engine.addDataSource(QString::fromLatin1(hidden), std::make_shared<report::RowsSource>());
        engine.setHiddenDataSources({QStringLiteral("tbWydrukiArch"), QStringLiteral("dm.tblTemp2"),
                                     QStringLiteral("dm.tbPliki"), QStringLiteral("dm.tblTemp")});
    }
    void TearDown() override
    {
        if (window) {
            // A test may leave edits behind; No discards them so close() does not block on a
            // question.
            prompt.answers = {Prompt::Button::No};
            window->close();
        }
    }

    QString file(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }

    // The smallest window every window of the program fits.
    void open(report::Template t, const QString &path)
    {
        // Replacing the pointer destroys any earlier window, so each test works with one window.
        window = std::make_unique<DesignerWindow>(engine, prompt, std::move(t), path);
        window->resize(740, 400);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        // The drawing view takes focus so that key clicks move, select and shortcut there.
        window->view()->setFocus();
    }

    design::DesignDocument &doc() { return window->document(); }
    const report::Object &object(const Ref &r) { return *doc().object(r); }

    // Drags from the centre of an element by (dx, dy) millimetres with the mouse.
    void drag(const Ref &r, QPointF mm)
    {
        design::DesignView *view = window->view();
        // The element's rect in scene coordinates; the offset is scaled by pixelsPerMm before
        // mapping to viewport pixels.
        const QRectF rect = window->scene()->sceneRectOf(r);
        const QPoint from = view->mapFromScene(rect.center());
        const QPoint to = view->mapFromScene(rect.center() + mm * window->scene()->pixelsPerMm());
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, from);
        // Four intermediate moves pass the drag threshold, so the press becomes a drag rather than
        // a click.
        for (int i = 1; i <= 4; ++i)
            QTest::mouseMove(view->viewport(), from + (to - from) * i / 4);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, to);
    }

    // Types `text` into the inspector's editor of the property `key` and presses Enter.
    void typeProperty(const QString &key, const QString &text)
    {
        // With true the property's editor opens, and the focused widget is expected to be that
        // QLineEdit.
        window->inspector()->focusProperty(key, true);
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        ASSERT_TRUE(editor) << key.toStdString();
        // Selecting everything first makes the typed text replace the old value.
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
    }

    // A field of a data source picked from the lists and inserted with Enter.
    void insertField(const QString &source, const QString &field)
    {
        // Row 0 of the lists model holds the data sources, and their children are the fields.
        QTreeView *tree = window->lists()->tree();
        const QStandardItemModel *m = window->lists()->model();
        const QModelIndex sources = m->index(0, 0);
        for (int i = 0; i < m->rowCount(sources); ++i) {
            const QModelIndex s = m->index(i, 0, sources);
            if (s.data().toString() != source)
                continue;
            for (int j = 0; j < m->rowCount(s); ++j)
                if (m->index(j, 0, s).data().toString() == field) {
                    tree->setFocus();
                    tree->setCurrentIndex(m->index(j, 0, s));
                    // Enter on a field inserts its text into the selected text object.
                    QTest::keyClick(tree, Qt::Key_Return);
                    return;
                }
        }
        // Reached only if no matching source and field was found.
        FAIL() << "no field " << field.toStdString();
    }
};

TEST_F(DesignerTest, TextObjectPlacedByKeysAndMouseFormattedSavedAndPrintedWhereDrawn)
{
    ASSERT_TRUE(report::saveTemplateFile(twoBands(), file("wzor.frf")));
    open(twoBands(), file("wzor.frf"));
    design::DesignView *view = window->view();

    // Tab walks title band, data band; the text goes into the band selected.
    QTest::keyClick(view, Qt::Key_Tab);
    QTest::keyClick(view, Qt::Key_Tab);
    ASSERT_EQ(doc().selection(), QList<Ref>{Ref::bandOf(0, 1)});
    // A new text object is 40×5 mm at the band's top left corner.
    window->action(QStringLiteral("actWstawTekst"))->trigger();
    const Ref text = Ref::object(0, 1, 0);
    ASSERT_EQ(doc().selection(), QList<Ref>{text});
    EXPECT_EQ(object(text).rect, QRectF(0, 0, 40, 5));

    // Keys move by the 1 mm grid, the mouse by what it dragged, snapped.
    QTest::keyClick(view, Qt::Key_Right);
    QTest::keyClick(view, Qt::Key_Right);
    QTest::keyClick(view, Qt::Key_Right);
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_EQ(object(text).rect.topLeft(), QPointF(3, 1));
    view->setZoom(1); // the view zoomed in to work with the mouse
    // A 10 mm drag takes x from 3 to 13, and y stays 1.
    drag(text, QPointF(10, 0));
    ASSERT_EQ(doc().selection(), QList<Ref>{text});
    EXPECT_EQ(object(text).rect, QRectF(13, 1, 40, 5));

    // The field from the lists, then its font and display format in the inspector.
    insertField(QStringLiteral("Pozycje"), QStringLiteral("ILOSC"));
    EXPECT_EQ(object(text).text, QStringLiteral("[Pozycje.\"ILOSC\"]"));
    // Font size, format and bold are three separate undo steps.
    typeProperty(QStringLiteral("font.size"), QStringLiteral("12"));
    typeProperty(QStringLiteral("format"), QStringLiteral("#,##0.00"));
    window->inspector()->focusProperty(QStringLiteral("font.bold"));
    QTest::keyClick(window->inspector()->view(), Qt::Key_Space);
    EXPECT_EQ(object(text).font.size, 12);
    EXPECT_TRUE(object(text).font.bold);
    EXPECT_EQ(object(text).format, QStringLiteral("#,##0.00"));
    QTest::keyClick(window->inspector()->view(), Qt::Key_Escape); // back to the drawing
    EXPECT_EQ(QApplication::focusWidget(), view);

    // Undo takes back the last edits one by one; redo brings them back.
    const report::Template edited = doc().tmpl();
    view->setFocus();
    // Three undos take back bold, format and size in that order, and the inserted field text
    // remains.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(object(text).font.size, 10);
    EXPECT_FALSE(object(text).font.bold);
    EXPECT_TRUE(object(text).format.isEmpty());
    EXPECT_EQ(object(text).text, QStringLiteral("[Pozycje.\"ILOSC\"]"));
    // Three redos give a template equal to the edited one.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(view, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_TRUE(doc().tmpl() == edited);

    // Saved, the file holds exactly what is drawn, and the engine prints it there.
    QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(doc().isModified());
    EXPECT_TRUE(window->savedOnce());
    const report::Template reopened = report::loadTemplateFile(file("wzor.frf"));
    EXPECT_TRUE(reopened == edited);
    // Saving also gives the engine the saved template.
    EXPECT_TRUE(engine.currentTemplate() == edited);
    engine.loadTemplate(file("wzor.frf"));
    ASSERT_TRUE(engine.prepareReport());
    QList<QRectF> places;
    // The two ILOSC values print with #,##0.00 as "1 234,50" and "2,00", at the saved font size.
    for (const report::Object &o : engine.prepared().pages.at(0).items)
        if (o.text == u"1 234,50" || o.text == u"2,00") {
            places << o.rect;
            EXPECT_EQ(o.font.size, 12);
        }
    // Left margin 10 + 13; top margin 10 + the 20 mm title + 1, the next record a band (6 mm) lower.
    ASSERT_EQ(places.size(), 2);
    EXPECT_EQ(places[0].topLeft(), QPointF(23, 31));
    EXPECT_EQ(places[1].topLeft(), QPointF(23, 37));

    // At the smallest window every tool is on its bar, none hidden behind an overflow.
    for (QToolBar *bar : window->findChildren<QToolBar *>())
        for (QAction *a : bar->actions())
            if (!a->isSeparator() && bar->widgetForAction(a)) {
                EXPECT_TRUE(bar->widgetForAction(a)->isVisible()) << a->objectName().toStdString();
            }
    // The drawing area keeps a usable size at the smallest window.
    EXPECT_GT(view->viewport()->width(), 150);
    EXPECT_GT(view->viewport()->height(), 100);
}

TEST_F(DesignerTest, HandlesResizeObjectsAndTheLowerEdgeResizesABand)
{
    report::Template t = twoBands();
    report::Object line;
    line.kind = report::ObjectKind::Line;
    line.name = QStringLiteral("Linia1");
    line.rect = QRectF(10, 5, 40, 0);
    t.pages[0].bands[0].objects.push_back(line);
    report::Object box;
    box.kind = report::ObjectKind::Shape;
    box.name = QStringLiteral("Ramka");
    box.rect = QRectF(60, 2, 30, 10);
    t.pages[0].bands[0].objects.push_back(box);
    open(t, file("r.frf"));
    design::DesignView *view = window->view();
    // At zoom 2 the resize handles are large enough to hit with the mouse.
    view->setZoom(2);
    const double k = window->scene()->pixelsPerMm();
    auto dragPoint = [&](QPointF sceneFrom, QPointF mm) {
        // Scrolls the point into view with an 80 px margin, so the whole drag stays inside the
        // viewport.
        view->ensureVisible(QRectF(sceneFrom, QSizeF(1, 1)), 80, 80);
        const QPoint from = view->mapFromScene(sceneFrom);
        const QPoint to = view->mapFromScene(sceneFrom + mm * k);
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, from);
        QTest::mouseMove(view->viewport(), (from + to) / 2);
        QTest::mouseMove(view->viewport(), to);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, to);
    };
    // The box's lower right corner, then the line's end: each a step of its own.
    doc().select({Ref::object(0, 0, 1)});
    const QRectF boxRect = window->scene()->sceneRectOf(Ref::object(0, 0, 1));
    // The box's lower right handle dragged by (5, 3) turns 30×10 into 35×13, and the top left
    // stays.
    dragPoint(boxRect.bottomRight(), QPointF(5, 3));
    EXPECT_EQ(object(Ref::object(0, 0, 1)).rect, QRectF(60, 2, 35, 13));
    doc().select({Ref::object(0, 0, 0)});
    const QRectF lineRect = window->scene()->sceneRectOf(Ref::object(0, 0, 0));
    // The line's right end is at (50, 5); moving it by (−10, 4) gives (40, 9), so the rect is 10,
    // 5, 30, 4.
    dragPoint(lineRect.topRight(), QPointF(-10, 4));
    EXPECT_EQ(object(Ref::object(0, 0, 0)).rect, QRectF(10, 5, 30, 4)); // a slanting line now
    // The title band's lower edge, 20 mm down from the top margin, dragged 5 mm up.
    const QPointF edge = window->scene()->bandOrigin(0) + QPointF(30, 20) * k;
    dragPoint(edge, QPointF(0, -5));
    EXPECT_EQ(doc().tmpl().pages[0].bands[0].height, 15);
    // Each of the three drags is its own undo step.
    EXPECT_EQ(doc().undoStack().count(), 3);
    // And by keys: Shift with the arrows sizes the selected object, or the selected band.
    doc().select({Ref::bandOf(0, 0)});
    // Shift+Down on a selected band grows its height by 1 mm, from 15 to 16.
    QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(doc().tmpl().pages[0].bands[0].height, 16);
    doc().select({Ref::object(0, 0, 1)});
    // Shift+Right widens the box from 35 to 36, and Shift+Up makes it shorter, from 13 to 12.
    QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(view, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(object(Ref::object(0, 0, 1)).rect, QRectF(60, 2, 36, 12));
}

TEST_F(DesignerTest, KeysCopyObjectsIntoAnotherTemplateAndDeleteThem)
{
    report::Template t = twoBands();
    report::Object o;
    o.name = QStringLiteral("Numer");
    o.text = QStringLiteral("[NUMER]");
    o.rect = QRectF(5, 2, 30, 5);
    t.pages[0].bands[0].objects.push_back(o);
    open(t, file("zrodlo.frf"));
    design::DesignView *view = window->view();
    doc().select({Ref::object(0, 0, 0)});
    // Ctrl+C puts the object on the clipboard, which outlasts the window, and Delete then removes
    // it.
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_Delete);
    EXPECT_TRUE(doc().tmpl().pages[0].bands[0].objects.empty());

    // Another template: pasted into the band selected there, where it stood.
    prompt.answers = {Prompt::Button::No};
    window->close();
    open(twoBands(), file("cel.frf"));
    doc().select({Ref::bandOf(0, 1)});
    // Nothing clashes in the new template, so the object keeps its name, text and rect.
    QTest::keyClick(window->view(), Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(doc().tmpl().pages[0].bands[1].objects.size(), 1u);
    EXPECT_EQ(object(Ref::object(0, 1, 0)).text, QStringLiteral("[NUMER]"));
    EXPECT_EQ(object(Ref::object(0, 1, 0)).rect, QRectF(5, 2, 30, 5));
    EXPECT_EQ(doc().selection(), QList<Ref>{Ref::object(0, 1, 0)});
}

TEST_F(DesignerTest, PageSetupSwapsSidesForLandscapeAndKeepsWhatThePageCanTake)
{
    open(twoBands(), file("s.frf"));
    whenModal<design::PageSetupDialog>([](design::PageSetupDialog &d) {
        EXPECT_LE(d.width(), 740);
        EXPECT_LE(d.height(), 400);
        auto *size = d.findChild<QComboBox *>(QStringLiteral("cbRozmiar"));
        // Setting the index does not emit activated, so the signal is emitted by hand to run the
        // dialog's size handler.
        size->setCurrentIndex(2); // A5
        emit size->activated(2);
        // The landscape button is found by a fragment of its text.
        for (QRadioButton *r : d.findChildren<QRadioButton *>())
            if (r->text().contains(QStringLiteral("ozioma")))
                r->click();
        d.findChild<QDoubleSpinBox *>(QStringLiteral("eMarginesLewy"))->setValue(15);
        d.accept();
    });
    window->action(QStringLiteral("actUstawieniaStrony"))->trigger();
    const report::Page &p = doc().tmpl().pages[0];
    // The size chosen in portrait (148×210) is swapped by the landscape choice to 210×148.
    EXPECT_EQ(p.width, 210);
    EXPECT_EQ(p.height, 148);
    // Only the left margin was changed; the others keep 10.
    EXPECT_EQ(p.margins, QMarginsF(15, 10, 10, 10));
    EXPECT_EQ(doc().undoStack().count(), 1);
}

TEST_F(DesignerTest, BandsAddedWithTheirSourceAndRemovedWithTheirObjects)
{
    open(twoBands(), file("b.frf"));
    doc().select({Ref::bandOf(0, 1)});
    whenModal<design::BandDialog>([](design::BandDialog &d) {
        EXPECT_LE(d.width(), 740);
        EXPECT_LE(d.height(), 400);
        auto *type = d.findChild<QComboBox *>(QStringLiteral("cbRodzaj"));
        // The type combo stores each BandType as int item data.
        type->setCurrentIndex(type->findData(static_cast<int>(BandType::DetailData)));
        auto *source = d.findChild<QComboBox *>(QStringLiteral("cbZrodlo"));
        EXPECT_EQ(source->count(), 2); // none, and the one source not hidden
        source->setCurrentIndex(1);
        d.accept();
    });
    // Ctrl+B opens the band dialog that whenModal scripts.
    QTest::keyClick(window->view(), Qt::Key_B, Qt::ControlModifier);
    ASSERT_EQ(doc().tmpl().pages[0].bands.size(), 3u);
    // The new DetailData band goes after the selected data band, at index 2, and it is selected.
    const report::Band &added = doc().tmpl().pages[0].bands[2];
    EXPECT_EQ(added.type, BandType::DetailData);
    EXPECT_EQ(added.dataset, QStringLiteral("Pozycje"));
    ASSERT_EQ(doc().selection(), QList<Ref>{Ref::bandOf(0, 2)});

    // Gives the new band one object, which must come back together with the band.
    window->action(QStringLiteral("actWstawProstokat"))->trigger();
    doc().select({Ref::bandOf(0, 2)});
    window->activateWindow(); // back from the dialog
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // Delete only acts on the band if the view has focus.
    ASSERT_EQ(QApplication::focusWidget(), window->view());
    QTest::keyClick(window->view(), Qt::Key_Delete);
    EXPECT_EQ(doc().tmpl().pages[0].bands.size(), 2u);
    // Undo restores the band with its object.
    QTest::keyClick(window->view(), Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(doc().tmpl().pages[0].bands.size(), 3u);
    EXPECT_EQ(doc().tmpl().pages[0].bands[2].objects.size(), 1u);
}

TEST_F(DesignerTest, OpeningAnotherFileAsksFirstAndRefusesWhatIsNotATemplate)
{
    ASSERT_TRUE(report::saveTemplateFile(twoBands(), file("inny.frf")));
    QFile bad(file("zly.frf"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // Valid JSON, but it is not the template format.
    bad.write("{\"format\": \"cos innego\"}");
    bad.close();
    // An empty path: the document starts unsaved.
    open(report::Template(design::DesignDocument::newTemplate()), QString());
    doc().select({Ref::bandOf(0, 0)});
    // The inserted text makes the document modified, so opening another file asks first.
    window->action(QStringLiteral("actWstawTekst"))->trigger();

    prompt.answers = {Prompt::Button::No};
    // The first prompt asks about saving; No skips the save, and the bad file then raises the
    // second prompt, a read error.
    window->openFile(file("zly.frf"));
    ASSERT_EQ(prompt.shown.size(), 2);
    EXPECT_EQ(prompt.shown[0].text, QStringLiteral("Zapisać zmiany w szablonie?"));
    EXPECT_EQ(prompt.shown[1].text, QStringLiteral("Nieprawidłowy format pliku..."));
    EXPECT_EQ(prompt.shown[1].caption, QStringLiteral("Błąd odczytu"));

    // Answers are consumed as prompts are shown, so they are set again before each open.
    prompt.answers = {Prompt::Button::No};
    window->openFile(file("inny.frf"));
    EXPECT_EQ(doc().path(), file("inny.frf"));
    EXPECT_TRUE(doc().tmpl() == twoBands());
    EXPECT_FALSE(doc().isModified());
    // [*] is Qt's placeholder for the modified marker in the window title.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Projektant wydruku - inny.frf[*]"));
}

TEST_F(DesignerTest, AmountEditOnADialogPageKeepsValueAndReadOnly)
{
    open(twoBands(), file("kwota.frf"));
    QAction *amount = window->action(QStringLiteral("actWstawKwote"));
    EXPECT_EQ(amount->toolTip(), QStringLiteral("Wstaw kontrolkę typu Kwota"));
    amount->trigger(); // the template had no dialog page: one is made and shown
    ASSERT_EQ(doc().tmpl().dialogs.size(), 1u);
    EXPECT_TRUE(doc().sheet().dialog);
    const Ref ref = Ref::control(0, 0);
    ASSERT_EQ(doc().selection(), QList<Ref>{ref});
    EXPECT_EQ(doc().control(ref)->name, QStringLiteral("CurrEdit1"));
    // A new amount control has a default size of 121×21.
    EXPECT_EQ(doc().control(ref)->rect.size(), QSizeF(121, 21));

    // Typed with space grouping and a decimal comma, the value is stored as 1234.56.
    typeProperty(QStringLiteral("Value"), QStringLiteral("1 234,56"));
    window->inspector()->focusProperty(QStringLiteral("ReadOnly"));
    QTest::keyClick(window->inspector()->view(), Qt::Key_Space);
    QTest::keyClick(window->view(), Qt::Key_S, Qt::ControlModifier);

    const report::Template back = report::loadTemplateFile(file("kwota.frf"));
    ASSERT_EQ(back.dialogs.size(), 1u);
    ASSERT_EQ(back.dialogs[0].controls.size(), 1u);
    EXPECT_EQ(back.dialogs[0].controls[0].kind, report::ControlKind::CurrEdit);
    EXPECT_EQ(back.dialogs[0].controls[0].value, 1234.56);
    EXPECT_TRUE(back.dialogs[0].controls[0].readOnly);
    QFile raw(file("kwota.frf"));
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    // Reads the raw file, so the keys "Value" and "ReadOnly" are checked as they are written.
    const QJsonObject control =
        QJsonDocument::fromJson(raw.readAll())[QStringLiteral("dialogs")][0][QStringLiteral("controls")][0].toObject();
    EXPECT_EQ(control[QStringLiteral("Value")].toDouble(), 1234.56);
    EXPECT_EQ(control[QStringLiteral("ReadOnly")].toBool(), true);
}

TEST_F(DesignerTest, ListsAndBandSourcesHideTheInternalSources)
{
    open(twoBands(), file("a.frf"));
    const QStandardItemModel *m = window->lists()->model();
    QStringList sources;
    for (int i = 0; i < m->rowCount(m->index(0, 0)); ++i)
        sources << m->index(i, 0, m->index(0, 0)).data().toString();
    EXPECT_EQ(sources, QStringList{QStringLiteral("Pozycje")});
    doc().select({Ref::bandOf(0, 1)});
    design::PropertyModel *p = window->properties();
    // Band sources offer an empty entry, then only the visible source.
    EXPECT_EQ(p->index(p->rowOf(QStringLiteral("dataset")), 1).data(design::PropertyModel::ChoicesRole).toStringList(),
              (QStringList{QString(), QStringLiteral("Pozycje")}));
}

TEST_F(DesignerTest, EnterEditsTheTextWithTheListsAndAFunctionPlaceholder)
{
    open(twoBands(), file("a.frf"));
    doc().select({Ref::bandOf(0, 0)});
    window->action(QStringLiteral("actWstawTekst"))->trigger();
    // Typed text goes in first; the inserted function leaves its <Liczba> placeholder selected, so
    // "12.5" replaces it, and Ctrl+Enter accepts.
    whenModal<design::TextEditDialog>([](design::TextEditDialog &d) {
        QTest::keyClicks(d.editor(), QStringLiteral("Razem: "));
        d.insert(QStringLiteral("[SLOWNIE(<Liczba>)]"));
        QTest::keyClicks(d.editor(), QStringLiteral("12.5")); // over the selected placeholder
        QTest::keyClick(d.editor(), Qt::Key_Return, Qt::ControlModifier);
    });
    // Enter on the selected text object opens its text editor.
    QTest::keyClick(window->view(), Qt::Key_Return);
    EXPECT_EQ(object(Ref::object(0, 0, 0)).text, QStringLiteral("Razem: [SLOWNIE(12.5)]"));
}

TEST_F(DesignerTest, ClosingWithChangesAsksAndCancelKeepsTheWindow)
{
    ASSERT_TRUE(report::saveTemplateFile(twoBands(), file("z.frf")));
    open(twoBands(), file("z.frf"));
    // With no changes close() shows no prompt.
    window->close(); // nothing changed: no question
    EXPECT_TRUE(prompt.shown.isEmpty());

    open(twoBands(), file("z.frf"));
    doc().select({Ref::bandOf(0, 0)});
    window->action(QStringLiteral("actWstawLinie"))->trigger();
    // Cancel: close() returns false and the window stays open.
    prompt.answers = {Prompt::Button::Cancel};
    EXPECT_FALSE(window->close());
    ASSERT_EQ(prompt.shown.size(), 1);
    EXPECT_EQ(prompt.shown[0].text, QStringLiteral("Zapisać zmiany w szablonie?"));
    EXPECT_EQ(prompt.shown[0].icon, Prompt::Icon::Question);
    EXPECT_TRUE(window->isVisible());

    // Yes saves and then closes, so the file now has one object.
    prompt.answers = {Prompt::Button::Yes};
    EXPECT_TRUE(window->close());
    EXPECT_EQ(report::loadTemplateFile(file("z.frf")).pages[0].bands[0].objects.size(), 1u);
    // Destroying the window here keeps TearDown from closing it again.
    window.reset();

    open(twoBands(), file("z.frf"));
    doc().select({Ref::bandOf(0, 0)});
    window->action(QStringLiteral("actWstawLinie"))->trigger();
    // No closes without saving, so the file still has the one object from the earlier save.
    prompt.answers = {Prompt::Button::No};
    EXPECT_TRUE(window->close());
    EXPECT_EQ(report::loadTemplateFile(file("z.frf")).pages[0].bands[0].objects.size(), 1u);
    window.reset();
}

TEST_F(DesignerTest, PreviewShowsTheTemplateAsEditedOrSaysWhatIsWrong)
{
    report::Template t = twoBands();
    report::Object o;
    o.name = QStringLiteral("Nazwa");
    o.text = QStringLiteral("[Pozycje.\"NAZWA\"]");
    o.rect = QRectF(0, 0, 50, 5);
    t.pages[0].bands[1].objects.push_back(o);
    ASSERT_TRUE(report::saveTemplateFile(t, file("p.frf")));
    // The engine gets the saved template before the window opens, so the preview can be compared
    // with it afterwards.
    engine.loadTemplate(file("p.frf"));
    open(t, file("p.frf"));

    int pages = -1;
    QStringList texts;
    // engine.prepared() is read while the preview is still open.
    whenModal<PreviewWindow>([&](PreviewWindow &) {
        pages = static_cast<int>(engine.prepared().pages.size());
        for (const report::Object &item : engine.prepared().pages[0].items)
            texts << item.text;
    });
    window->action(QStringLiteral("actPodglad"))->trigger();
    EXPECT_EQ(pages, 1);
    // The data band prints NAZWA once for each of the two rows.
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Mleko"), QStringLiteral("Chleb")}));
    // The engine keeps the template as saved once the preview closes.
    EXPECT_TRUE(engine.currentTemplate() == t);

    doc().select({Ref::object(0, 1, 0)});
    // An edit made directly on the document; the preview then fails, and an error prompt that
    // names the text is shown instead.
    doc().setProperty(doc().selection(), QStringLiteral("text"), QStringLiteral("[NIEMA]"));
    window->action(QStringLiteral("actPodglad"))->trigger();
    ASSERT_EQ(prompt.shown.size(), 1);
    EXPECT_TRUE(prompt.shown[0].text.contains(QStringLiteral("NIEMA"))) << prompt.shown[0].text.toStdString();
    EXPECT_EQ(prompt.shown[0].icon, Prompt::Icon::Error);
}

// Every shipped template, opened and saved without a change, prints the same pages.
class ShippedTemplates : public AppFixture {};

TEST_F(ShippedTemplates, SavedUnchangedPrintTheSamePages)
{
    installReportContract(*ctx);
    fillInvoice(*ctx, 25);
    const QDir dist(QStringLiteral(NORVATA_SOURCE_DIR "/dist"));
    const QStringList names = dist.entryList({QStringLiteral("*.frf")}, QDir::Files, QDir::Name);
    ASSERT_FALSE(names.isEmpty());
    for (const QString &name : names) {
        const QString path = dir.filePath(name);
        // Working on a copy leaves dist untouched.
        ASSERT_TRUE(QFile::copy(dist.filePath(name), path));
        report::Engine &engine = ctx->report();
        engine.loadTemplate(path);
        ASSERT_TRUE(engine.prepareReport()) << name.toStdString();
        // The pages before the round trip, for comparison.
        const report::PreparedReport before = engine.prepared();

        const QString saved = dir.filePath(QStringLiteral("zapisany_") + name);
        {
            // The scope destroys the window before the saved file is reloaded; nothing was edited,
            // so closing shows no prompt.
            DesignerWindow window(engine, prompt, report::loadTemplateFile(path), saved);
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
            window.action(QStringLiteral("actZapisz"))->trigger();
            EXPECT_FALSE(window.document().isModified());
        }
        engine.loadTemplate(saved);
        ASSERT_TRUE(engine.prepareReport()) << name.toStdString();
        // Saving unchanged must keep both the prepared pages and the template equal.
        EXPECT_TRUE(engine.prepared() == before) << name.toStdString();
        EXPECT_TRUE(report::loadTemplateFile(saved) == report::loadTemplateFile(path)) << name.toStdString();
    }
    // No prompt appeared for any of the templates.
    EXPECT_TRUE(prompt.shown.isEmpty());
}

// The main window's way in: a file that is not a template is refused before the designer shows.
TEST_F(ShippedTemplates, OpeningSomethingElseIsRefusedAndAMissingFileStartsANewTemplate)
{
    QFile bad(dir.filePath(QStringLiteral("zly.frf")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("to nie jest wzorzec");
    bad.close();
    // openDesigner throws FormatError for a file that is not a template.
    EXPECT_THROW(openDesigner(*ctx, bad.fileName(), nullptr), report::FormatError);

    const QString fresh = dir.filePath(QStringLiteral("nowy.frf"));
    // openDesigner blocks while its window is open, so the checks run from a timer inside that
    // loop.
    QTimer::singleShot(0, [&] {
        QTRY_VERIFY(qobject_cast<DesignerWindow *>(QApplication::activeWindow()));
        auto *w = qobject_cast<DesignerWindow *>(QApplication::activeWindow());
        EXPECT_EQ(w->document().path(), fresh);
        EXPECT_EQ(w->document().tmpl().pages.size(), 1u);
        // Saving creates the new file, and closing lets openDesigner return.
        w->action(QStringLiteral("actZapisz"))->trigger();
        w->close();
    });
    EXPECT_TRUE(openDesigner(*ctx, fresh, nullptr));
    EXPECT_TRUE(QFile::exists(fresh));
    // The engine's template path now points to the new file.
    EXPECT_EQ(ctx->report().templatePath(), fresh);
}

} // namespace
