/*
 * Shows a payment dialog for one register record, and Settlement prepares that record while the
 * dialog is being built. Its texts fill two white heading lines, its amounts the starting value,
 * the red remaining amount and an editable proposal. Zapisz parses the typed amount and hands it
 * to Settlement before closing with OK, and Anuluj only rejects. Amounts are shown with the
 * locale's decimal point, while parsing accepts either a point or a comma.
 */
#include "register/fRozliczenie.h"

#include "app/appcontext.h"
#include "core/prompt.h"
#include "register/settlement.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

// A bold label, optionally underlined, whose text colour is set through the WindowText role of its
// own palette.
QLabel *styledLabel(QWidget *parent, const char *name, bool underline, const QColor &color)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    QFont f = l->font();
    f.setBold(true);
    f.setUnderline(underline);
    l->setFont(f);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, color);
    l->setPalette(p);
    return l;
}

} // namespace

TfrmRozliczenie::TfrmRozliczenie(AppContext &context, data::Table &rejestr, QWidget *parent)
    : QDialog(parent), m_ctx(context), m_settlement(std::make_unique<Settlement>(rejestr))
{
    setObjectName(QStringLiteral("frmRozliczenie"));
    setWindowTitle(QStringLiteral("Rozliczenie"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    auto *top = new QFrame(this);
    // A frame paints its background only with autoFillBackground set, so the white heading band
    // needs it.
    top->setAutoFillBackground(true);
    QPalette white = top->palette();
    white.setColor(QPalette::Window, Qt::white);
    top->setPalette(white);
    auto *topLayout = new QVBoxLayout(top);
    lblOpis1 = styledLabel(top, "lblOpis1", false, Qt::black);
    lblOpis2 = styledLabel(top, "lblOpis2", false, Qt::black);
    topLayout->addWidget(lblOpis1);
    topLayout->addWidget(lblOpis2);
    layout->addWidget(top);

    auto *body = new QGridLayout;
    body->setContentsMargins(12, 6, 12, 0);
    lbWartosc = styledLabel(this, "lbWartosc", true, Qt::black);
    lblDoZaplaty = styledLabel(this, "lblDoZaplaty", true, Qt::red);
    edtKwota = new QLineEdit(this);
    edtKwota->setObjectName(QStringLiteral("edtKwota"));
    edtKwota->setMaxLength(16);
    edtKwota->setAlignment(Qt::AlignRight);
    // A money box: a sign, digits and two decimals with either separator; a negative proposal stays.
    edtKwota->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("-?[0-9]{0,13}([.,][0-9]{0,2})?")), edtKwota));
    auto *wplata = new QLabel(QStringLiteral("&Wpłata"), this);
    wplata->setBuddy(edtKwota);
    body->addWidget(lbWartosc, 0, 0, 1, 2);
    body->addWidget(lblDoZaplaty, 1, 0, 1, 2);
    body->addWidget(wplata, 2, 0);
    body->addWidget(edtKwota, 2, 1);
    layout->addLayout(body);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(12, 6, 12, 0);
    BitBtn2 = new QPushButton(QStringLiteral("Zapisz"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setDefault(true);
    BitBtn1 = new QPushButton(QStringLiteral("Anuluj"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    // Anuluj is not auto-default, so Enter in the amount box presses Zapisz, the default button.
    BitBtn1->setAutoDefault(false);
    buttons->addStretch(1);
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BitBtn1);
    layout->addLayout(buttons);
    connect(BitBtn2, &QPushButton::clicked, this, &TfrmRozliczenie::RecordPayment);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);

    // prepare() runs before any getter is read, since the heading texts, the amounts and the
    // proposal all come from it.
    m_settlement->prepare();
    const QChar point = QLocale().decimalPoint().at(0);
    lblOpis1->setText(m_settlement->opis1());
    lblOpis2->setText(m_settlement->opis2());
    lbWartosc->setText(QStringLiteral("Wartość początkowa: ") +
                       Settlement::formatAmount(m_settlement->wartpot(), point));
    lblDoZaplaty->setText(QStringLiteral("Pozostało do zapłaty:") +
                          Settlement::formatAmount(m_settlement->remaining(), point));
    // The proposal is the remaining amount with two decimals and the locale separator, and it is
    // selected so typing replaces it. The validator takes either separator, so a proposal written
    // with a comma passes as well.
    edtKwota->setText(m_settlement->remaining().toString(2, point));
    edtKwota->selectAll();
    edtKwota->setFocus();
    // Width is at least 340 pixels and height is what the layout needs; neither can then be
    // changed by the user.
    setFixedSize(sizeHint().expandedTo(QSize(340, 0)));
}

TfrmRozliczenie::~TfrmRozliczenie() = default;

void TfrmRozliczenie::RecordPayment()
{
    QString typed = edtKwota->text().trimmed();
    // The comma becomes a point before parsing, so 12,50 is parsed as 12.50.
    typed.replace(u',', u'.');
    // An empty box or a lone minus sign, both of which the validator lets through, count as a
    // payment of zero rather than as an error.
    const auto amount = typed.isEmpty() || typed == u"-"_qs ? std::optional<Money>(Money()) : Money::parse(typed);
    // Text the parser rejects keeps the dialog open, with a warning that quotes what was typed.
    if (!amount) {
        m_ctx.prompt().warning(QStringLiteral("%1\r\nnie jest poprawnym zapisem wartości.").arg(edtKwota->text()));
        return;
    }
    // If recording throws, accept() is not reached and the exception leaves this method for the
    // caller to handle.
    m_settlement->RecordPayment(*amount);
    accept();
}
