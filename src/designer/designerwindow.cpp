/*
 * Hosts the print-template designer: the window owns a DesignDocument made from the given template
 * and path, draws it through a DesignScene and DesignView with two rulers, lists its pages and
 * then its dialogs in a tab bar, and docks a property inspector and an insert list beside the
 * drawing. The document's changed, selectionChanged and modifiedChanged signals drive refreshTabs,
 * refreshLists, updateActions and updateTitle, while tabs, the view and the actions built in
 * buildActions write back into the document. updateActions finds actions by their object names, so
 * those names and the ones given in buildActions must match. Saving, opening and preview push the
 * template into the shared Engine, and m_held keeps the last saved or loaded pair so preview can
 * put it back. Closing, opening and starting anew all ask about unsaved changes first.
 */
#include "designer/designerwindow.h"

#include "core/prompt.h"
#include "designer/designerdialogs.h"
#include "designer/designscene.h"
#include "designer/icons.h"
#include "designer/insertlists.h"
#include "designer/insertpanel.h"
#include "designer/inspector.h"
#include "designer/propertymodel.h"
#include "designer/ruler.h"
#include "print/preview.h"
#include "report/engine.h"
#include "report/properties.h"
#include "report/templateio.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>
#include <QTreeView>
#include <QUndoStack>

namespace design {

namespace {

// Title prefix; updateTitle appends the file name and the "[*]" placeholder that setWindowModified
// turns into a marker.
const QString kTitle = QStringLiteral("Projektant wydruku");

// True only for a non-null object of a text-bearing kind (plain text, rich text, barcode); these
// are the objects whose text insertText appends to and editSelection opens in the text dialog. A
// null pointer gives false, so callers can pass the document's lookup result directly.
bool holdsText(const report::Object *o)
{
    return o && (o->kind == report::ObjectKind::Text || o->kind == report::ObjectKind::RichText ||
                 o->kind == report::ObjectKind::Barcode);
}

} // namespace

// The drawing, docks and actions are built before the first refresh, and the document signals are
// connected only afterwards. The first refreshes therefore run once by hand.
DesignerWindow::DesignerWindow(report::Engine &engine, Prompt &prompt, report::Template t, QString path,
                               QWidget *parent)
    : QMainWindow(parent), m_engine(engine), m_prompt(prompt),
      m_doc(std::make_unique<DesignDocument>(std::move(t), std::move(path)))
{
    setObjectName(QStringLiteral("frmProjektant"));
    setMinimumSize(740, 400);
    QSize size(1100, 760);
    // Shrinks the default 1100×760 to the screen's available area less 20×40, but never below the
    // 740×400 minimum. Example: an available area of 1024×700 gives 1004×660.
    if (const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() - QSize(20, 40)).expandedTo(minimumSize());
    resize(size);
    // Remembers what the engine held before the designer touches it, so preview can restore it.
    // With no engine template, m_held stays empty and preview leaves the designer's template in
    // the engine.
    if (engine.hasTemplate())
        m_held = std::make_pair(engine.currentTemplate(), engine.templatePath());
    // buildLayout must come before buildActions: make() adds widget-scoped shortcuts to m_view,
    // and the grid actions read their state from m_scene.
    buildLayout();
    buildActions();
    refreshTabs();
    refreshLists();
    updateTitle();
    updateActions();
    connect(m_doc.get(), &DesignDocument::changed, this, [this] {
        refreshTabs();
        refreshLists();
        updateActions();
    });
    // A selection change skips refreshLists, since the lists depend only on variables and dialog
    // controls.
    connect(m_doc.get(), &DesignDocument::selectionChanged, this, [this] {
        refreshTabs();
        updateActions();
    });
    connect(m_doc.get(), &DesignDocument::modifiedChanged, this, &DesignerWindow::updateTitle);
    m_view->setFocus();
}

// m_doc is a member and is destroyed right after this body, but Qt deletes child widgets only
// later, in the base destructor. Without these deletes, the scene and view would outlive the
// document they observe.
DesignerWindow::~DesignerWindow()
{
    // The drawing watches the document; it goes first.
    delete m_view;
    delete m_scene;
}

// Grid layout: row 0 holds the tabs across both columns, row 1 the corner and horizontal ruler,
// and row 2 the vertical ruler and view. Only the view's row and column stretch.
void DesignerWindow::buildLayout()
{
    auto *central = new QWidget(this);
    m_tabs = new QTabBar(central);
    m_tabs->setObjectName(QStringLiteral("tabArkusze"));
    m_tabs->setDocumentMode(true);
    m_tabs->setExpanding(false);
    m_tabs->setFocusPolicy(Qt::TabFocus);
    // Logical DPI converted to pixels per millimetre, e.g. 96 dpi gives about 3.78.
    const double pixelsPerMm = central->logicalDpiX() / 25.4;
    m_scene = new DesignScene(*m_doc, pixelsPerMm, this);
    m_view = new DesignView(m_scene, central);
    m_hRuler = new Ruler(Qt::Horizontal, m_view, m_scene, central);
    m_vRuler = new Ruler(Qt::Vertical, m_view, m_scene, central);
    auto *corner = new QWidget(central);
    // The corner is as wide as the vertical ruler and as tall as the horizontal one, so both
    // rulers start exactly at the view's edges.
    corner->setFixedSize(m_vRuler->sizeHint().width(), m_hRuler->sizeHint().height());
    auto *grid = new QGridLayout(central);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->addWidget(m_tabs, 0, 0, 1, 2);
    grid->addWidget(corner, 1, 0);
    grid->addWidget(m_hRuler, 1, 1);
    grid->addWidget(m_vRuler, 2, 0);
    grid->addWidget(m_view, 2, 1);
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(1, 1);
    setCentralWidget(central);
    // Tabs list pages first and then dialogs. Example: with 2 pages and 1 dialog, index 2 becomes
    // Sheet{true, 0}. A negative index, sent when the bar empties, is ignored.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        if (index < 0)
            return;
        const int pages = static_cast<int>(m_doc->tmpl().pages.size());
        m_doc->setSheet(index < pages ? Sheet{false, index} : Sheet{true, index - pages});
    });
    // Dialog sheets are measured in whole pixels. Pages are measured in millimetres with one
    // decimal, in the current locale.
    connect(m_view, &DesignView::cursorAt, this, [this](QPointF at) {
        const bool pixels = m_doc->sheet().dialog;
        m_hRuler->setCursorAt(at.x());
        m_vRuler->setCursorAt(at.y());
        m_position->setText(pixels ? QStringLiteral("x: %1 px  y: %2 px").arg(qRound(at.x())).arg(qRound(at.y()))
                                   : QStringLiteral("x: %1 mm  y: %2 mm")
                                         .arg(QLocale().toString(at.x(), 'f', 1), QLocale().toString(at.y(), 'f', 1)));
    });
    connect(m_view, &DesignView::editRequested, this, &DesignerWindow::editSelection);
    // The last press is remembered per band. The insert commands place a new element there only
    // when inserting into that same band.
    connect(m_view, &DesignView::pressedAt, this, [this](int band, QPointF at) {
        m_pressBand = band;
        m_pressAt = at;
    });
    // A drop creates an object carrying just the dropped text at the drop point on the current
    // sheet.
    connect(m_view, &DesignView::insertDropped, this, [this](int band, QPointF at, const QString &text) {
        report::Object o;
        o.text = text;
        m_doc->insertObject(m_doc->sheet().index, band, o, at);
        m_view->setFocus();
    });

    // The property model offers the engine's visible data sources. Values it refuses come back as
    // a warning to the user.
    m_properties = new PropertyModel(*m_doc, this);
    m_properties->setDataSets(visibleDataSources(m_engine));
    connect(m_properties, &PropertyModel::refused, this, [this](const QString &message) { m_prompt.warning(message); });
    // The inspector gets a callback into editText, so its long text values open the same editor
    // used for objects.
    m_inspector = new Inspector(
        m_properties, [this](const QString &caption, const QString &text) { return editText(caption, text); });
    auto *inspectorDock = new QDockWidget(QStringLiteral("Inspektor"), this);
    inspectorDock->setObjectName(QStringLiteral("dockInspektor"));
    // Without the closable feature, the docks can be moved or floated but never closed.
    inspectorDock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    inspectorDock->setWidget(m_inspector);
    m_inspector->setMinimumWidth(200);
    addDockWidget(Qt::RightDockWidgetArea, inspectorDock);

    // The lists share the right-hand column with the inspector, leaving the drawing the whole middle.
    m_lists = new InsertPanel;
    auto *listsDock = new QDockWidget(QStringLiteral("Dane"), this);
    listsDock->setObjectName(QStringLiteral("dockDane"));
    listsDock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    listsDock->setWidget(m_lists);
    m_lists->setMinimumWidth(150);
    addDockWidget(Qt::RightDockWidgetArea, listsDock);
    // Puts the lists under the inspector, makes the column 290 px wide and divides its height 3:2.
    splitDockWidget(inspectorDock, listsDock, Qt::Vertical);
    resizeDocks({inspectorDock}, {290}, Qt::Horizontal);
    resizeDocks({inspectorDock, listsDock}, {3, 2}, Qt::Vertical);
    connect(m_lists, &InsertPanel::insertRequested, this, &DesignerWindow::insertText);
    // Escape in the inspector or the lists goes back to the drawing.
    m_inspector->view()->installEventFilter(this);
    m_lists->tree()->installEventFilter(this);

    // A permanent widget, so the temporary status messages from updateActions and save never cover
    // the cursor position.
    m_position = new QLabel(this);
    m_position->setObjectName(QStringLiteral("lblPozycja"));
    m_position->setMinimumWidth(170);
    statusBar()->addPermanentWidget(m_position);
}

void DesignerWindow::buildActions()
{
    // Creates an action owned by the window and named so action() can find it. The tooltip drops
    // '&' and "..." and appends the native shortcut text, e.g. "&Otwórz..." with Ctrl+O becomes
    // "Otwórz (Ctrl+O)". Widget-scoped actions go to m_view, so m_view must already exist.
    auto make = [this](const char *name, const QString &text, const QString &iconName = {},
                       const QKeySequence &key = {}, Qt::ShortcutContext context = Qt::WindowShortcut) {
        auto *a = new QAction(text, this);
        a->setObjectName(QString::fromLatin1(name));
        if (!iconName.isEmpty())
            a->setIcon(icon(iconName));
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setShortcutContext(context);
        }
        QString tip = text;
        tip.remove(u'&');
        tip.remove(QStringLiteral("..."));
        a->setToolTip(key.isEmpty() ? tip : tip + QStringLiteral(" (") + key.toString(QKeySequence::NativeText) + u')');
        if (context == Qt::WidgetShortcut)
            m_view->addAction(a); // keys that text editors also use act on the drawing only
        return a;
    };
    QMenu *file = menuBar()->addMenu(QStringLiteral("&Plik"));
    QMenu *edit = menuBar()->addMenu(QStringLiteral("&Edycja"));
    QMenu *insert = menuBar()->addMenu(QStringLiteral("&Wstaw"));
    QMenu *arrange = menuBar()->addMenu(QStringLiteral("&Układ"));
    QMenu *view = menuBar()->addMenu(QStringLiteral("&Widok"));

    QAction *actNew = make("actNowy", QStringLiteral("&Nowy"), QStringLiteral("new"), QKeySequence::New);
    QAction *actOpen = make("actOtworz", QStringLiteral("&Otwórz..."), QStringLiteral("open"), QKeySequence::Open);
    QAction *actSave = make("actZapisz", QStringLiteral("&Zapisz"), QStringLiteral("save"), QKeySequence::Save);
    QAction *actSaveAs =
        make("actZapiszJako", QStringLiteral("Zapisz &jako..."), {}, QKeySequence(QStringLiteral("Ctrl+Shift+S")));
    QAction *actPreview = make("actPodglad", QStringLiteral("&Podgląd wydruku"), QStringLiteral("preview"),
                               QKeySequence(QStringLiteral("Ctrl+P")));
    QAction *actPage =
        make("actUstawieniaStrony", QStringLiteral("&Ustawienia strony..."), QStringLiteral("pageSetup"));
    QAction *actVariables = make("actZmienne", QStringLiteral("Zmienne &wzorca..."), QStringLiteral("variables"));
    QAction *actClose = make("actZamknij", QStringLiteral("Za&mknij"), {}, QKeySequence(QStringLiteral("Ctrl+W")));
    connect(actNew, &QAction::triggered, this, &DesignerWindow::newTemplate);
    // The file dialog opens in the folder of the current template's path.
    connect(actOpen, &QAction::triggered, this, [this] {
        const QString path = QFileDialog::getOpenFileName(
            this, QStringLiteral("Otwórz wzorzec wydruku"), QFileInfo(m_doc->path()).absolutePath(),
            QStringLiteral("Wzorzec wydruku (*.frf);;Wszystkie pliki (*)"));
        if (!path.isEmpty())
            openFile(path);
    });
    connect(actSave, &QAction::triggered, this, &DesignerWindow::save);
    connect(actSaveAs, &QAction::triggered, this, &DesignerWindow::saveAs);
    connect(actPreview, &QAction::triggered, this, &DesignerWindow::preview);
    connect(actPage, &QAction::triggered, this, &DesignerWindow::pageSetup);
    connect(actVariables, &QAction::triggered, this, &DesignerWindow::editVariables);
    connect(actClose, &QAction::triggered, this, &QWidget::close);
    file->addActions({actNew, actOpen, actSave, actSaveAs});
    file->addSeparator();
    file->addActions({actPage, actVariables, actPreview});
    file->addSeparator();
    file->addAction(actClose);

    // Undo and redo come from the document's undo stack, so their enabled state and text follow
    // it. They are added to the window itself below, as well as to the menu.
    QAction *actUndo = m_doc->undoStack().createUndoAction(this, QStringLiteral("&Cofnij"));
    actUndo->setObjectName(QStringLiteral("actCofnij"));
    actUndo->setShortcut(QKeySequence::Undo);
    actUndo->setIcon(icon(QStringLiteral("undo")));
    QAction *actRedo = m_doc->undoStack().createRedoAction(this, QStringLiteral("&Ponów"));
    actRedo->setObjectName(QStringLiteral("actPonow"));
    actRedo->setShortcuts({QKeySequence(QStringLiteral("Ctrl+Y")), QKeySequence(QStringLiteral("Ctrl+Shift+Z"))});
    actRedo->setIcon(icon(QStringLiteral("redo")));
    QAction *actCut =
        make("actWytnij", QStringLiteral("Wy&tnij"), QStringLiteral("cut"), QKeySequence::Cut, Qt::WidgetShortcut);
    QAction *actCopy =
        make("actKopiuj", QStringLiteral("&Kopiuj"), QStringLiteral("copy"), QKeySequence::Copy, Qt::WidgetShortcut);
    QAction *actPaste =
        make("actWklej", QStringLiteral("Wk&lej"), QStringLiteral("paste"), QKeySequence::Paste, Qt::WidgetShortcut);
    QAction *actDelete =
        make("actUsun", QStringLiteral("&Usuń"), QStringLiteral("delete"), QKeySequence::Delete, Qt::WidgetShortcut);
    QAction *actAll = make("actZaznaczWszystko", QStringLiteral("Zaznacz &wszystko"), {}, QKeySequence::SelectAll,
                           Qt::WidgetShortcut);
    QAction *actEdit = make("actEdytuj", QStringLiteral("&Edytuj tekst... (Enter)"));
    // Cut is copy followed by removal; unlike delete, it does not report a removal error.
    connect(actCut, &QAction::triggered, this, [this] {
        copy();
        m_doc->removeSelection();
    });
    connect(actCopy, &QAction::triggered, this, &DesignerWindow::copy);
    connect(actPaste, &QAction::triggered, this, &DesignerWindow::paste);
    // A warning appears only when removal fails and the document gave a message; a failure with no
    // message stays silent.
    connect(actDelete, &QAction::triggered, this, [this] {
        QString error;
        if (!m_doc->removeSelection(&error) && !error.isEmpty())
            m_prompt.warning(error);
    });
    // On a dialog sheet this selects every control. On a page it selects every object in every
    // band, but not the bands themselves.
    connect(actAll, &QAction::triggered, this, [this] {
        QList<Ref> all;
        const Sheet s = m_doc->sheet();
        if (s.dialog) {
            for (int j = 0; j < static_cast<int>(m_doc->tmpl().dialogs[s.index].controls.size()); ++j)
                all << Ref::control(s.index, j);
        } else {
            const auto &bands = m_doc->tmpl().pages[s.index].bands;
            for (int i = 0; i < static_cast<int>(bands.size()); ++i)
                for (int j = 0; j < static_cast<int>(bands[i].objects.size()); ++j)
                    all << Ref::object(s.index, i, j);
        }
        m_doc->select(all);
    });
    connect(actEdit, &QAction::triggered, this, &DesignerWindow::editSelection);
    edit->addActions({actUndo, actRedo});
    edit->addSeparator();
    edit->addActions({actCut, actCopy, actPaste, actDelete});
    edit->addSeparator();
    edit->addActions({actAll, actEdit});
    addAction(actUndo);
    addAction(actRedo);

    struct ObjectTool {
        const char *name;
        const char *text;
        const char *iconName;
        report::ObjectKind kind;
    };
    // Picture is missing from this table because it needs a file dialog. It is inserted at
    // position 3 below, giving text, line, shape, picture, rich text, QR code.
    const ObjectTool objectTools[] = {
        {"actWstawTekst", "&Tekst", "text", report::ObjectKind::Text},
        {"actWstawLinie", "&Linia", "line", report::ObjectKind::Line},
        {"actWstawProstokat", "&Prostokąt", "shape", report::ObjectKind::Shape},
        {"actWstawTekstSformatowany", "Tekst &sformatowany", "richText", report::ObjectKind::RichText},
        {"actWstawKodQR", "Kod &QR", "qrCode", report::ObjectKind::Barcode},
    };
    QList<QAction *> objectActions;
    for (const ObjectTool &tool : objectTools) {
        QAction *a = make(tool.name, QString::fromUtf8(tool.text), QString::fromLatin1(tool.iconName));
        const report::ObjectKind kind = tool.kind;
        connect(a, &QAction::triggered, this, [this, kind] { insertObject(kind); });
        objectActions << a;
    }
    QAction *actPicture = make("actWstawObraz", QStringLiteral("&Obraz..."), QStringLiteral("picture"));
    connect(actPicture, &QAction::triggered, this, &DesignerWindow::insertPicture);
    objectActions.insert(3, actPicture);
    QAction *actBand = make("actDodajPasmo", QStringLiteral("P&asmo..."), QStringLiteral("band"),
                            QKeySequence(QStringLiteral("Ctrl+B")));
    connect(actBand, &QAction::triggered, this, &DesignerWindow::addBand);
    QAction *actBandUp = make("actPasmoWGore", QStringLiteral("Przesuń pasmo w &górę"), {},
                              QKeySequence(QStringLiteral("Alt+Shift+Up")));
    QAction *actBandDown = make("actPasmoWDol", QStringLiteral("Przesuń pasmo w &dół"), {},
                                QKeySequence(QStringLiteral("Alt+Shift+Down")));
    // -1 moves the selected band up and +1 moves it down. updateActions enables both only while a
    // band is selected.
    connect(actBandUp, &QAction::triggered, this, [this] { m_doc->moveBand(-1); });
    connect(actBandDown, &QAction::triggered, this, [this] { m_doc->moveBand(1); });
    QAction *actPageNew = make("actNowaStrona", QStringLiteral("&Nowa strona"), QStringLiteral("page"));
    QAction *actDialogNew = make("actNowyDialog", QStringLiteral("Nowa st&rona dialogu"), QStringLiteral("dialog"));
    QAction *actSheetRemove = make("actUsunArkusz", QStringLiteral("&Usuń bieżącą stronę"));
    connect(actPageNew, &QAction::triggered, this, [this] { m_doc->addPage(); });
    connect(actDialogNew, &QAction::triggered, this, [this] { m_doc->addDialog(); });
    // Asks for confirmation using the sheet's stored name. The sheet is then removed by selecting
    // it and reusing the document's ordinary selection removal.
    connect(actSheetRemove, &QAction::triggered, this, [this] {
        const Sheet s = m_doc->sheet();
        const QString name = s.dialog ? m_doc->tmpl().dialogs[s.index].name : m_doc->tmpl().pages[s.index].name;
        if (m_prompt.ask(Prompt::Icon::Question, QStringLiteral("Usunąć stronę „%1” z całą zawartością?").arg(name),
                         Prompt::Button::Yes | Prompt::Button::No) != Prompt::Button::Yes)
            return;
        m_doc->select({s.dialog ? Ref::dialog(s.index) : Ref::page(s.index)});
        QString error;
        if (!m_doc->removeSelection(&error) && !error.isEmpty())
            m_prompt.warning(error);
    });
    struct ControlTool {
        const char *name;
        const char *text;
        const char *iconName;
        report::ControlKind kind;
    };
    const ControlTool controlTools[] = {
        {"actWstawEtykiete", "&Etykieta", "label", report::ControlKind::Label},
        {"actWstawPoleTekstowe", "Pole &tekstowe", "edit", report::ControlKind::Edit},
        {"actWstawPoleWielowierszowe", "Pole &wielowierszowe", "memo", report::ControlKind::Memo},
        {"actWstawPoleWyboru", "Pole w&yboru", "checkBox", report::ControlKind::CheckBox},
        {"actWstawListe", "&Lista rozwijana", "comboBox", report::ControlKind::ComboBox},
        {"actWstawDate", "&Data", "dateEdit", report::ControlKind::DateEdit},
        {"actWstawPrzycisk", "&Przycisk", "button", report::ControlKind::Button},
        {"actWstawKwote", "&Kwota", "currEdit", report::ControlKind::CurrEdit},
    };
    QList<QAction *> controlActions;
    for (const ControlTool &tool : controlTools) {
        QAction *a = make(tool.name, QString::fromUtf8(tool.text), QString::fromLatin1(tool.iconName));
        const report::ControlKind kind = tool.kind;
        connect(a, &QAction::triggered, this, [this, kind] { insertControl(kind); });
        controlActions << a;
    }
    // The amount edit's tool carries the hint its users know it by.
    controlActions.back()->setToolTip(QStringLiteral("Wstaw kontrolkę typu Kwota"));
    controlActions.back()->setStatusTip(QStringLiteral("Wstaw kontrolkę typu Kwota"));
    insert->addActions(objectActions);
    insert->addSeparator();
    insert->addActions({actBand, actBandUp, actBandDown});
    insert->addSeparator();
    insert->addActions({actPageNew, actDialogNew, actSheetRemove});
    QMenu *controls = insert->addMenu(QStringLiteral("&Kontrolka dialogu"));
    controls->addActions(controlActions);

    struct AlignTool {
        const char *name;
        const char *text;
        const char *iconName;
        std::function<void(DesignDocument &)> run;
    };
    // The first six entries are alignments and the last three are size matches. The arrange menu
    // splits at 6, and updateActions enables all nine by name, so order and names must stay in
    // step.
    const AlignTool alignTools[] = {
        {"actWyrownajLewo", "Wyrównaj do &lewej", "alignLeft", [](DesignDocument &d) { d.align(Align::Left); }},
        {"actWyrownajPrawo", "Wyrównaj do &prawej", "alignRight", [](DesignDocument &d) { d.align(Align::Right); }},
        {"actWyrownajGora", "Wyrównaj do &góry", "alignTop", [](DesignDocument &d) { d.align(Align::Top); }},
        {"actWyrownajDol", "Wyrównaj do &dołu", "alignBottom", [](DesignDocument &d) { d.align(Align::Bottom); }},
        {"actWyrownajSrodekPoziomo", "Wyśrodkuj w p&oziomie", "alignCenterH",
         [](DesignDocument &d) { d.align(Align::CenterHorizontal); }},
        {"actWyrownajSrodekPionowo", "Wyśrodkuj w p&ionie", "alignCenterV",
         [](DesignDocument &d) { d.align(Align::CenterVertical); }},
        {"actTaSamaSzerokosc", "Ta sama &szerokość", "sameWidth",
         [](DesignDocument &d) { d.sameSize(SameSize::Width); }},
        {"actTaSamaWysokosc", "Ta sama &wysokość", "sameHeight",
         [](DesignDocument &d) { d.sameSize(SameSize::Height); }},
        {"actTenSamRozmiar", "Ten sam &rozmiar", "sameSize", [](DesignDocument &d) { d.sameSize(SameSize::Both); }},
    };
    QList<QAction *> alignActions;
    for (const AlignTool &tool : alignTools) {
        QAction *a = make(tool.name, QString::fromUtf8(tool.text), QString::fromLatin1(tool.iconName));
        auto run = tool.run;
        connect(a, &QAction::triggered, this, [this, run] { run(*m_doc); });
        // Each tooltip says the selection is aligned or sized to the first selected element, which
        // is why these need at least two.
        a->setToolTip(a->toolTip() + QStringLiteral(" – względem pierwszego zaznaczonego"));
        alignActions << a;
    }
    arrange->addActions(alignActions.mid(0, 6));
    arrange->addSeparator();
    arrange->addActions(alignActions.mid(6));
    arrange->addSeparator();
    QAction *actGrid = make("actSiatka", QStringLiteral("Pokaż si&atkę"), QStringLiteral("grid"));
    actGrid->setCheckable(true);
    actGrid->setChecked(m_scene->gridVisible());
    connect(actGrid, &QAction::toggled, m_scene, &DesignScene::setGridVisible);
    QAction *actSnap = make("actPrzyciaganie", QStringLiteral("Przyciąga&j do siatki"), QStringLiteral("snap"));
    actSnap->setCheckable(true);
    actSnap->setChecked(m_scene->snapping());
    connect(actSnap, &QAction::toggled, m_scene, &DesignScene::setSnapping);
    arrange->addActions({actGrid, actSnap});
    QMenu *step = arrange->addMenu(QStringLiteral("&Krok siatki"));
    auto *steps = new QActionGroup(this);
    // The exclusive group keeps one step checked. Names come from tenths of a millimetre (0.5
    // gives "actKrok5", 2.5 gives "actKrok25"), and the entry equal to the scene's current step
    // starts checked.
    for (const double mm : {0.5, 1.0, 2.0, 2.5, 5.0}) {
        QAction *a = step->addAction(QLocale().toString(mm) + QStringLiteral(" mm"));
        a->setObjectName(QStringLiteral("actKrok%1").arg(mm * 10));
        a->setCheckable(true);
        a->setChecked(qFuzzyCompare(mm, m_scene->gridStep()));
        steps->addAction(a);
        connect(a, &QAction::triggered, this, [this, mm] { m_scene->setGridStep(mm); });
    }

    QAction *actZoomIn =
        make("actPowieksz", QStringLiteral("Po&większ"), QStringLiteral("zoomIn"), QKeySequence::ZoomIn);
    QAction *actZoomOut =
        make("actPomniejsz", QStringLiteral("Po&mniejsz"), QStringLiteral("zoomOut"), QKeySequence::ZoomOut);
    QAction *actZoom100 = make("actRozmiarRzeczywisty", QStringLiteral("&Rzeczywisty rozmiar"), {},
                               QKeySequence(QStringLiteral("Ctrl+0")));
    QAction *actFit =
        make("actDopasuj", QStringLiteral("&Dopasuj do szerokości"), {}, QKeySequence(QStringLiteral("Ctrl+1")));
    // Each step multiplies or divides by 1.25, e.g. 100% goes to 125% and then 156.25%.
    connect(actZoomIn, &QAction::triggered, this, [this] { m_view->setZoom(m_view->zoom() * 1.25); });
    connect(actZoomOut, &QAction::triggered, this, [this] { m_view->setZoom(m_view->zoom() / 1.25); });
    connect(actZoom100, &QAction::triggered, this, [this] { m_view->setZoom(1); });
    connect(actFit, &QAction::triggered, this, [this] { m_view->setZoom(m_view->fitWidthZoom()); });
    QAction *actInspector = make("actInspektor", QStringLiteral("&Inspektor"), {}, QKeySequence(Qt::Key_F4));
    QAction *actLists = make("actListy", QStringLiteral("&Lista danych"), {}, QKeySequence(Qt::Key_F3));
    QAction *actDrawing = make("actRysunek", QStringLiteral("Ry&sunek"), {}, QKeySequence(Qt::Key_F2 | Qt::SHIFT));
    QAction *actPane = make("actNastepnyPanel", QStringLiteral("&Następny panel"), {}, QKeySequence(Qt::Key_F6));
    QAction *actNextSheet =
        make("actNastepnyArkusz", QStringLiteral("Następna s&trona"), {}, QKeySequence(QStringLiteral("Ctrl+PgDown")));
    QAction *actPrevSheet =
        make("actPoprzedniArkusz", QStringLiteral("Poprzednia str&ona"), {}, QKeySequence(QStringLiteral("Ctrl+PgUp")));
    connect(actInspector, &QAction::triggered, this, [this] { m_inspector->focusProperty(); });
    connect(actLists, &QAction::triggered, this, [this] { m_lists->tree()->setFocus(); });
    connect(actDrawing, &QAction::triggered, this, [this] { m_view->setFocus(); });
    connect(actPane, &QAction::triggered, this, &DesignerWindow::cycleFocus);
    // Sheets wrap around: with 3 tabs, next from 2 goes to 0, and previous from 0 is (0+3-1)%3 =
    // 2. The count check avoids a modulo by zero.
    connect(actNextSheet, &QAction::triggered, this, [this] {
        if (m_tabs->count() > 0)
            m_tabs->setCurrentIndex((m_tabs->currentIndex() + 1) % m_tabs->count());
    });
    connect(actPrevSheet, &QAction::triggered, this, [this] {
        if (m_tabs->count() > 0)
            m_tabs->setCurrentIndex((m_tabs->currentIndex() + m_tabs->count() - 1) % m_tabs->count());
    });
    view->addActions({actZoomIn, actZoomOut, actZoom100, actFit});
    view->addSeparator();
    view->addActions({actDrawing, actInspector, actLists, actPane});
    view->addSeparator();
    view->addActions({actNextSheet, actPrevSheet});

    auto *main = addToolBar(QStringLiteral("Plik i edycja"));
    main->setObjectName(QStringLiteral("tbPlik"));
    main->setIconSize(QSize(20, 20));
    main->addActions({actNew, actOpen, actSave, actPreview});
    main->addSeparator();
    main->addActions({actUndo, actRedo});
    main->addSeparator();
    main->addActions({actCut, actCopy, actPaste, actDelete});
    main->addSeparator();
    main->addActions(alignActions);
    main->addSeparator();
    main->addActions({actGrid, actSnap});
    // Each item carries its zoom factor as data, e.g. "150%" holds 1.5. Click-only focus keeps it
    // out of keyboard tabbing.
    m_zoom = new QComboBox(main);
    m_zoom->setObjectName(QStringLiteral("cbPowiekszenie"));
    m_zoom->setEditable(false);
    m_zoom->setToolTip(QStringLiteral("Powiększenie (Ctrl+kółko myszy)"));
    for (const int percent : {50, 75, 100, 125, 150, 200, 300, 400})
        m_zoom->addItem(QStringLiteral("%1%").arg(percent), percent / 100.0);
    m_zoom->setFocusPolicy(Qt::ClickFocus);
    main->addWidget(m_zoom);
    connect(m_zoom, &QComboBox::activated, this, [this](int i) { m_view->setZoom(m_zoom->itemData(i).toDouble()); });
    // Signals are blocked so that syncing the combo never feeds back into setZoom. A factor not in
    // the list, e.g. 1.5625, clears the selection and shows "156%" as placeholder text.
    connect(m_view, &DesignView::zoomChanged, this, [this](double z) {
        const QSignalBlocker block(m_zoom);
        const int at = m_zoom->findData(z);
        if (at >= 0) {
            m_zoom->setCurrentIndex(at);
        } else {
            m_zoom->setCurrentIndex(-1);
            m_zoom->setPlaceholderText(QStringLiteral("%1%").arg(qRound(z * 100)));
        }
    });

    // The insert toolbar starts on its own row below the main one.
    addToolBarBreak();
    auto *tools = addToolBar(QStringLiteral("Wstawianie"));
    tools->setObjectName(QStringLiteral("tbWstaw"));
    tools->setIconSize(QSize(20, 20));
    tools->addActions(objectActions);
    tools->addAction(actBand);
    tools->addSeparator();
    tools->addActions({actPageNew, actDialogNew});
    tools->addSeparator();
    tools->addActions(controlActions);
    tools->addSeparator();
    tools->addActions({actPage, actVariables});

    // The right button offers what applies to the element under it, which it selects first.
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu runs modally on the stack. Clicking empty space keeps the current selection, and
    // clicking an element that is already selected keeps a multiple selection intact.
    connect(m_view, &QWidget::customContextMenuRequested, this, [=, this](QPoint at) {
        const std::optional<Ref> element = m_scene->elementAt(m_view->mapToScene(at));
        if (element && !m_doc->selection().contains(*element))
            m_doc->select({*element});
        QMenu menu(this);
        menu.addAction(actEdit);
        menu.addSeparator();
        menu.addActions({actCut, actCopy, actPaste, actDelete});
        menu.addSeparator();
        QMenu *alignMenu = menu.addMenu(QStringLiteral("&Wyrównaj"));
        alignMenu->addActions(alignActions);
        menu.addSeparator();
        menu.addActions({actBand, actBandUp, actBandDown, actPage});
        menu.exec(m_view->viewport()->mapToGlobal(at));
    });
}

// Looks up a child action by object name and returns null when none matches; updateActions depends
// on this to skip absent names.
QAction *DesignerWindow::action(const QString &name) const
{
    return findChild<QAction *>(name);
}

// Runs only on the first show. The zoom is set to the width-fitting value clamped to 25%–100%
// (e.g. a fit of 1.4 gives 1.0), and the view scrolls to the top.
void DesignerWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_fitted) {
        // The whole width of the page at first, however small the window.
        m_fitted = true;
        m_view->setZoom(std::clamp(m_view->fitWidthZoom(), 0.25, 1.0));
        m_view->verticalScrollBar()->setValue(m_view->verticalScrollBar()->minimum());
    }
}

// Signals are blocked so rebuilding does not call setSheet. Existing tabs are reused, with only
// the surplus removed or the shortfall appended, and then every text and icon is rewritten.
void DesignerWindow::refreshTabs()
{
    const QSignalBlocker block(m_tabs);
    const report::Template &t = m_doc->tmpl();
    const int count = static_cast<int>(t.pages.size() + t.dialogs.size());
    while (m_tabs->count() > count)
        m_tabs->removeTab(m_tabs->count() - 1);
    while (m_tabs->count() < count)
        m_tabs->addTab(QString());
    for (int i = 0; i < static_cast<int>(t.pages.size()); ++i) {
        // Unnamed sheets are numbered from 1 within their own kind, e.g. "Strona 2" or "Dialog 1".
        m_tabs->setTabText(i, t.pages[i].name.isEmpty() ? QStringLiteral("Strona %1").arg(i + 1) : t.pages[i].name);
        m_tabs->setTabIcon(i, icon(QStringLiteral("page")));
    }
    for (int i = 0; i < static_cast<int>(t.dialogs.size()); ++i) {
        const int at = static_cast<int>(t.pages.size()) + i;
        m_tabs->setTabText(at,
                           t.dialogs[i].name.isEmpty() ? QStringLiteral("Dialog %1").arg(i + 1) : t.dialogs[i].name);
        m_tabs->setTabIcon(at, icon(QStringLiteral("dialog")));
    }
    const Sheet s = m_doc->sheet();
    // A dialog tab sits after all the pages, so its index is the page count plus the dialog index.
    m_tabs->setCurrentIndex(s.dialog ? static_cast<int>(t.pages.size()) + s.index : s.index);
    m_hRuler->update();
    m_vRuler->update();
}

void DesignerWindow::refreshLists()
{
    // The lists change with the template's variables and dialog controls only.
    QString signature;
    // Control characters separate fields and records, so "a"+"bc" and "ab"+"c" give different
    // signatures.
    for (const report::Variable &v : m_doc->tmpl().variables)
        signature += v.name + u'\x1f' + v.expression + u'\x1e';
    for (const report::DialogPage &d : m_doc->tmpl().dialogs)
        for (const report::DialogControl &c : d.controls)
            signature += c.name + u'\x1f' + report::controlKindName(c.kind) + u'\x1e';
    // Refills when the signature changes, and also whenever the list model is empty, so the very
    // first call always fills it.
    if (signature == m_listsSignature && m_lists->model()->rowCount() > 0)
        return;
    m_listsSignature = signature;
    m_lists->fill(m_engine, m_doc->tmpl());
}

void DesignerWindow::updateTitle()
{
    const QString name = m_doc->path().isEmpty() ? QStringLiteral("nowy wzorzec") : QFileInfo(m_doc->path()).fileName();
    setWindowTitle(kTitle + QStringLiteral(" - ") + name + QStringLiteral("[*]"));
    setWindowModified(m_doc->isModified());
}

// Alignment and size matching need at least two objects or controls, since they work relative to
// the first. Cut and copy need one; delete needs any selection, including bands or sheets; band
// moves need a band in the selection.
void DesignerWindow::updateActions()
{
    const QList<Ref> &sel = m_doc->selection();
    int movable = 0;
    bool band = false;
    for (const Ref &r : sel) {
        movable += r.kind == Ref::Kind::Object || r.kind == Ref::Kind::Control;
        band = band || r.kind == Ref::Kind::Band;
    }
    for (const char *name :
         {"actWyrownajLewo", "actWyrownajPrawo", "actWyrownajGora", "actWyrownajDol", "actWyrownajSrodekPoziomo",
          "actWyrownajSrodekPionowo", "actTaSamaSzerokosc", "actTaSamaWysokosc", "actTenSamRozmiar"})
        if (QAction *a = action(QString::fromLatin1(name)))
            a->setEnabled(movable >= 2);
    for (const char *name : {"actWytnij", "actKopiuj"})
        if (QAction *a = action(QString::fromLatin1(name)))
            a->setEnabled(movable > 0);
    if (QAction *a = action(QStringLiteral("actUsun")))
        a->setEnabled(!sel.isEmpty());
    for (const char *name : {"actPasmoWGore", "actPasmoWDol"})
        if (QAction *a = action(QString::fromLatin1(name)))
            a->setEnabled(band);
    // The status line describes only the first selected element. Controls are reported in pixels
    // and everything else in millimetres, with one decimal in the current locale.
    if (!sel.isEmpty()) {
        const Ref &r = sel.front();
        QRectF rect;
        if (const report::Object *o = m_doc->object(r))
            rect = o->rect;
        else if (const report::DialogControl *c = m_doc->control(r))
            rect = c->rect;
        // Geometry is shown for any object or control even when its rect is empty. Other
        // selections show only the caption.
        if (!rect.isNull() || r.kind == Ref::Kind::Object || r.kind == Ref::Kind::Control) {
            const QString unit = r.kind == Ref::Kind::Control ? QStringLiteral("px") : QStringLiteral("mm");
            const QLocale l;
            statusBar()->showMessage(QStringLiteral("%1: %2 × %3 %4 w punkcie (%5; %6)")
                                         .arg(m_properties->subjectCaption(), l.toString(rect.width(), 'f', 1),
                                              l.toString(rect.height(), 'f', 1), unit, l.toString(rect.x(), 'f', 1),
                                              l.toString(rect.y(), 'f', 1)));
            return;
        }
    }
    statusBar()->showMessage(m_properties->subjectCaption());
}

// With no path yet, this falls through to saveAs. Only after a successful write do the engine and
// m_held take the template, so a failed save leaves both unchanged.
bool DesignerWindow::save()
{
    if (m_doc->path().isEmpty())
        return saveAs();
    QString error;
    if (!m_doc->save(m_doc->path(), &error)) {
        m_prompt.error(QStringLiteral("Nie można zapisać pliku %1\r\n%2").arg(m_doc->path(), error));
        return false;
    }
    // The engine prints what was saved.
    m_engine.setTemplate(m_doc->tmpl(), m_doc->path());
    m_held = std::make_pair(m_doc->tmpl(), m_doc->path());
    m_savedOnce = true;
    updateTitle();
    statusBar()->showMessage(QStringLiteral("Zapisano %1").arg(m_doc->path()), 4000);
    return true;
}

// A name without a suffix gets ".frf", e.g. "raport" becomes "raport.frf", while "raport.txt" is
// kept. Unlike save, there is no status message.
bool DesignerWindow::saveAs()
{
    QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Zapisz wzorzec wydruku"), m_doc->path(),
                                                QStringLiteral("Wzorzec wydruku (*.frf)"));
    if (path.isEmpty())
        return false;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".frf");
    QString error;
    if (!m_doc->save(path, &error)) {
        m_prompt.error(QStringLiteral("Nie można zapisać pliku %1\r\n%2").arg(path, error));
        return false;
    }
    m_engine.setTemplate(m_doc->tmpl(), path);
    m_held = std::make_pair(m_doc->tmpl(), path);
    m_savedOnce = true;
    updateTitle();
    return true;
}

// Returns true when nothing is modified, when the user answers No, or when Yes and the save
// succeeds. Cancel, or any other answer, returns false and stops the pending open, new or close.
bool DesignerWindow::maySwitch()
{
    if (!m_doc->isModified())
        return true;
    switch (m_prompt.ask(Prompt::Icon::Question, QStringLiteral("Zapisać zmiany w szablonie?"),
                         Prompt::Button::Yes | Prompt::Button::No | static_cast<int>(Prompt::Button::Cancel))) {
    case Prompt::Button::Yes:
        return save();
    case Prompt::Button::No:
        return true;
    default:
        return false;
    }
}

// The file is parsed before anything is replaced. A format error shows a message and leaves the
// document, engine and m_held as they were.
void DesignerWindow::openFile(const QString &path)
{
    if (!maySwitch())
        return;
    report::Template t;
    try {
        t = report::loadTemplateFile(path);
    } catch (const report::FormatError &) {
        m_prompt.error(QStringLiteral("Nieprawidłowy format pliku..."), QStringLiteral("Błąd odczytu"));
        return;
    }
    m_engine.setTemplate(t, path);
    m_held = std::make_pair(t, path);
    m_doc->reset(std::move(t), path);
    updateTitle();
}

// Neither the engine nor m_held is touched, so preview restores the last saved or loaded template.
void DesignerWindow::newTemplate()
{
    if (!maySwitch())
        return;
    m_doc->reset(DesignDocument::newTemplate(), {});
    updateTitle();
}

// Previews the unsaved design: the engine temporarily gets the current template. The report name
// is the template name or, if that is empty, the file's base name, e.g. ".../faktura.frf" gives
// "faktura".
void DesignerWindow::preview()
{
    m_engine.setTemplate(m_doc->tmpl(), m_doc->path());
    m_engine.setReportName(m_doc->tmpl().name.isEmpty() ? QFileInfo(m_doc->path()).completeBaseName()
                                                        : m_doc->tmpl().name);
    bool prepared = false;
    try {
        prepared = m_engine.prepareReport();
    } catch (const report::Error &e) {
        m_prompt.error(e.message());
    }
    // The preview opens only when preparation returned true; an engine error is reported and
    // skipped.
    if (prepared) {
        PreviewWindow window(m_engine.prepared(), m_prompt, this);
        window.exec();
    }
    // Outside the designer the engine holds the template as last saved.
    if (m_held)
        m_engine.setTemplate(m_held->first, m_held->second);
}

// From a dialog sheet, this switches to the first page. Without a current band it only informs the
// user. The last press point is reused only if it lies in the target band; otherwise QPointF() is
// passed.
void DesignerWindow::insertObject(report::ObjectKind kind)
{
    if (m_doc->sheet().dialog)
        m_doc->setSheet({false, 0});
    const int band = m_doc->currentBand();
    if (band < 0) {
        m_prompt.information(QStringLiteral("Strona nie ma pasm. Najpierw dodaj pasmo (Wstaw > Pasmo)."));
        return;
    }
    m_doc->insertObject(m_doc->sheet().index, band, kind, band == m_pressBand ? m_pressAt : QPointF());
    m_view->setFocus();
}

// Controls need a dialog sheet: this creates one when the template has none, otherwise it switches
// to the first dialog.
void DesignerWindow::insertControl(report::ControlKind kind)
{
    if (!m_doc->sheet().dialog) {
        if (m_doc->tmpl().dialogs.empty())
            m_doc->addDialog();
        else
            m_doc->setSheet({true, 0});
    }
    m_doc->insertControl(m_doc->sheet().index, kind);
    m_view->setFocus();
}

void DesignerWindow::insertPicture()
{
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Wstaw obraz"), QString(),
                                                      QStringLiteral("Obrazy (*.png *.jpg *.jpeg)"));
    if (file.isEmpty())
        return;
    // An unreadable file leaves the bytes empty, which yields a null image and the warning below.
    QFile f(file);
    QByteArray bytes;
    if (f.open(QIODevice::ReadOnly))
        bytes = f.readAll();
    const QImage image = QImage::fromData(bytes);
    if (image.isNull()) {
        m_prompt.warning(QStringLiteral("Nie można odczytać obrazu %1").arg(file));
        return;
    }
    if (m_doc->sheet().dialog)
        m_doc->setSheet({false, 0});
    const int band = m_doc->currentBand();
    if (band < 0) {
        m_prompt.information(QStringLiteral("Strona nie ma pasm. Najpierw dodaj pasmo (Wstaw > Pasmo)."));
        return;
    }
    // The picture is kept in the template, 30 mm wide in its own proportions.
    report::Object o;
    o.kind = report::ObjectKind::Picture;
    o.image = bytes;
    // Height follows the aspect ratio at 30 mm width, clamped to 5–60 mm. Example: 800×600 gives
    // 22.5 mm, and 100×1000 would give 300 and is clamped to 60. max(1, width) prevents division
    // by zero.
    o.rect = QRectF(0, 0, 30, std::clamp(30.0 * image.height() / std::max(1, image.width()), 5.0, 60.0));
    m_doc->insertObject(m_doc->sheet().index, band, o, band == m_pressBand ? m_pressAt : QPointF());
    m_view->setFocus();
}

// With exactly one text-bearing object selected, the text is appended to it. Otherwise a new text
// object goes into the current band on a page; on a dialog sheet or a page without bands nothing
// happens.
void DesignerWindow::insertText(const QString &text)
{
    const QList<Ref> &sel = m_doc->selection();
    if (sel.size() == 1 && holdsText(m_doc->object(sel.front()))) {
        m_doc->setProperty(sel, QStringLiteral("text"), m_doc->object(sel.front())->text + text);
        return;
    }
    if (m_doc->sheet().dialog)
        return;
    const int band = m_doc->currentBand();
    if (band < 0)
        return;
    report::Object o;
    o.text = text;
    m_doc->insertObject(m_doc->sheet().index, band, o, band == m_pressBand ? m_pressAt : QPointF());
}

// Returns nullopt on cancel, so callers can tell a cancelled edit from an empty text.
std::optional<QString> DesignerWindow::editText(const QString &caption, const QString &text)
{
    TextEditDialog dialog(caption, text, m_engine, m_doc->tmpl(), this);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.text();
}

void DesignerWindow::editSelection()
{
    // The selection is copied so the list stays fixed while the modal editor runs. Anything other
    // than a single text-bearing object sends focus to the inspector instead.
    const QList<Ref> sel = m_doc->selection();
    if (sel.size() == 1 && holdsText(m_doc->object(sel.front()))) {
        const report::Object *o = m_doc->object(sel.front());
        if (const auto text = editText(QStringLiteral("Tekst obiektu %1").arg(o->name), o->text))
            m_doc->setProperty(sel, QStringLiteral("text"), *text);
        return;
    }
    m_inspector->focusProperty(QString(), false);
}

void DesignerWindow::copy()
{
    // An empty result means nothing copyable was selected, and the clipboard is left as it was.
    const QByteArray data = m_doc->copySelection();
    if (data.isEmpty())
        return;
    auto *mime = new QMimeData;
    mime->setData(QString::fromLatin1(kClipboardMime), data);
    // The clipboard takes ownership of the mime data.
    QApplication::clipboard()->setMimeData(mime);
}

void DesignerWindow::paste()
{
    const QMimeData *mime = QApplication::clipboard()->mimeData();
    if (!mime || !mime->hasFormat(QString::fromLatin1(kClipboardMime)))
        return;
    // Pasted elements are offset by twice the grid step when snapping (step 2.5 gives 5), or by 2
    // otherwise. A refusal is reported as information.
    if (!m_doc->paste(mime->data(QString::fromLatin1(kClipboardMime)),
                      m_scene->snapping() ? m_scene->gridStep() * 2 : 2))
        m_prompt.information(QStringLiteral("Schowek zawiera elementy, których nie można wkleić na tę stronę."));
}

// Applies to pages only. The dialog reopens after each rejected value until the document accepts
// it or the user cancels.
void DesignerWindow::pageSetup()
{
    if (m_doc->sheet().dialog)
        return;
    const int page = m_doc->sheet().index;
    PageSetupDialog dialog(m_doc->tmpl().pages[page], this);
    while (dialog.exec() == QDialog::Accepted) {
        QString error;
        if (m_doc->setPageSetup(page, dialog.paperWidth(), dialog.paperHeight(), dialog.margins(), &error))
            return;
        m_prompt.warning(error);
    }
}

// From a dialog sheet, this moves to the first page, since bands exist only on pages. Focus
// returns to the drawing even after a cancel.
void DesignerWindow::addBand()
{
    if (m_doc->sheet().dialog)
        m_doc->setSheet({false, 0});
    BandDialog dialog(visibleDataSources(m_engine), this);
    if (dialog.exec() == QDialog::Accepted)
        m_doc->insertBand(m_doc->sheet().index, dialog.bandType(), dialog.dataSet());
    m_view->setFocus();
}

// On accept, the whole variable list is replaced. The changed signal then refreshes the lists
// because their signature includes the variables.
void DesignerWindow::editVariables()
{
    VariablesDialog dialog(m_doc->tmpl().variables, m_prompt, this);
    if (dialog.exec() == QDialog::Accepted)
        m_doc->setVariables(dialog.variables());
}

// Cycles focus from the drawing to the inspector to the lists and back. Focus anywhere else goes
// to the drawing.
void DesignerWindow::cycleFocus()
{
    QWidget *focus = QApplication::focusWidget();
    if (focus && (focus == m_view || m_view->isAncestorOf(focus)))
        m_inspector->focusProperty();
    else if (focus && m_inspector->isAncestorOf(focus))
        m_lists->tree()->setFocus();
    else
        m_view->setFocus();
}

// Escape is taken only when the watched view itself has focus, not an editor open inside it.
// Returning true consumes the key.
bool DesignerWindow::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == m_inspector->view() || watched == m_lists->tree()) && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape && QApplication::focusWidget() == watched) {
        m_view->setFocus();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// Refused or cancelled saving keeps the window open. closed is emitted only after the close has
// been accepted.
void DesignerWindow::closeEvent(QCloseEvent *event)
{
    if (!maySwitch()) {
        event->ignore();
        return;
    }
    event->accept();
    emit closed();
}

} // namespace design
