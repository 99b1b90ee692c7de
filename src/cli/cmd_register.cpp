// norvata-cli register and pay: the register browser's filter, order and sums, and a payment, without a
// window.
#include "app/appcontext.h"
#include "app/registerstore.h"
#include "cli/cli.h"
#include "cli/session.h"
#include "config/settings.h"
#include "data/datamodule.h"
#include "data/engineerror.h"
#include "data/table.h"
#include "register/registerview.h"
#include "register/settlement.h"

namespace {

QString csvCell(QString s)
{
    if (s.contains(u';') || s.contains(u'"') || s.contains(u'\n') || s.contains(u'\r'))
        return u'"' + s.replace(u'"', QStringLiteral("\"\"")) + u'"';
    return s;
}

QString dateCell(const data::Field &f)
{
    const QDate d = f.asDate();
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

QString amountCell(const data::Field &f)
{
    return f.asMoney().toString(2);
}

QDate isoDate(const QString &text)
{
    return QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
}

} // namespace

int runRegister(CliContext &ctx, const QStringList &args)
{
    QString from, to, field = QStringLiteral("DATAF"), order;
    bool fieldGiven = false;
    int mode = 0;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        auto value = [&](QString &out) {
            if (i + 1 >= args.size())
                return false;
            out = args[++i];
            return true;
        };
        if (a == u"--from"_qs) {
            if (!value(from))
                return usageError(ctx, QStringLiteral("register: --from needs a date yyyy-MM-dd"));
        } else if (a == u"--to"_qs) {
            if (!value(to))
                return usageError(ctx, QStringLiteral("register: --to needs a date yyyy-MM-dd"));
        } else if (a == u"--field"_qs) {
            if (!value(field) || (field != u"DATAF"_qs && field != u"DATAPLAT"_qs))
                return usageError(ctx, QStringLiteral("register: --field takes DATAF or DATAPLAT"));
            fieldGiven = true;
        } else if (a == u"--paid"_qs || a == u"--unpaid"_qs) {
            if (mode != 0)
                return usageError(ctx, QStringLiteral("register: give --paid or --unpaid, not both"));
            mode = a == u"--paid"_qs ? 1 : 2;
        } else if (a == u"--order"_qs) {
            if (!value(order))
                return usageError(ctx, QStringLiteral("register: --order needs a tag name"));
        } else {
            return usageError(ctx, QStringLiteral("register: unknown argument ") + a);
        }
    }
    if (from.isEmpty() != to.isEmpty() || (fieldGiven && from.isEmpty()))
        return usageError(ctx, QStringLiteral("register: --from and --to go together (with --field)"));
    const QDate dateFrom = isoDate(from), dateTo = isoDate(to);
    if (!from.isEmpty() && (!dateFrom.isValid() || !dateTo.isValid()))
        return usageError(ctx, QStringLiteral("register: dates are written yyyy-MM-dd"));

    CliSession session(ctx);
    if (!session.open())
        return ExitFailed;
    AppContext &app = session.app();
    RegisterView view(app);
    if (order.isEmpty())
        order = app.settings().readString(QStringLiteral("frmRejestr"), QStringLiteral("PORZADEK"), u"DATA"_qs);
    try {
        view.open(order);
        if (view.table().order() == 0 && !order.isEmpty()) {
            ctx.err << "norvata-cli register: rejestr nie ma porządku " << order
                    << " (są: " << view.orderNames().join(u", "_qs) << ")\n";
            return ExitUsage;
        }
        view.PaymentMode = mode;
        if (!from.isEmpty())
            view.filterByDate(field == u"DATAPLAT"_qs ? 1 : 0, dateFrom, dateTo);
        else
            view.ApplyFilter();

        data::Table &t = view.table();
        ctx.out << "NUMER;DATAF;DATAS;KONTRAH;WARTOSC;WARTPOT;ZAPLACONO;ROZLICZ;DATAROZ\n";
        for (t.first(); !t.eof(); t.next()) {
            ctx.out << csvCell(t.field(u"NUMER"_qs).asString()) << ';' << dateCell(t.field(u"DATAF"_qs)) << ';'
                    << dateCell(t.field(u"DATAS"_qs)) << ';' << csvCell(t.field(u"KONTRAH"_qs).asString()) << ';'
                    << amountCell(t.field(u"WARTOSC"_qs)) << ';' << amountCell(t.field(u"WARTPOT"_qs)) << ';'
                    << amountCell(t.field(u"ZAPLACONO"_qs)) << ';' << (t.field(u"ROZLICZ"_qs).asBool() ? 'T' : 'F')
                    << ';' << dateCell(t.field(u"DATAROZ"_qs)) << '\n';
        }
        ctx.out << "SUMY";
        for (const RegisterView::Sum &s : view.SumsList())
            ctx.out << ';' << s.value.toString(2);
        ctx.out << '\n';
    } catch (const data::EngineError &e) {
        ctx.err << "Błąd: " << e.message() << '\n';
        return ExitFailed;
    }
    return ExitOk;
}

int runPay(CliContext &ctx, const QStringList &args)
{
    if (args.size() != 2)
        return usageError(ctx, QStringLiteral("pay: give the document number and the amount"));
    const QString numer = args[0];
    QString typed = args[1].trimmed();
    // An amount as the settlement's money box takes it: two decimals at most, either separator.
    const auto amount = Money::parse(typed, typed.contains(u',') ? u',' : u'.');
    const qsizetype point = typed.indexOf(typed.contains(u',') ? u',' : u'.');
    if (!amount || (point >= 0 && typed.size() - point - 1 > 2)) {
        ctx.err << "norvata-cli pay: \"" << typed << "\" nie jest kwotą z najwyżej dwoma miejscami po przecinku\n";
        return ExitFailed;
    }

    CliSession session(ctx);
    if (!session.open())
        return ExitFailed;
    AppContext &app = session.app();
    try {
        const std::uint32_t recno = RegisterStore(app).findDocument(numer);
        if (!recno) {
            ctx.err << "norvata-cli pay: w rejestrze nie ma dokumentu " << numer << '\n';
            return ExitFailed;
        }
        data::Table &r = app.dm().tbRejestr;
        r.setFilter({});
        r.goTo(recno);
        Settlement settlement(r);
        settlement.prepare();
        settlement.RecordPayment(*amount);
        ctx.out << "ZAPLACONO;WARTPOT;ROZLICZ\n"
                << settlement.zaplacono().toString(2) << ';' << settlement.wartpot().toString(2) << ';'
                << (r.field(u"ROZLICZ"_qs).asBool() ? 'T' : 'F') << '\n';
    } catch (const data::EngineError &e) {
        ctx.err << "Błąd: " << e.message() << '\n';
        return ExitFailed;
    }
    return ExitOk;
}
