#include "app/NorvataMain.h"

#include "app/about.h"
#include "app/appcontext.h"
#include "app/application.h"
#include "app/document.h"
#include "app/header.h"
#include "app/linecolumns.h"
#include "app/registerstore.h"
#include "app/webupdate.h"
#include "app/widgets/datagridview.h"
#include "app/widgets/dateedit.h"
#include "app/widgets/desktopalert.h"
#include "app/widgets/fieldgrid.h"
#include "app/widgets/formstorage.h"
#include "app/widgets/linklabel.h"
#include "app/widgets/memtablemodel.h"
#include "app/widgets/messageboxprompt.h"
#include "catalog/listakontrah.h"
#include "catalog/listatowarow.h"
#include "catalog/productrules.h"
#include "catalog/towary.h"
#include "config/konfig.h"
#include "config/settings.h"
#include "core/paths.h"
#include "core/prompt.h"
#include "core/trace.h"
#include "core/version.h"
#include "data/datamodule.h"
#include "data/memtable.h"
#include "data/table.h"
#include "designer/designer.h"
#include "print/archiwum.h"
#include "print/dialogforms.h"
#include "print/preview.h"
#include "print/printout.h"
#include "print/wydruk.h"
#include "register/rejestr.h"
#include "report/engine.h"
#include "report/templateio.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QString kMain = QString::fromLatin1(AppContext::MainSection);

QFont windowFont()
{
    // Tahoma where it exists; otherwise a face with every Polish letter.
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Noto Sans")});
    font.setPointSize(8);
    return font;
}

QWidget *panel(QWidget *parent, const QString &name, const QColor &color)
{
    auto *w = new QFrame(parent);
    w->setObjectName(name);
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, color);
    w->setPalette(p);
    return w;
}

QToolButton *topButton(QWidget *parent, const QString &name, const QString &caption, QStyle::StandardPixmap icon,
                       const QString &hint = {})
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(caption);
    b->setToolTip(hint);
    b->setIcon(parent->style()->standardIcon(icon));
    b->setIconSize(QSize(24, 24));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    b->setMinimumWidth(84);
    // Reached through Alt and the underlined letter; Tab stays among the document's fields.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QPushButton *bottomButton(QWidget *parent, const QString &name, const QString &caption, const QString &hint = {})
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setMinimumHeight(28);
    // In the Tab order after the grid; a click leaves the focus where the user was typing.
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

QLabel *caption(QWidget *parent, const QString &text, QWidget *buddy)
{
    auto *l = new QLabel(text, parent);
    l->setBuddy(buddy);
    return l;
}

} // namespace

TfrmMain::TfrmMain(AppContext &context, QStringList arguments, QWidget *parent)
    : QMainWindow(parent), m_ctx(context), m_arguments(std::move(arguments)),
      m_storage(std::make_unique<FormStorage>(context.settings(), kMain))
{
    setObjectName(QStringLiteral("frmMain"));
    FormCreate();
}

TfrmMain::~TfrmMain()
{
    // A check still waiting on the network is cut short and its answer dropped; a thread that does not end
    // in time is left to end with the process.
    if (m_webCheck) {
        disconnect(m_webCheck, nullptr, this, nullptr);
        m_webCheck->requestInterruption();
        if (m_webCheck->wait(QDeadlineTimer(2000)))
            delete m_webCheck;
    }
}

void TfrmMain::FormCreate()
{
    NV_TRACE("FormCreate");
    setFont(windowFont());
    setMinimumSize(740, 400);
    setAcceptDrops(true);
    setWindowTitle(QStringLiteral("Norvata wersja: " NORVATA_VERSION));

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    QWidget *top = panel(central, QStringLiteral("pnlGora"), Qt::white);
    buildTopPanel(top);
    layout->addWidget(top);

    QWidget *header = panel(central, QStringLiteral("pnlNaglowek"), palette().color(QPalette::Window));
    buildHeaderPanel(header);
    layout->addWidget(header);

    buildLineGrid(central);
    layout->addWidget(grPozycje, 1);
    // A few lines stay in sight however low the window; the header scrolls before they go.
    grPozycje->setMinimumHeight(grPozycje->verticalHeader()->defaultSectionSize() * 4 +
                                grPozycje->horizontalHeader()->sizeHint().height());

    QWidget *bottom = panel(central, QStringLiteral("pnlDol"), QColor(0xCF, 0xE8, 0xCF));
    buildBottomPanel(bottom);
    layout->addWidget(bottom);

    setCentralWidget(central);
    buildStatusBar();
    buildPopupMenu();

    Document &doc = document();
    connect(&doc, &Document::modeChanged, lblObliczenia, &QLabel::setText);
    connect(&doc, &Document::totalChanged, lbWartosc, &QLabel::setText);
    connect(&doc, &Document::fprChanged, chkFPR, &QCheckBox::setChecked);
    connect(chkFPR, &QCheckBox::toggled, &doc, &Document::setNaliczajFPR);
    connect(lbWartosc, &LinkLabel::clicked, this, &TfrmMain::lbWartoscClick);
    connect(actKolumnyTabeli, &QAction::triggered, this, [this] { grPozycje->chooseColumns(m_ctx.prompt()); });
    bindHeader();

    // The window sees every key before the focused control.
    qApp->installEventFilter(this);

    m_formatDaty = m_ctx.settings().readString(kMain, QStringLiteral("FormatDaty"), QStringLiteral("yyyy-MM-dd"));
    m_ctx.setFormatDaty(m_formatDaty);
    eDataSprzedazy->setDisplayFormat(m_formatDaty);

    // A missing or unreadable layout file leaves the designed columns.
    grPozycje->loadColumnLayout(m_ctx.dataFile(QStringLiteral("pozycje.cfg")));
    // Maximised or on a wide screen the goods' names get the room the other columns leave.
    grPozycje->setStretchColumn(QStringLiteral("NAZWA"));
    buildTabOrder();

    // Centred on the screen with a comfortable size that a small screen can hold; a stored placement
    // wins when it fits a screen.
    resize(980, 660);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        resize(size().boundedTo(screen->availableGeometry().size()).expandedTo(minimumSize()));
        move(screen->availableGeometry().center() - rect().center());
    }
    restoreStoredProperties();
    if (m_ctx.settings().readInteger(kMain, QStringLiteral("PELNYEKRAN"), 1) == 1)
        setWindowState(windowState() | Qt::WindowMaximized);

    tmAktualizacje = new QTimer(this);
    tmAktualizacje->setObjectName(QStringLiteral("tmAktualizacje"));
    tmAktualizacje->setInterval(15000);
    connect(tmAktualizacje, &QTimer::timeout, this, &TfrmMain::tmAktualizacjeTimer);
    WersjaAlert = new DesktopAlert(this);
    WersjaAlert->setObjectName(QStringLiteral("WersjaAlert"));
    connect(WersjaAlert, &DesktopAlert::clicked, this,
            [this] { QDesktopServices::openUrl(homePage(m_ctx.settings())); });
    if (updateAvailable(m_ctx.settings()))
        PokazNowaWersje();

    chkFPR->setVisible(true);
    chkData2->setVisible(true);
    chkData2->setChecked(m_ctx.settings().readInteger(kMain, QStringLiteral("DATASPRZEDAZY2"), 0) == 1);
    eDataSprzedazy2->setVisible(chkData2->isChecked());

    // The report engine reads the document, the tables and the variables through the window's contract;
    // a template's dialog pages are shown over this window.
    installReportContract(m_ctx);
    m_ctx.report().setDialogRunner([this](report::Template &t) { return runDialogPages(t, this); });
    connect(btnDrukuj, &QPushButton::clicked, this, &TfrmMain::btnDrukujClick);
}

Document &TfrmMain::document()
{
    return m_ctx.document();
}

void TfrmMain::buildLineGrid(QWidget *parent)
{
    grPozycje = new DataGridView(parent);
    grPozycje->setObjectName(QStringLiteral("grPozycje"));
    grPozycje->verticalHeader()->setDefaultSectionSize(20);
    m_lineModel = new MemTableModel(document().tbPozycje(), grPozycje);
    m_lineModel->setColumns(defaultLineColumns());
    // The line values are computed at every post; typing them would be overwritten at once.
    for (const char *field : {"WARTBRUTTO", "WARTVAT", "WARTNETTO"})
        m_lineModel->setReadOnly(QString::fromLatin1(field), true);
    for (int field : {LineField::CENABR, LineField::CENAN})
        m_lineModel->setTextEntry(document().tbPozycje().fieldDef(field).name, [this, field](const QString &text) {
            document().enterPrice(field, text, QLocale());
        });
    // A quantity is kept with the places the grid shows, so the value computed is the value seen.
    m_lineModel->setTextEntry(document().tbPozycje().fieldDef(LineField::ILOSC).name,
                              [this](const QString &text) { document().enterQuantity(text, QLocale()); });
    m_lineModel->setPrompt(&m_ctx.prompt());
    grPozycje->setModel(m_lineModel);
    grPozycje->applyColumnLayout(defaultLineColumns());
    connect(grPozycje, &DataGridView::newRowRequested, this, &TfrmMain::grPozycjeNewRow);
}

void TfrmMain::grPozycjeNewRow()
{
    bool started = false;
    lineCommand([&] { started = document().startNextLine(); });
    if (!started)
        return;
    // The new line's name is typed first; a user who hid that column starts in the first typed one.
    const int row = document().tbPozycje().recNo();
    const int name = grPozycje->columnOf(u"NAZWA");
    grPozycje->setCurrentIndex(name >= 0 && !grPozycje->isColumnHidden(name) ? m_lineModel->index(row, name)
                                                                             : grPozycje->firstEditableCell(row));
}

void TfrmMain::buildTabOrder()
{
    // The header in reading order, then the lines, then the buttons under them.
    const QList<QWidget *> order{eOdbiorca,       eNrFaktury,     eDataSprzedazy,  eDataSprzedazy2, chkData2,
                                 eDataFaktury,    chkTrzymajDate, ePlatnosc,       eTermin,         eUwagi,
                                 chkFPR,          cbWydruki,      eIlekopii,       btnDrukuj,       grPozycje,
                                 btnPozycjaDodaj, btnUsun,        btnZapisRejestr, LbSpeedButton2};
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void TfrmMain::buildTopPanel(QWidget *top)
{
    auto *row = new QHBoxLayout(top);
    row->setContentsMargins(12, 6, 8, 6);

    auto *brand = new QVBoxLayout;
    brand->setSpacing(0);
    lbwwwlink = new LinkLabel(QStringLiteral("Norvata"), top);
    lbwwwlink->setObjectName(QStringLiteral("lbwwwlink"));
    lbwwwlink->setToolTip(QStringLiteral("Reklama :)"));
    QFont brandFont = lbwwwlink->font();
    brandFont.setPointSize(16);
    brandFont.setBold(true);
    lbwwwlink->setFont(brandFont);
    connect(lbwwwlink, &LinkLabel::clicked, this, &TfrmMain::lbwwwlinkClick);
    Label6 = new QLabel(QStringLiteral("oprogramowanie dla firm"), top);
    Label6->setObjectName(QStringLiteral("Label6"));
    brand->addWidget(lbwwwlink);
    brand->addWidget(Label6);
    row->addLayout(brand);
    row->addStretch(1);

    btnNowy = topButton(top, QStringLiteral("btnNowy"), QStringLiteral("&Nowa Faktura"), QStyle::SP_FileIcon);
    btnKonfig =
        topButton(top, QStringLiteral("btnKonfig"), QStringLiteral("&Konfiguracja"), QStyle::SP_FileDialogDetailedView,
                  QStringLiteral("Różne ustawienia dotyczące pracy programu np. dane firmy, sposób obliczania "
                                 "faktur, wydruki itd."));
    btnRejestr = topButton(top, QStringLiteral("btnRejestr"), QStringLiteral("&Rejestr"), QStyle::SP_FileDialogListView,
                           QStringLiteral("Rejestr wystawionych faktur"));
    btnArchiwumWydrukow = topButton(top, QStringLiteral("btnArchiwumWydrukow"), QStringLiteral("&Archiwum"),
                                    QStyle::SP_DirIcon, QStringLiteral("Archiwum wydruków"));
    LbSpeedButton1 =
        topButton(top, QStringLiteral("LbSpeedButton1"), QStringLiteral("&Info"), QStyle::SP_MessageBoxInformation,
                  QStringLiteral("Tutaj właśnie możesz się dowiedzieć kto napisał ten program..."));
    for (QToolButton *b : {btnNowy, btnKonfig, btnRejestr, btnArchiwumWydrukow, LbSpeedButton1})
        row->addWidget(b);
    connect(LbSpeedButton1, &QToolButton::clicked, this, [this] { showAbout(homePage(m_ctx.settings()), this); });
    connect(btnKonfig, &QToolButton::clicked, this, &TfrmMain::btnKonfigClick);
    connect(btnRejestr, &QToolButton::clicked, this, &TfrmMain::btnRejestrClick);
    connect(btnArchiwumWydrukow, &QToolButton::clicked, this, [this] {
        TfrmArchiwum archiwum(m_ctx, this);
        archiwum.exec();
    });
}

void TfrmMain::buildHeaderPanel(QWidget *header)
{
    eOdbiorca = new QLineEdit(header);
    eOdbiorca->setObjectName(QStringLiteral("eOdbiorca"));
    eOdbiorca->setReadOnly(true);
    actOdbiorca = eOdbiorca->addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    actOdbiorca->setObjectName(QStringLiteral("actOdbiorca"));
    eNrFaktury = new QLineEdit(header);
    eNrFaktury->setObjectName(QStringLiteral("eNrFaktury"));
    eNrFaktury->setToolTip(QStringLiteral("Tutaj wpisz numer faktury.\nMoże się składać z różnych znaków.\n"
                                          "Automatyczną numerację możesz włączyć w konfiguracji."));
    cbWydruki = new QComboBox(header);
    cbWydruki->setObjectName(QStringLiteral("cbWydruki"));
    cbWydruki->setToolTip(QStringLiteral("Tutaj wybierasz jaki wydruk chcesz uzyskać..."));
    cbWydruki->setMinimumWidth(180);

    auto dateEdit = [this, header](const QString &name) {
        auto *d = new DateEdit(QDate::currentDate(), header);
        d->setObjectName(name);
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        connect(d, &DateEdit::invalidDate, this,
                [this](const QString &typed) { m_ctx.prompt().warning(DateEdit::invalidDateMessage(typed)); });
        return d;
    };
    eDataSprzedazy = dateEdit(QStringLiteral("eDataSprzedazy"));
    eDataSprzedazy2 = dateEdit(QStringLiteral("eDataSprzedazy2"));
    // A reopened document without a second sale date shows the field blank: its lowest date means none.
    eDataSprzedazy2->setMinimumDate(QDate(1900, 1, 1));
    eDataSprzedazy2->setSpecialValueText(QStringLiteral(" "));
    chkData2 = new QCheckBox(QStringLiteral("Dodatkowa data"), header);
    chkData2->setObjectName(QStringLiteral("chkData2"));
    chkData2->setToolTip(QStringLiteral("Dodatkowa data sprzedaży"));
    connect(chkData2, &QCheckBox::toggled, eDataSprzedazy2, &QWidget::setVisible);
    eDataFaktury = dateEdit(QStringLiteral("eDataFaktury"));
    chkTrzymajDate = new QCheckBox(QStringLiteral("Trzymaj datę"), header);
    chkTrzymajDate->setObjectName(QStringLiteral("chkTrzymajDate"));
    chkTrzymajDate->setToolTip(QStringLiteral("Po użyciu przycisku \"Nowa faktura\" daty nie ulegną zmianie"));

    ePlatnosc = new QComboBox(header);
    ePlatnosc->setObjectName(QStringLiteral("ePlatnosc"));
    ePlatnosc->setEditable(true);
    ePlatnosc->setEditText(QStringLiteral("Gotówka"));
    ePlatnosc->setToolTip(QStringLiteral("Forma płatności. Naciśnij strzałkę obok\naby wybrać inną formę.\n"
                                         "Można również wpisać inną..."));
    eTermin = new QSpinBox(header);
    eTermin->setObjectName(QStringLiteral("eTermin"));
    eTermin->setRange(0, 9999);
    eTermin->setToolTip(QStringLiteral("termin zapłaty za fakturę.\nJeśli wpiszesz 0 to automatycznie\n"
                                       "pojawi się napis \"ZAPŁACONO\""));
    eUwagi = new QLineEdit(header);
    eUwagi->setObjectName(QStringLiteral("eUwagi"));
    eUwagi->setToolTip(QStringLiteral("Tutaj można wpisać uwagi dotyczące dokumentu..."));
    eIlekopii = new QSpinBox(header);
    eIlekopii->setObjectName(QStringLiteral("eIlekopii"));
    eIlekopii->setRange(1, 9);
    eIlekopii->setValue(1);
    btnDrukuj = new QPushButton(style()->standardIcon(QStyle::SP_DialogSaveButton), QStringLiteral("Drukuj"), header);
    btnDrukuj->setObjectName(QStringLiteral("btnDrukuj"));
    chkFPR = new QCheckBox(QStringLiteral("FPR"), header);
    chkFPR->setObjectName(QStringLiteral("chkFPR"));
    chkFPR->setToolTip(QStringLiteral("Naliczanie 0,1% na \nFundusz Promocji Rolnictwa"));

    // Fields that belong together share one cell of the panel, which wraps its cells into more rows
    // rather than cut a label or a field on a small screen.
    auto row = [header](std::initializer_list<QWidget *> widgets, QWidget *grows = nullptr) {
        auto *cell = new QWidget(header);
        auto *layout = new QHBoxLayout(cell);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);
        for (QWidget *w : widgets)
            layout->addWidget(w, w == grows ? 1 : 0);
        if (!grows)
            layout->addStretch(1);
        return cell;
    };
    eOdbiorca->setMinimumWidth(160);
    eNrFaktury->setMinimumWidth(110);
    eUwagi->setMinimumWidth(140);
    // The lists are as narrow as a few characters of their entries, never narrower.
    ePlatnosc->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ePlatnosc->setMinimumContentsLength(12);
    cbWydruki->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbWydruki->setMinimumContentsLength(14);
    auto *dni = new QLabel(QStringLiteral("dni"), header);
    QWidget *saleDates = row({eDataSprzedazy, eDataSprzedazy2, chkData2});
    QWidget *invoiceDate = row({eDataFaktury, chkTrzymajDate});
    QWidget *term = row({ePlatnosc, caption(header, QStringLiteral("Termin"), eTermin), eTermin, dni}, ePlatnosc);
    QWidget *copies = row({eIlekopii, btnDrukuj});
    QWidget *notes = row({eUwagi, chkFPR}, eUwagi);

    auto *fields = new FieldGrid(2, header);
    fields->setObjectName(QStringLiteral("pnlPola"));
    fields->addField(caption(header, QStringLiteral("Odbiorca"), eOdbiorca), eOdbiorca);
    fields->addField(caption(header, QStringLiteral("Numer faktury"), eNrFaktury), eNrFaktury);
    fields->addField(caption(header, QStringLiteral("Okres sprzedaży"), eDataSprzedazy), saleDates);
    fields->addField(caption(header, QStringLiteral("Data faktury"), eDataFaktury), invoiceDate);
    fields->addField(caption(header, QStringLiteral("Płatność"), ePlatnosc), term);
    fields->addField(caption(header, QStringLiteral("Uwagi"), eUwagi), notes);
    fields->addSideField(caption(header, QStringLiteral("Rodzaj wydruku"), cbWydruki), cbWydruki);
    fields->addSideField(caption(header, QStringLiteral("Ilość\negzemplarzy"), eIlekopii), copies);
    auto *layout = new QVBoxLayout(header);
    layout->setContentsMargins(10, 6, 10, 6);
    layout->addWidget(new FieldGridArea(fields, header));
}

void TfrmMain::buildBottomPanel(QWidget *bottom)
{
    auto *row = new QHBoxLayout(bottom);
    row->setContentsMargins(10, 6, 14, 6);
    btnPozycjaDodaj = bottomButton(bottom, QStringLiteral("btnPozycjaDodaj"), QStringLiteral("Dodaj (Ins)"),
                                   QStringLiteral("Naciśnij aby dodać pozycję dokumentu\nz listy towarów."));
    btnUsun = bottomButton(bottom, QStringLiteral("btnUsun"), QStringLiteral("Usuń (Del)"));
    btnZapisRejestr = bottomButton(bottom, QStringLiteral("btnZapisRejestr"), QStringLiteral("&Zapisz w rejestrze"),
                                   QStringLiteral("Ten przycisk powoduje zapisanie\npozycji dokumentu i nagłówka\n"
                                                  "do rejestru faktur :)"));
    LbSpeedButton2 = bottomButton(bottom, QStringLiteral("LbSpeedButton2"), QStringLiteral("&Towary"),
                                  QStringLiteral("Kartoteka towarów..."));
    btnPozycjaDodaj->setIcon(style()->standardIcon(QStyle::SP_FileDialogNewFolder));
    btnUsun->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    btnZapisRejestr->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    for (QPushButton *b : {btnPozycjaDodaj, btnUsun, btnZapisRejestr, LbSpeedButton2})
        row->addWidget(b);
    row->addStretch(1);

    Label7 = new QLabel(QStringLiteral("Wartość"), bottom);
    Label7->setObjectName(QStringLiteral("Label7"));
    lbWartosc = new LinkLabel(QLocale().toString(0.0, 'f', 2), bottom);
    lbWartosc->setObjectName(QStringLiteral("lbWartosc"));
    lbWartosc->setCursor(Qt::ArrowCursor);
    QFont totalFont = lbWartosc->font();
    totalFont.setPointSize(14);
    totalFont.setBold(true);
    lbWartosc->setFont(totalFont);
    lbWartosc->setMinimumWidth(120);
    lbWartosc->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(Label7);
    row->addWidget(lbWartosc);

    connect(btnPozycjaDodaj, &QPushButton::clicked, this, &TfrmMain::btnPozycjaDodajClick);
    connect(btnUsun, &QPushButton::clicked, this, &TfrmMain::btnUsunClick);
    connect(btnZapisRejestr, &QPushButton::clicked, this, &TfrmMain::btnZapisRejestrClick);
    connect(LbSpeedButton2, &QPushButton::clicked, this, &TfrmMain::LbSpeedButton2Click);
}

void TfrmMain::buildStatusBar()
{
    lblObliczenia = new LinkLabel(QStringLiteral("Obliczenia od cen netto"), statusBar());
    lblObliczenia->setObjectName(QStringLiteral("lblObliczenia"));
    lblObliczenia->setMaximumWidth(150);
    lblObliczenia->setMinimumWidth(150);
    connect(lblObliczenia, &LinkLabel::clicked, this, [this] { setObliczeniaBrutto(!ObliczeniaBrutto()); });
    lblNowaWersja = new QLabel(statusBar());
    lblNowaWersja->setObjectName(QStringLiteral("lblNowaWersja"));
    QFont bold = lblNowaWersja->font();
    bold.setBold(true);
    lblNowaWersja->setFont(bold);
    QPalette p = lblNowaWersja->palette();
    p.setColor(QPalette::WindowText, Qt::red);
    lblNowaWersja->setPalette(p);
    statusBar()->addWidget(lblObliczenia);
    statusBar()->addWidget(lblNowaWersja, 1);
}

void TfrmMain::buildPopupMenu()
{
    pmMain = new QMenu(this);
    pmMain->setObjectName(QStringLiteral("pmMain"));
    actObliczeniaBrutto = pmMain->addAction(QStringLiteral("Obliczenia od cen brutto"));
    actObliczeniaBrutto->setObjectName(QStringLiteral("actObliczeniaBrutto"));
    actObliczeniaBrutto->setCheckable(true);
    actKolumnyTabeli = pmMain->addAction(QStringLiteral("Kolumny tabeli"));
    actKolumnyTabeli->setObjectName(QStringLiteral("actKolumnyTabeli"));
    // The check mark shows the mode each time the menu opens.
    connect(pmMain, &QMenu::aboutToShow, this, [this] { actObliczeniaBrutto->setChecked(ObliczeniaBrutto()); });
    connect(actObliczeniaBrutto, &QAction::triggered, this, [this] { setObliczeniaBrutto(!ObliczeniaBrutto()); });
}

void TfrmMain::contextMenuEvent(QContextMenuEvent *event)
{
    pmMain->popup(event->globalPos());
    event->accept();
}

void TfrmMain::restoreStoredProperties()
{
    m_storage->restorePlacement(this);
    if (m_storage->hasProperty(QStringLiteral("eNrFaktury"), QStringLiteral("Text")))
        eNrFaktury->setText(m_storage->readProperty(QStringLiteral("eNrFaktury"), QStringLiteral("Text")));
    bool ok = false;
    const int copies = m_storage->readProperty(QStringLiteral("eIlekopii"), QStringLiteral("Value")).toInt(&ok);
    if (ok)
        eIlekopii->setValue(copies);
}

void TfrmMain::storeProperties()
{
    m_storage->savePlacement(this);
    m_storage->writeProperty(QStringLiteral("eNrFaktury"), QStringLiteral("Text"), eNrFaktury->text());
    // With no template list loaded there is no choice to keep, and the stored one must survive.
    if (cbWydruki->count() > 0)
        m_storage->writeProperty(QStringLiteral("cbWydruki"), QStringLiteral("Text"), cbWydruki->currentText());
    m_storage->writeProperty(QStringLiteral("eIlekopii"), QStringLiteral("Value"), QString::number(eIlekopii->value()));
}

void TfrmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_firstShowDone)
        return;
    m_firstShowDone = true;
    // The first showing's steps run once the window is on screen, so messages have a parent to sit on.
    QMetaObject::invokeMethod(this, &TfrmMain::FormShow, Qt::QueuedConnection);
}

void TfrmMain::FormShow()
{
    NV_TRACE("FormShow");
    // Every stored table opens through the structure check; a failure is shown and the rest still open.
    m_ctx.dm().openTables();
    applyReadOnly();
    // The archive folder of printouts; an existing folder of any letter case is the one.
    QDir().mkpath(m_ctx.dataFile(QStringLiteral("Wydruki")));

    m_ctx.dm().SprawdzIndeksy();
    WczytajWydruki();

    eDataSprzedazy->setDate(QDate::currentDate());
    eDataFaktury->setDate(QDate::currentDate());
    setObliczeniaBrutto(m_ctx.settings().readInteger(kMain, QStringLiteral("ObliczeniaBrutto"), 1) == 1);
    const int places = quantityDecimals(m_ctx.settings());
    m_lineModel->setDecimals(u"ILOSC", places, places);

    if (!m_arguments.isEmpty())
        OtworzPlik(m_arguments.first());
    if (updateCheckDue(m_ctx.settings(), QDate::currentDate()))
        tmAktualizacje->start();
    // The line prices are coupled by the document itself; the catalogue's are coupled here.
    attachProductHandlers(m_ctx.dm().tbTowary, document(), m_ctx.settings());
    emit firstShowDone();
}

void TfrmMain::applyReadOnly()
{
    if (!m_ctx.dm().readOnly())
        return;
    // The start-up message said why; the buttons say it again to whoever points at them.
    const QString why = QStringLiteral("Katalog danych jest tylko do odczytu.");
    for (QWidget *w : {static_cast<QWidget *>(btnZapisRejestr), static_cast<QWidget *>(btnKonfig)}) {
        w->setEnabled(false);
        w->setToolTip(why);
    }
}

bool TfrmMain::ObliczeniaBrutto() const
{
    return m_ctx.document().ObliczeniaBrutto();
}

void TfrmMain::setObliczeniaBrutto(bool value)
{
    NV_TRACE("ObliczeniaBrutto");
    // Every line is posted again in the new mode, the one being typed included.
    lineCommand([&] { document().setObliczeniaBrutto(value); });
}

void TfrmMain::setFormatDaty(const QString &format)
{
    if (format == m_formatDaty)
        return;
    m_formatDaty = format;
    m_ctx.setFormatDaty(format);
    eDataSprzedazy->setDisplayFormat(format);
}

void TfrmMain::OtworzPlik(const QString &path)
{
    NV_TRACE("OtworzPlik");
    qCDebug(lcTrace).noquote() << "fname = " + path;
    const QString extension = QFileInfo(path).suffix().toLower();
    try {
        if (extension == QLatin1String("frp")) {
            m_ctx.report().loadPrepared(path);
            PreviewWindow preview(m_ctx.report().prepared(), m_ctx.prompt(), this);
            preview.exec();
        } else {
            // A template opens in the designer; a name that does not exist yet starts a new template.
            openDesigner(m_ctx, path, this);
        }
    } catch (const report::FormatError &) {
        m_ctx.prompt().error(QStringLiteral("Nieprawidłowy format pliku..."), QStringLiteral("Błąd odczytu"));
    }
    QDir::setCurrent(m_ctx.KatalogProgramu());
}

void TfrmMain::WczytajWydruki()
{
    NV_TRACE("WczytajWydruki");
    m_listaWydrukow = readPrintList(m_ctx.dataFile(QStringLiteral("wydruki.txt")));
    const QSignalBlocker blocker(cbWydruki);
    cbWydruki->clear();
    for (const PrintType &t : m_listaWydrukow)
        cbWydruki->addItem(t.name);
    cbWydruki->setCurrentIndex(printListSelection(m_ctx.settings().readInteger(kMain, QStringLiteral("Wydruk"), 0),
                                                  static_cast<int>(m_listaWydrukow.size())));
}

void TfrmMain::btnDrukujClick()
{
    // A line still being typed is part of what is printed, as leaving the grid posts it.
    if (!lineCommand([&] { document().completeLine(); }))
        return;
    NorvataApplication::guarded([&] {
        const int selected = cbWydruki->currentIndex();
        const PrintType *type = selected >= 0 && selected < m_listaWydrukow.size() ? &m_listaWydrukow[selected] : nullptr;
        if (!prepareDocumentPrint(m_ctx, type))
            return false;
        if (previewWanted(m_ctx)) {
            PreviewWindow preview(m_ctx.report().prepared(), m_ctx.prompt(), this);
            preview.exec();
        } else if (!printOnCurrentPrinter(m_ctx.report().prepared(), eIlekopii->value())) {
            m_ctx.prompt().error(QStringLiteral("Nie udało się wydrukować dokumentu."));
        }
        return true;
    });
}

void TfrmMain::PokazNowaWersje()
{
    lblNowaWersja->setText(QStringLiteral("  Dostępna jest nowa wersja programu -> ") +
                           homePage(m_ctx.settings()).host());
}

void TfrmMain::btnKonfigClick()
{
    NV_TRACE("btnKonfigClick");
    // What is typed in a cell is part of the lines the calculation mode may recompute.
    grPozycje->commitEditor();
    TfrmKonfig dialog(m_ctx, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    WczytajWydruki();
    setFormatDaty(m_ctx.FormatDaty());
    m_lineModel->setDecimals(u"ILOSC", quantityDecimals(m_ctx.settings()), quantityDecimals(m_ctx.settings()));
}

void TfrmMain::tmAktualizacjeTimer()
{
    tmAktualizacje->stop();
    SprawdzAktualizacje();
    markUpdateChecked(m_ctx.settings(), QDate::currentDate());
}

void TfrmMain::SprawdzAktualizacje()
{
    NV_TRACE("SprawdzAktualizacje");
    if (m_webCheck)
        return; // one check a run
    m_webCheck = new WebCheck(webCheckParams(m_ctx.settings()));
    // The thread waits until the answer has been handled here.
    connect(m_webCheck, &WebCheck::WM_WERSJA, this, &TfrmMain::WM_WERSJA, Qt::BlockingQueuedConnection);
    m_webCheck->start();
}

void TfrmMain::WM_WERSJA(int wParam)
{
    NV_TRACE("WM_WERSJA");
    if (wParam == 0) {
        storeUpdateResult(m_ctx.settings(), true);
        WersjaAlert->popup(QStringLiteral("    Informacja"),
                           QStringLiteral("Dostępna jest nowa wersja\n programu Norvata.\n"
                                          "Kliknij tutaj, aby poznać szczegóły."),
                           30000);
        PokazNowaWersje();
    } else if (wParam == 1) {
        // A note already shown stays until the program ends.
        storeUpdateResult(m_ctx.settings(), false);
    }
}

void TfrmMain::btnPozycjaDodajClick()
{
    NV_TRACE("btnPozycjaDodajClick");
    grPozycje->commitEditor();
    // The dialog fills the new line; OK posts it, anything else drops it. An error on the way is swallowed
    // and the line then stays open in the grid for editing.
    try {
        document().addLine();
        TfrmTowary dialog(m_ctx, this);
        if (dialog.exec() == QDialog::Accepted)
            document().tbPozycje().post();
        else
            document().tbPozycje().cancel();
    } catch (const std::exception &e) {
        qWarning("Dodaj (Ins): %s", e.what());
    }
    grPozycje->setFocus();
}

void TfrmMain::LbSpeedButton2Click()
{
    NV_TRACE("LbSpeedButton2Click");
    // Browsing only: whatever the list closes with is ignored.
    TfrmKartotekaTowarow list(m_ctx, this);
    list.exec();
}

void TfrmMain::btnUsunClick()
{
    NV_TRACE("btnUsunClick");
    lineCommand([&] { document().deleteLine(); });
    grPozycje->setFocus();
}

void TfrmMain::lbWartoscClick()
{
    lineCommand([&] { document().completeLine(); });
}

bool TfrmMain::lineCommand(const std::function<void()> &command)
{
    // Buttons, labels and the keys the window takes leave a cell editor open: its text goes into the
    // row first, so that the command sees what was typed.
    grPozycje->commitEditor();
    return NorvataApplication::guarded([&] {
        command();
        return true;
    });
}

void TfrmMain::bindHeader()
{
    DocumentHeader &h = m_ctx.header();
    h.setSaver([this] { ZapiszRejestr(); });
    connect(&h, &DocumentHeader::changed, this, &TfrmMain::showHeader);
    connect(&h, &DocumentHeader::paymentFormsChanged, this, &TfrmMain::showPaymentForms);
    connect(btnNowy, &QToolButton::clicked, this, &TfrmMain::btnNowyClick);
    connect(actOdbiorca, &QAction::triggered, this, [this] { eOdbiorcaButtonClick(); });
    connect(eNrFaktury, &QLineEdit::textChanged, &h, &DocumentHeader::setNumer);
    connect(eDataSprzedazy, &QDateEdit::dateChanged, &h, &DocumentHeader::setDataSprzedazy);
    connect(eDataSprzedazy2, &QDateEdit::dateChanged, &h, [this, &h](QDate date) {
        h.setDataSprzedazy2(date == eDataSprzedazy2->minimumDate() ? QDate() : date);
    });
    connect(eDataFaktury, &QDateEdit::dateChanged, &h, &DocumentHeader::setDataFaktury);
    connect(chkData2, &QCheckBox::toggled, &h, &DocumentHeader::setDodatkowaData);
    connect(chkTrzymajDate, &QCheckBox::toggled, &h, &DocumentHeader::setTrzymajDate);
    connect(eTermin, &QSpinBox::valueChanged, &h, &DocumentHeader::setTermin);
    connect(eUwagi, &QLineEdit::textChanged, &h, &DocumentHeader::setUwagi);
    connect(eIlekopii, &QSpinBox::valueChanged, &h, &DocumentHeader::setIlekopii);

    // The payment field: typed text, a chosen entry, new text kept when the field is left, "Usuń".
    ePlatnosc->setInsertPolicy(QComboBox::NoInsert);
    connect(ePlatnosc, &QComboBox::editTextChanged, &h, &DocumentHeader::setPlatnosc);
    connect(ePlatnosc, &QComboBox::activated, &h, &DocumentHeader::selectPayment);
    pmPlatnosc = new QMenu(this);
    pmPlatnosc->setObjectName(QStringLiteral("pmPlatnosc"));
    connect(pmPlatnosc->addAction(QStringLiteral("Usuń")), &QAction::triggered, &h, &DocumentHeader::removePayment);
    for (QWidget *w : {static_cast<QWidget *>(ePlatnosc), static_cast<QWidget *>(ePlatnosc->lineEdit())}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this,
                [this, w](const QPoint &pos) { pmPlatnosc->popup(w->mapToGlobal(pos)); });
    }
    h.loadPaymentForms();
    showHeader();
}

void TfrmMain::showPaymentForms()
{
    const QSignalBlocker blocker(ePlatnosc);
    ePlatnosc->clear();
    ePlatnosc->addItems(m_ctx.header().paymentForms());
    showHeader();
}

void TfrmMain::showHeader()
{
    const DocumentHeader &h = m_ctx.header();
    const QSignalBlocker blockers[] = {
        QSignalBlocker(eOdbiorca),       QSignalBlocker(eNrFaktury),   QSignalBlocker(eDataSprzedazy),
        QSignalBlocker(eDataSprzedazy2), QSignalBlocker(eDataFaktury), QSignalBlocker(chkData2),
        QSignalBlocker(chkTrzymajDate),  QSignalBlocker(ePlatnosc),    QSignalBlocker(eTermin),
        QSignalBlocker(eUwagi),          QSignalBlocker(eIlekopii)};
    // Unchanged text is not written again, so the cursor of the field being typed in stays put.
    for (auto [edit, text] : {std::pair{eOdbiorca, h.odbiorca()}, {eNrFaktury, h.numer()}, {eUwagi, h.uwagi()}})
        if (edit->text() != text)
            edit->setText(text);
    for (auto [edit, date] : {std::pair{eDataSprzedazy, h.dataSprzedazy()},
                              {eDataSprzedazy2, h.dataSprzedazy2()},
                              {eDataFaktury, h.dataFaktury()}})
        if (date.isValid())
            edit->setDate(date);
    if (!h.dataSprzedazy2().isValid())
        eDataSprzedazy2->setDate(eDataSprzedazy2->minimumDate());
    chkData2->setChecked(h.dodatkowaData());
    eDataSprzedazy2->setVisible(h.dodatkowaData());
    chkTrzymajDate->setChecked(h.trzymajDate());
    eTermin->setValue(h.termin());
    eIlekopii->setValue(h.ilekopii());
    if (ePlatnosc->currentIndex() != h.platnoscIndex())
        ePlatnosc->setCurrentIndex(h.platnoscIndex());
    if (ePlatnosc->currentText() != h.platnosc())
        ePlatnosc->setEditText(h.platnosc());
}

void TfrmMain::btnNowyClick()
{
    // A line still being typed belongs to the document the question is about.
    if (!lineCommand([&] { document().completeLine(); }))
        return;
    NorvataApplication::guarded([&] { return m_ctx.header().btnNowyClick(); });
}

void TfrmMain::eOdbiorcaButtonClick(const QString &search)
{
    NV_TRACE("eOdbiorcaButtonClick");
    NorvataApplication::guarded([&] {
        TfrmListaKontrah list(m_ctx, this);
        if (!search.isEmpty())
            list.startSearch(search);
        if (list.exec() == QDialog::Accepted)
            m_ctx.header().customerPicked(m_ctx.dm().tbKontrah.field(QStringLiteral("SKROT")).asString());
        return true;
    });
}

void TfrmMain::btnRejestrClick()
{
    NV_TRACE("btnRejestrClick");
    // A line still being typed belongs to the document the register may replace.
    if (!lineCommand([&] { document().completeLine(); }))
        return;
    NorvataApplication::guarded([&] {
        TfrmRejestr browser(m_ctx, this);
        browser.exec();
        return true;
    });
    grPozycje->setFocus();
}

void TfrmMain::btnZapisRejestrClick()
{
    // What is typed in a cell belongs to the document being saved.
    grPozycje->commitEditor();
    ZapiszRejestr();
}

bool TfrmMain::ZapiszRejestr()
{
    bool saved = false;
    NorvataApplication::guarded([&] {
        saved = RegisterStore(m_ctx).ZapiszRejestr();
        return saved;
    });
    return saved;
}

void TfrmMain::lbwwwlinkClick()
{
    QDesktopServices::openUrl(homePage(m_ctx.settings()));
}

bool TfrmMain::eventFilter(QObject *watched, QEvent *event)
{
    // Leaving the payment field for another control keeps its new text; opening its drop-down list or
    // switching to another window is no leaving.
    if (event->type() == QEvent::FocusOut && (watched == ePlatnosc || watched == ePlatnosc->lineEdit())) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            m_ctx.header().leavePaymentField();
    }
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return QMainWindow::eventFilter(watched, event);
    auto *widget = static_cast<QWidget *>(watched);
    if (widget->window() != this)
        return QMainWindow::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    if (watched == eOdbiorca && eOdbiorcaKeyDown(key))
        return true;
    if (key->key() == Qt::Key_Insert && key->modifiers() == Qt::NoModifier) {
        btnPozycjaDodajClick();
        return true;
    }
    // Delete on the grid itself removes the line; inside a cell editor it edits the text.
    if (key->key() == Qt::Key_Delete && watched == grPozycje) {
        btnUsunClick();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

bool TfrmMain::eOdbiorcaKeyDown(QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool opens = (event->key() == Qt::Key_F2 && modifiers == Qt::NoModifier) ||
                       (event->key() == Qt::Key_Down && modifiers == Qt::AltModifier) ||
                       ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
                        modifiers == Qt::NoModifier && eOdbiorca->text().isEmpty());
    if (opens) {
        eOdbiorcaButtonClick();
        return true;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && modifiers == Qt::NoModifier) {
        focusNextChild(); // a customer is there: Enter goes on to the number
        return true;
    }
    // The field holds only a picked customer; what is typed in it starts the search in the list.
    const QString text = event->text();
    if (!(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) && text.size() == 1 &&
        text.front().isPrint() && !text.front().isSpace()) {
        eOdbiorcaButtonClick(text);
        return true;
    }
    return false;
}

void TfrmMain::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TfrmMain::dropEvent(QDropEvent *event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (!urls.isEmpty() && urls.first().isLocalFile()) {
        event->acceptProposedAction();
        OtworzPlik(urls.first().toLocalFile());
    }
}

bool TfrmMain::FormCloseQuery()
{
    NV_TRACE("FormCloseQuery");
    // A line still being typed belongs to the document the question below is about.
    if (!lineCommand([&] { document().completeLine(); }))
        return false;
    // Closing would lose an unsaved document without a word; it is asked about as "Nowa Faktura" asks.
    if (!document().Wartosc().isZero() && !document().Zapisany()) {
        const Prompt::Button answer =
            m_ctx.prompt().ask(Prompt::Icon::Question,
                               QStringLiteral("Dokument nie został zapisany.\r\nCzy chcesz go zapisać w rejestrze ?"),
                               Prompt::Button::Yes | Prompt::Button::No | static_cast<int>(Prompt::Button::Cancel));
        if (answer == Prompt::Button::Cancel)
            return false;
        // A save that failed has said why; the window stays, so that the document is not lost with it.
        if (answer == Prompt::Button::Yes && !ZapiszRejestr())
            return false;
    }
    m_ctx.header().storePaymentForms();
    grPozycje->saveColumnLayout(m_ctx.dataFile(QStringLiteral("pozycje.cfg")));
    return true;
}

void TfrmMain::FormClose()
{
    NV_TRACE("FormClose");
    m_ctx.settings().writeInteger(kMain, QStringLiteral("Wydruk"), cbWydruki->currentIndex());
    storeProperties();
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}
