#include "config/konfig.h"

#include "app/appcontext.h"
#include "app/header.h"
#include "core/prompt.h"
#include "data/datamodule.h"
#include "designer/designer.h"
#include "print/dodawaniezpliku.h"
#include "print/wydruki.h"
#include "report/error.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStringListModel>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The selected, focused entry's fill: the title bar blue, dark enough for a yellow name and a black
// description to read.
const QColor kSelectedFill(0x4F, 0x81, 0xBD);
const QColor kDescription(0x00, 0x80, 0x00);

QLabel *label(QWidget *parent, const QString &text, QWidget *buddy)
{
    auto *l = new QLabel(text, parent);
    l->setBuddy(buddy);
    return l;
}

template <typename W> W *named(QWidget *parent, const QString &name)
{
    auto *w = new W(parent);
    w->setObjectName(name);
    return w;
}

QCheckBox *check(QWidget *parent, const QString &name, const QString &caption, const QString &hint = {})
{
    auto *c = new QCheckBox(caption, parent);
    c->setObjectName(name);
    c->setToolTip(hint);
    return c;
}

QPushButton *button(QWidget *parent, const QString &name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

void tabOrder(std::initializer_list<QWidget *> widgets)
{
    const QWidget *previous = nullptr;
    for (QWidget *w : widgets) {
        if (previous)
            QWidget::setTabOrder(const_cast<QWidget *>(previous), w);
        previous = w;
    }
}

} // namespace

QFont WydrukiDelegate::nameFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
    font.setPointSize(9);
    font.setBold(true);
    return font;
}

void WydrukiDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const PrintType entry = parsePrintTypeLine(index.data(Qt::DisplayRole).toString());
    const bool current = (option.state & QStyle::State_Selected) && (option.state & QStyle::State_HasFocus);
    const QRect r = option.rect;
    painter->save();
    painter->fillRect(r, current ? kSelectedFill : QColor(Qt::white));
    QFont name = nameFont();
    painter->setFont(name);
    const QFontMetrics nameMetrics(name);
    painter->setPen(current ? QColor(Qt::yellow) : QColor(Qt::black));
    painter->drawText(QPoint(r.left() + 4, r.top() + 2 + nameMetrics.ascent()),
                      nameMetrics.elidedText(entry.name, Qt::ElideRight, r.width() - 8));
    QFont description = name;
    description.setBold(false);
    description.setPointSize(name.pointSize() - 2);
    const QFontMetrics descriptionMetrics(description);
    painter->setFont(description);
    painter->setPen(current ? QColor(Qt::black) : kDescription);
    const int second = r.top() + nameMetrics.boundingRect(QStringLiteral("ABCYASD")).height() + 2;
    painter->drawText(QPoint(r.left() + 4, second + descriptionMetrics.ascent()),
                      descriptionMetrics.elidedText(entry.description, Qt::ElideRight, r.width() - 8));
    painter->restore();
}

QSize WydrukiDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    return {QStyledItemDelegate::sizeHint(option, index).width(), 30};
}

TfrmKonfig::TfrmKonfig(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("frmKonfig"));
    setWindowTitle(QStringLiteral("Konfiguracja"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);

    PageControl1 = named<QTabWidget>(this, QStringLiteral("PageControl1"));
    const std::pair<QString, void (TfrmKonfig::*)(QWidget *)> pages[] = {
        {QStringLiteral("Ustawienia podstawowe"), &TfrmKonfig::buildPodstawowe},
        {QStringLiteral("Ustawienia c.d."), &TfrmKonfig::buildCd},
        {QStringLiteral("Dane firmy"), &TfrmKonfig::buildFirma},
        {QStringLiteral("Dostępne wydruki"), &TfrmKonfig::buildWydruki},
        {QStringLiteral("Administracja"), &TfrmKonfig::buildAdministracja}};
    for (const auto &[title, build] : pages) {
        auto *page = new QWidget(PageControl1);
        (this->*build)(page);
        PageControl1->addTab(page, title);
    }
    layout->addWidget(PageControl1, 1);

    btnAnuluj = button(this, QStringLiteral("btnAnuluj"), QStringLiteral("Anuluj"));
    btnZapisz = button(this, QStringLiteral("btnZapisz"), QStringLiteral("Zapisz"));
    btnZapisz->setDefault(true);
    auto *bar = new QHBoxLayout;
    bar->addWidget(btnAnuluj);
    bar->addStretch(1);
    bar->addWidget(btnZapisz);
    layout->addLayout(bar);
    // "Anuluj" stands on the left, but the Tab order reaches "Zapisz" first, as in every dialog.
    setTabOrder(btnZapisz, btnAnuluj);
    connect(btnAnuluj, &QPushButton::clicked, this, &TfrmKonfig::reject);
    connect(btnZapisz, &QPushButton::clicked, this, &TfrmKonfig::btnZapiszClick);

    m_loaded = WczytajKonfig(m_ctx);
    display(m_loaded);
    PageControl1->setCurrentIndex(2); // "Dane firmy"

    // A fixed dialog border, centred on the desktop.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    adjustSize();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TfrmKonfig::~TfrmKonfig() = default;

void TfrmKonfig::buildPodstawowe(QWidget *page)
{
    auto *grid = new QGridLayout(page);
    fmiejwyst = named<QLineEdit>(page, QStringLiteral("fmiejwyst"));
    fnazwisko = named<QLineEdit>(page, QStringLiteral("fnazwisko"));
    cbbFormatDaty = named<QComboBox>(page, QStringLiteral("cbbFormatDaty"));
    for (const DateFormatChoice &f : kDateFormats)
        cbbFormatDaty->addItem(QString::fromUtf8(f.sample));
    cbDomyslnaStawka = named<QComboBox>(page, QStringLiteral("cbDomyslnaStawka"));
    for (const char *rate : kDefaultRates)
        cbDomyslnaStawka->addItem(QString::fromLatin1(rate));
    fPKWIU = named<QLineEdit>(page, QStringLiteral("fPKWIU"));
    cbDomyslnaJm = named<QLineEdit>(page, QStringLiteral("cbDomyslnaJm"));
    eDisplayFormat = named<QSpinBox>(page, QStringLiteral("eDisplayFormat"));
    eDisplayFormat->setRange(0, 4);
    fKontrahMiejsc = named<QLineEdit>(page, QStringLiteral("fKontrahMiejsc"));
    cbBrutto = check(page, QStringLiteral("cbBrutto"), QStringLiteral("Obliczenia od cen brutto"));
    cbPodglad = check(page, QStringLiteral("cbPodglad"), QStringLiteral("Podgląd wydruku"));
    cbZapisWydrukow = check(page, QStringLiteral("cbZapisWydrukow"), QStringLiteral("Zapis wydruków do archiwum"));

    // Two label and field pairs a row.
    const std::pair<QString, QWidget *> fields[] = {
        {QStringLiteral("Miejsce wystawienia"), fmiejwyst},
        {QStringLiteral("Nazwisko osoby wystawiającej"), fnazwisko},
        {QStringLiteral("Format daty"), cbbFormatDaty},
        {QStringLiteral("Domyślna\nstawka VAT"), cbDomyslnaStawka},
        {QStringLiteral("Domyślny symbol PKWiU"), fPKWIU},
        {QStringLiteral("Domyślna\njednostka miary"), cbDomyslnaJm},
        {QStringLiteral("Format wyświetlania\nilości (miejsca po przecinku)"), eDisplayFormat},
        {QStringLiteral("Domyślny kod i miejscowość kontrahenta"), fKontrahMiejsc}};
    for (int i = 0; i < static_cast<int>(std::size(fields)); ++i) {
        const auto &[caption, field] = fields[i];
        QLabel *l = label(page, caption, field);
        if (field == fKontrahMiejsc) {
            l->setWordWrap(true); // the longest caption takes two lines
            l->setMinimumWidth(l->fontMetrics().horizontalAdvance(caption) * 2 / 3);
        }
        grid->addWidget(l, i / 2, i % 2 * 2);
        grid->addWidget(field, i / 2, i % 2 * 2 + 1);
    }
    grid->addWidget(cbBrutto, 4, 0, 1, 2);
    grid->addWidget(cbPodglad, 5, 0, 1, 2);
    grid->addWidget(cbZapisWydrukow, 6, 0, 1, 2);
    grid->setRowStretch(7, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    for (QWidget *w :
         {static_cast<QWidget *>(fmiejwyst), static_cast<QWidget *>(fnazwisko), static_cast<QWidget *>(fPKWIU),
          static_cast<QWidget *>(cbDomyslnaJm), static_cast<QWidget *>(fKontrahMiejsc)})
        w->setMinimumWidth(150);
    tabOrder({fmiejwyst, fnazwisko, cbbFormatDaty, cbDomyslnaStawka, fPKWIU, cbDomyslnaJm, eDisplayFormat,
              fKontrahMiejsc, cbBrutto, cbPodglad, cbZapisWydrukow});
}

void TfrmKonfig::buildCd(QWidget *page)
{
    auto *grid = new QGridLayout(page);
    const QString numberHint =
        QStringLiteral("Obsługiwane zmienne w numerach dokumentów\n%NUMER% - numer\n%MIES% - miesiąc\n%ROK% - rok");
    eNumerFormat = named<QLineEdit>(page, QStringLiteral("eNumerFormat"));
    eNumerFormat->setToolTip(numberHint);
    btnTestFormatNumeru = button(page, QStringLiteral("btnTestFormatNumeru"), QStringLiteral("TEST"));
    eTestNum = named<QLineEdit>(page, QStringLiteral("eTestNum"));
    eTestNum->setReadOnly(true);
    eNumerFaktury = named<QLineEdit>(page, QStringLiteral("eNumerFaktury"));
    eNumerFaktury->setToolTip(numberHint);
    eNumerFaktury->installEventFilter(this);
    cbAutoNum = check(page, QStringLiteral("cbAutoNum"), QStringLiteral("Automatyczna numeracja "));
    chkCenaInfo = check(page, QStringLiteral("chkCenaInfo"),
                        QStringLiteral("Cena netto i brutto na wydruku (wydruk musi obsługiwać tę opcję)"));
    chkDomyslnieFPR =
        check(page, QStringLiteral("chkDomyslnieFPR"), QStringLiteral("Domyślnie włączone naliczanie FPR"),
              QStringLiteral("Naliczanie i zapis do rejestru 0,1% wart. netto"));
    chkSposTerminPlat = check(page, QStringLiteral("chkSposTerminPlat"),
                              QStringLiteral("Termin płatności liczony od daty wystawienia faktury"),
                              QStringLiteral("Jeśli opcja wyłączona to termin płatności jest liczony\n"
                                             "od początku okresu sprzedaży"));
    chkDataSprzedazy2 =
        check(page, QStringLiteral("chkDataSprzedazy2"), QStringLiteral("Dodatkowe pole daty do okresu sprzedaży"));
    auto *variables =
        new QLabel(QStringLiteral("Zmienne do formatowania numeru dokumentu:\n%NUMER%  - numer dokumentu\n"
                                  "%ROK% - aktualny rok\n%MIES% - aktualny miesiąc"),
                   page);
    variables->setObjectName(QStringLiteral("lblZmienne"));

    grid->addWidget(label(page, QStringLiteral("Format numeru faktury"), eNumerFormat), 0, 0);
    grid->addWidget(eNumerFormat, 0, 1);
    grid->addWidget(btnTestFormatNumeru, 0, 2);
    grid->addWidget(eTestNum, 0, 3);
    grid->addWidget(label(page, QStringLiteral("Bieżący numer"), eNumerFaktury), 1, 0);
    grid->addWidget(eNumerFaktury, 1, 1);
    grid->addWidget(variables, 1, 2, 3, 2, Qt::AlignTop);
    grid->addWidget(cbAutoNum, 2, 0, 1, 2);
    grid->addWidget(chkCenaInfo, 4, 0, 1, 4);
    grid->addWidget(chkDomyslnieFPR, 5, 0, 1, 4);
    grid->addWidget(chkSposTerminPlat, 6, 0, 1, 4);
    grid->addWidget(chkDataSprzedazy2, 7, 0, 1, 4);
    grid->setRowStretch(8, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    connect(btnTestFormatNumeru, &QPushButton::clicked, this, &TfrmKonfig::btnTestFormatNumeruClick);
    tabOrder({eNumerFormat, btnTestFormatNumeru, eTestNum, eNumerFaktury, cbAutoNum, chkCenaInfo, chkDomyslnieFPR,
              chkSposTerminPlat, chkDataSprzedazy2});
}

void TfrmKonfig::buildFirma(QWidget *page)
{
    auto *grid = new QGridLayout(page);
    fNazwa = named<QLineEdit>(page, QStringLiteral("fNazwa"));
    fmiejsc = named<QLineEdit>(page, QStringLiteral("fmiejsc"));
    fadres = named<QLineEdit>(page, QStringLiteral("fadres"));
    fnip = named<QLineEdit>(page, QStringLiteral("fnip"));
    QFont bold = fnip->font();
    bold.setBold(true);
    fnip->setFont(bold);
    fbank = named<QLineEdit>(page, QStringLiteral("fbank"));
    fkonto = named<QLineEdit>(page, QStringLiteral("fkonto"));
    chkMalyPodatnik = check(page, QStringLiteral("chkMalyPodatnik"), QStringLiteral("Mały podatnik"));
    const std::pair<QString, QLineEdit *> rows[] = {
        {QStringLiteral("Nazwa firmy"), fNazwa}, {QStringLiteral("Kod pocztowy i miejscowość"), fmiejsc},
        {QStringLiteral("Adres"), fadres},       {QStringLiteral("Numer identyfikacyjny"), fnip},
        {QStringLiteral("Bank"), fbank},         {QStringLiteral("Nr rachunku"), fkonto}};
    int row = 0;
    for (const auto &[caption, edit] : rows) {
        grid->addWidget(label(page, caption, edit), row, 0);
        grid->addWidget(edit, row++, 1);
    }
    grid->addWidget(chkMalyPodatnik, row++, 1);
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(1, 1);
}

void TfrmKonfig::buildWydruki(QWidget *page)
{
    auto *row = new QHBoxLayout(page);
    lbWydruki = named<QListView>(page, QStringLiteral("lbWydruki"));
    m_wydruki = new QStringListModel(this);
    lbWydruki->setModel(m_wydruki);
    lbWydruki->setItemDelegate(new WydrukiDelegate(lbWydruki));
    lbWydruki->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lbWydruki->setUniformItemSizes(true);
    lbWydruki->setToolTip(QStringLiteral("Insert - dodaj z pliku, Delete - usuń z listy, Enter - popraw"));
    lbWydruki->installEventFilter(this);
    QPalette p = lbWydruki->palette();
    p.setColor(QPalette::Base, Qt::white);
    lbWydruki->setPalette(p);
    btnEdytor = button(page, QStringLiteral("btnEdytor"), QStringLiteral("Popraw (Edytor wydruku)"));
    btnDodajWydruk = button(page, QStringLiteral("btnDodajWydruk"), QStringLiteral("Dodaj z pliku"));
    btnUsunWydruk = button(page, QStringLiteral("btnUsunWydruk"), QStringLiteral("Usuń z listy"));
    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {btnEdytor, btnDodajWydruk, btnUsunWydruk})
        buttons->addWidget(b);
    buttons->addStretch(1);
    row->addWidget(lbWydruki, 1);
    row->addLayout(buttons);
    connect(btnEdytor, &QPushButton::clicked, this, &TfrmKonfig::btnEdytorClick);
    connect(btnDodajWydruk, &QPushButton::clicked, this, &TfrmKonfig::btnDodajWydrukClick);
    connect(btnUsunWydruk, &QPushButton::clicked, this, &TfrmKonfig::btnUsunWydrukClick);
}

void TfrmKonfig::buildAdministracja(QWidget *page)
{
    auto *column = new QVBoxLayout(page);
    btnIndeksy = button(page, QStringLiteral("btnIndeksy"), QStringLiteral("Odtworzenie indeksów"));
    btnIndeksy->setToolTip(QStringLiteral("Tworzy od nowa pliki indeksów towarów, kontrahentów i rejestru faktur"));
    chkPelnyEkran =
        check(page, QStringLiteral("chkPelnyEkran"), QStringLiteral("Uruchamiaj program na pełnym ekranie"));
    column->addWidget(btnIndeksy, 0, Qt::AlignLeft);
    column->addWidget(chkPelnyEkran);
    column->addStretch(1);
    connect(btnIndeksy, &QPushButton::clicked, this, &TfrmKonfig::btnIndeksyClick);
}

QLineEdit *TfrmKonfig::textField(const QString &name) const
{
    return findChild<QLineEdit *>(name);
}

void TfrmKonfig::display(const Options &o)
{
    m_wydruki->setStringList(o.wydruki);
    for (const QString &field : Options::textFields())
        textField(field)->setText(o.text(field));
    cbPodglad->setChecked(o.podglad);
    cbBrutto->setChecked(o.obliczeniaBrutto);
    cbZapisWydrukow->setChecked(o.zapisWydrukow);
    cbDomyslnaStawka->setCurrentIndex(cbDomyslnaStawka->findText(o.stawka));
    if (o.stawka.isEmpty())
        cbDomyslnaStawka->setCurrentIndex(-1);
    cbDomyslnaJm->setText(o.domyslnaJm);
    eDisplayFormat->setValue(o.iloscFormat);
    eNumerFaktury->setText(o.numerFaktury);
    eNumerFormat->setText(o.formatNumeru);
    cbAutoNum->setChecked(o.autoNumeracja);
    chkMalyPodatnik->setChecked(o.malyPodatnik);
    chkDomyslnieFPR->setChecked(o.naliczajFPR);
    chkSposTerminPlat->setChecked(o.sposobTerminu);
    chkDataSprzedazy2->setChecked(o.dataSprzedazy2);
    chkPelnyEkran->setChecked(o.pelnyEkran);
    cbbFormatDaty->setCurrentIndex(o.formatDaty);
    chkCenaInfo->setChecked(o.cenaInfo);
}

Options TfrmKonfig::values() const
{
    Options o;
    o.wydruki = m_wydruki->stringList();
    for (const QString &field : Options::textFields())
        o.texts << textField(field)->text();
    o.domyslnaJm = cbDomyslnaJm->text();
    o.obliczeniaBrutto = cbBrutto->isChecked();
    o.podglad = cbPodglad->isChecked();
    o.zapisWydrukow = cbZapisWydrukow->isChecked();
    o.formatDaty = cbbFormatDaty->currentIndex();
    o.stawka = cbDomyslnaStawka->currentIndex() >= 0 ? cbDomyslnaStawka->currentText() : QString();
    o.iloscFormat = eDisplayFormat->value();
    o.numerFaktury = eNumerFaktury->text();
    o.formatNumeru = eNumerFormat->text();
    o.autoNumeracja = cbAutoNum->isChecked();
    o.cenaInfo = chkCenaInfo->isChecked();
    o.malyPodatnik = chkMalyPodatnik->isChecked();
    o.naliczajFPR = chkDomyslnieFPR->isChecked();
    o.sposobTerminu = chkSposTerminPlat->isChecked();
    o.dataSprzedazy2 = chkDataSprzedazy2->isChecked();
    o.pelnyEkran = chkPelnyEkran->isChecked();
    return o;
}

void TfrmKonfig::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    // The list is read again as the dialog appears, and that is what the dialog compares against.
    m_wydruki->setStringList(readPrintListLines(m_ctx.dataFile(QStringLiteral("wydruki.txt"))));
    m_loaded.wydruki = m_wydruki->stringList();
}

void TfrmKonfig::btnZapiszClick()
{
    QString error;
    if (!ZapiszKonfig(m_ctx, values(), &error)) {
        m_ctx.prompt().error(error);
        return;
    }
    accept();
}

void TfrmKonfig::reject()
{
    if (values() != m_loaded &&
        m_ctx.prompt().ask(Prompt::Icon::Question,
                           QStringLiteral("Zmiany w konfiguracji nie zostały zapisane.\r\nCzy na pewno je porzucić?"),
                           Prompt::Button::Yes | Prompt::Button::No) != Prompt::Button::Yes)
        return;
    QDialog::reject();
}

void TfrmKonfig::btnTestFormatNumeruClick()
{
    eTestNum->setText(m_ctx.header().FormatujNumer(eNumerFormat->text(), 1234));
}

void TfrmKonfig::btnEdytorClick()
{
    // The selected entry's file from the data directory; with nothing selected, what the engine holds.
    QString file;
    const QModelIndex current = lbWydruki->currentIndex();
    if (current.isValid())
        file = m_ctx.dataFile(parsePrintTypeLine(current.data().toString()).fileName());
    try {
        openDesigner(m_ctx, file, this);
    } catch (const report::FormatError &) {
        m_ctx.prompt().error(QStringLiteral("Nieprawidłowy format pliku..."), QStringLiteral("Błąd odczytu"));
    }
}

void TfrmKonfig::btnDodajWydrukClick()
{
    TfrmDodajWydruk dialog(m_ctx, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const int row = m_wydruki->rowCount();
    m_wydruki->insertRows(row, 1);
    m_wydruki->setData(m_wydruki->index(row), dialog.line());
    lbWydruki->setCurrentIndex(m_wydruki->index(row));
}

void TfrmKonfig::btnUsunWydrukClick()
{
    const QModelIndex current = lbWydruki->currentIndex();
    if (current.isValid())
        m_wydruki->removeRows(current.row(), 1);
}

void TfrmKonfig::btnIndeksyClick()
{
    // Each index file rebuilt moves the bar on; the rebuild itself reports what went wrong.
    const int steps = static_cast<int>(TDM::indexFiles().size());
    QProgressDialog progress(QStringLiteral("Odtwarzanie indeksów..."), QString(), 0, steps, this);
    progress.setObjectName(QStringLiteral("dlgIndeksy"));
    progress.setWindowTitle(QStringLiteral("Odtworzenie indeksów"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    progress.setValue(0);
    TDM &dm = m_ctx.dm();
    const auto previous = dm.onAction;
    int done = 0;
    dm.onAction = [&](const QString &action) {
        if (previous)
            previous(action);
        progress.setLabelText(action);
        progress.setValue(std::min(++done, steps));
    };
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        dm.OdtworzIndeksy();
    } catch (...) {
        QApplication::restoreOverrideCursor();
        dm.onAction = previous;
        throw;
    }
    QApplication::restoreOverrideCursor();
    dm.onAction = previous;
    progress.setValue(steps);
}

bool TfrmKonfig::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // "Bieżący numer" takes digits, backspace and tab; other typed characters are dropped. Keys
        // that type nothing (arrows, Delete, Ctrl+V) keep their usual meaning.
        if (watched == eNumerFaktury) {
            const QString text = key->text();
            if (!text.isEmpty() && text.at(0).unicode() >= 0x20 && !(text.at(0) >= u'0' && text.at(0) <= u'9'))
                return true;
        }
        if (watched == lbWydruki && key->modifiers() == Qt::NoModifier) {
            switch (key->key()) {
            case Qt::Key_Insert:
                btnDodajWydrukClick();
                return true;
            case Qt::Key_Delete:
                btnUsunWydrukClick();
                return true;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                btnEdytorClick();
                return true;
            default:
                break;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}
