/*
 * Keeps the register browser's state apart from any window: the filter parts, the footer sums and
 * the actions on the current document, all on the data module's tbRejestr handle. Every filter
 * change goes through ApplyFilter, which rebuilds the whole xBase filter from DateField, DateFrom,
 * DateTo and PaymentMode and then recomputes the sums. Document actions first check that the
 * handle stands on a record, then ask the user or call RegisterStore.
 */
#include "register/registerview.h"

#include "app/appcontext.h"
#include "app/document.h"
#include "app/registerstore.h"
#include "core/prompt.h"
#include "core/trace.h"
#include "data/FieldByNamHack.h"
#include "data/datamodule.h"
#include "data/dbffile.h"
#include "data/table.h"
#include "data/writelock.h"

#include "core/dates.h"

// A function-local static built on the first call. Its order is the footer's order and the order
// of the entries in m_sums.
const QStringList &RegisterView::footerFields()
{
    static const QStringList fields{QStringLiteral("SILOSC"), QStringLiteral("FPR"), QStringLiteral("WARTPOT"),
                                    QStringLiteral("NETTO"), QStringLiteral("WARTOSC")};
    return fields;
}

RegisterView::RegisterView(AppContext &context) : m_ctx(context) {}

data::Table &RegisterView::table() const
{
    return m_ctx.dm().tbRejestr;
}

void RegisterView::open(const QString &orderName)
{
    setOrderName(orderName);
    // The date part is cleared and the payment mode set to 0 through SetPaymentFilter, which
    // applies the filter and computes the sums.
    DateField.clear();
    SetPaymentFilter(0);
}

void RegisterView::close()
{
    data::Table &t = table();
    if (!t.isOpen())
        return;
    t.setFilter({});
    // Tag 1 rather than 0, so the handle is left in the index's first order.
    t.setOrder(1);
}

QStringList RegisterView::orderNames() const
{
    QStringList names;
    const data::Table &t = table();
    // Tags are numbered from 1, so order 0, no tag, never appears in the list.
    for (int tag = 1; tag <= t.tagCount(); ++tag)
        names << t.tagName(tag);
    return names;
}

QString RegisterView::orderName() const
{
    return table().tagName(table().order());
}

void RegisterView::setOrderName(const QString &name)
{
    table().setOrder(name);
}

QString RegisterView::filterExpression(const QString &dateField, QDate from, QDate to, int paymentMode)
{
    QString expression;
    if (!dateField.isEmpty()) {
        // Both %s markers are replaced by the field name. For DATAF the text becomes
        // DTOS(DATAF)>="…" .AND. DTOS(DATAF)<="…", with the two DateToDtos texts inside the
        // quotes.
        expression = QStringLiteral("DTOS(%s)>=\"") + DateToDtos(from) + QStringLiteral("\" .AND. DTOS(%s)<=\"") +
                     DateToDtos(to) + u'"';
        expression.replace(QStringLiteral("%s"), dateField);
    }
    QString payment;
    if (paymentMode == 1)
        payment = QStringLiteral("ROZLICZ=.T.");
    else if (paymentMode == 2)
        payment = QStringLiteral("ROZLICZ = .F.");
    // The payment part is joined with .AND.: mode 2 with no date part gives just ROZLICZ = .F.,
    // and mode 0 with no date part gives an empty filter.
    if (!payment.isEmpty())
        expression = expression.isEmpty() ? payment : expression + QStringLiteral(" .AND. ") + payment;
    return expression;
}

void RegisterView::ApplyFilter()
{
    NV_TRACE("ApplyFilter");
    // The context's report dates change only when there is a date part; removing it leaves them at
    // the last filtered range.
    if (!DateField.isEmpty()) {
        m_ctx.setRejestrData1(DateFrom);
        m_ctx.setRejestrData2(DateTo);
    }
    table().setFilter(filterExpression(DateField, DateFrom, DateTo, PaymentMode));
    RecalcSums();
}

void RegisterView::RecalcSums()
{
    NV_TRACE("RecalcSums");
    m_sums.clear();
    data::Table &t = table();
    // The position is taken first because the summing walk moves the handle from the first record
    // to past the end.
    const bool wasPastEnd = t.eof();
    const std::uint32_t current = t.recNo();

    const IFieldList lookup = CreateFieldList(t, QStringLiteral("tbRejestr"));
    std::vector<data::Field> fields;
    for (const QString &name : footerFields()) {
        // Each footer field is looked up once by name before the walk, not once per record, and
        // m_sums gets a zero entry in the same order.
        fields.push_back(lookup->Get(name));
        m_sums.append({name, Money()});
    }
    // Every record the filter lets through adds to each footer sum; NETTO values of 100.00 and
    // 50.50 on two records give 150.50.
    for (t.first(); !t.eof(); t.next())
        for (size_t i = 0; i < fields.size(); ++i)
            m_sums[qsizetype(i)].value += fields[i].asMoney();

    // A handle that was past the end goes to record 0, not back to a real record number.
    if (wasPastEnd)
        t.goTo(0);
    else
        t.goTo(current);
}

void RegisterView::SetPaymentFilter(int mode)
{
    // An out-of-range mode such as 3 keeps the old mode but still reapplies the filter and the
    // sums.
    if (mode >= 0 && mode <= 2)
        PaymentMode = mode;
    ApplyFilter();
}

void RegisterView::filterByDate(int item, QDate from, QDate to)
{
    // Any item other than 1 filters on DATAF.
    DateField = item == 1 ? QStringLiteral("DATAPLAT") : QStringLiteral("DATAF");
    DateFrom = from;
    DateTo = to;
    ApplyFilter();
}

void RegisterView::removeDateFilter()
{
    DateField.clear();
    ApplyFilter();
}

Money RegisterView::sum(const QString &field) const
{
    // The field name is matched without regard to case, so "netto" finds NETTO.
    for (const Sum &s : m_sums)
        if (s.field.compare(field, Qt::CaseInsensitive) == 0)
            return s.value;
    return {};
}

QString RegisterView::footerText(Money value, QChar decimalPoint)
{
    // Pads on the left to at least five characters, so a value shown as 0.00 becomes " 0.00";
    // longer texts are not cut.
    return value.toString(2, decimalPoint).rightJustified(5, u' ');
}

bool RegisterView::hasDocument() const
{
    const data::Table &t = table();
    // Record number 0 counts as no document, as after RecalcSums has returned a handle that was
    // past the end.
    return t.isOpen() && !t.eof() && t.recNo() > 0;
}

bool RegisterView::OpenInEditor()
{
    if (!hasDocument())
        return false;
    Document &doc = m_ctx.document();
    // The document in the editor would be replaced: an unsaved one is asked about as "Nowa Faktura" asks.
    if (!doc.Wartosc().isZero() && !doc.Zapisany()) {
        // Only a non-zero document that the editor has not saved is asked about; a zero-value
        // document is replaced without a question.
        const Prompt::Button answer =
            m_ctx.prompt().ask(Prompt::Icon::Question,
                               QStringLiteral("Dokument nie został zapisany.\r\nCzy chcesz go zapisać w rejestrze ?"),
                               Prompt::Button::Yes | Prompt::Button::No | static_cast<int>(Prompt::Button::Cancel));
        if (answer == Prompt::Button::Cancel)
            return false;
        // Yes saves through RegisterStore, and a save that returns false cancels the load.
        if (answer == Prompt::Button::Yes && !RegisterStore(m_ctx).ZapiszRejestr())
            return false;
    }
    RegisterStore(m_ctx).OpenInEditor();
    return true;
}

bool RegisterView::DeleteDocument()
{
    if (!hasDocument())
        return false;
    if (m_ctx.prompt().ask(Prompt::Icon::Question, QStringLiteral("Usunąć dokument?"),
                           Prompt::Button::Ok | Prompt::Button::Cancel,
                           QStringLiteral("Usuwanie...")) != Prompt::Button::Ok)
        return false;
    RegisterStore(m_ctx).DeleteDocument(table());
    return true;
}

void RegisterView::RemoveSettlement()
{
    if (!hasDocument())
        return;
    data::Table &t = table();
    // The directory write lock is held across the edit and post, and the guard releases it even
    // when an exception escapes.
    const data::WriteLock lock(t.file()->directoryLock());
    t.edit();
    try {
        t.field(QStringLiteral("ZAPLACONO")).setMoney(Money());
        t.field(QStringLiteral("DATAROZ")).setDate(QDate());
        t.field(QStringLiteral("ROZLICZ")).setBool(false);
        t.post();
    } catch (...) {
        // Any failure cancels the edit, so the handle is back to browsing before the exception
        // goes on to the caller.
        t.cancel();
        throw;
    }
}
