/*
 * Prepares a report from a loaded template. Engine holds the named data sources, the function
 * libraries, the variable callbacks and the template. prepareReport creates a Layout for a single
 * run. The Layout first compiles every band's and object's expressions, binding each aggregate to
 * the data band that feeds it and to the band whose start zeroes it. It then lays pages out:
 * title, each master data band with its headers, groups, detail bands and footers, then the
 * summary, with page and column bands on every page. Texts that show only the page count are
 * filled in after the last page; any other use of TOTALPAGES makes the layout run twice.
 */
#include "report/engine.h"

#include "core/dates.h"
#include "report/templateio.h"
#include "report/textlayout.h"

#include <QAbstractTextDocumentLayout>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTextDocument>
#include <map>
#include <set>

namespace report {

namespace {

// Band, dataset, control, variable and source names are all compared by this function, without
// regard to case.
bool same(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// A data band with no data source: `count` records without fields.
class CountSource : public DataSource {
public:
    // A count below 1 is raised to 1, so a data band without a dataset prints at least once; a
    // count of 3 gives three records.
    explicit CountSource(int count) : m_count(std::max(1, count)) {}
    void first() override { m_pos = 0; }
    void next() override { ++m_pos; }
    bool eof() const override { return m_pos >= m_count; }
    QStringList fieldNames() const override { return {}; }
    std::optional<Value> field(const QString &) const override { return std::nullopt; }
    QVariant bookmark() const override { return m_pos; }
    void gotoBookmark(const QVariant &b) override { m_pos = b.toInt(); }

private:
    int m_count;
    int m_pos = 0;
};

// Text with [expression]s cut into literal pieces and parsed expressions.
struct Segment {
    QString literal;
    std::shared_ptr<Expression> expression;
};

// Cuts a text into literal and expression pieces. "Razem: [SUM(x)] zł" gives the literal "Razem:
// ", the expression SUM(x), and the literal " zł". Building an Expression may throw ExprError,
// which compile() catches and reports.
std::vector<Segment> splitText(const QString &text)
{
    std::vector<Segment> out;
    QString literal;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'[') {
            literal += text[i];
            continue;
        }
        const qsizetype j = closingBracket(text, i);
        // For example, "a [b" becomes the single literal "a [b".
        if (j < 0) { // an unmatched bracket is plain text
            literal += text.mid(i);
            break;
        }
        // The pending literal goes out before the expression to keep the order; empty literals are
        // never stored.
        if (!literal.isEmpty())
            out.push_back({literal, nullptr});
        literal.clear();
        out.push_back({QString(), std::make_shared<Expression>(text.mid(i + 1, j - i - 1))});
        // The loop's ++i then steps past the closing bracket.
        i = j;
    }
    if (!literal.isEmpty())
        out.push_back({literal, nullptr});
    return out;
}

// Says when a bound aggregate is zeroed. Page: at each new page. Run: when its data band starts.
// Group: when its group header starts. Never: running aggregates, and those in bands with no reset
// rule, which sum over the whole pass.
enum class Reset { Never, Page, Run, Group };

struct Binding {
    Aggregate *aggregate;
    const Band *feed;  // the data band whose records it sums
    Reset reset;
    const Band *owner; // Run: the data band; Group: the group header
};

struct CompiledObject {
    std::vector<Segment> segments;
    std::shared_ptr<Expression> visible;
    QByteArray image;         // a picture file read once
    bool deferTotal = false;  // shows TOTALPAGES and nothing that depends on the record: filled in at the end
};

struct CompiledBand {
    std::shared_ptr<Expression> visible, condition, filter;
};

// The state of one layout: compiled expressions keyed by template addresses, aggregate bindings,
// and the cursor on the page being filled. As the EvalContext, it answers names and function calls
// for every expression it evaluates.
class Layout : public EvalContext {
public:
    Layout(Engine &engine, Template &t, const QString &templateDir) : m_engine(engine), m_t(t), m_dir(templateDir) {}

    PreparedReport run()
    {
        // Compiling happens once per Layout. During the first pass TOTALPAGES is still 0.
        compile();
        PreparedReport report = pass();
        if (m_needsTotal) {
            // The page count changes what some band shows or how high it is: lay everything out again.
            m_totalPages = static_cast<int>(report.pages.size());
            report = pass();
        }
        // Deferred texts are filled only after the final pass, so they see the final page count.
        fillTotals(report);
        return report;
    }

    // EvalContext
    Value name(const QString &dataset, const QString &name) override
    {
        // A name with no dataset is tried in this order: system names, then template variables,
        // then the engine's variables, then an error.
        const QString upper = name.toUpper();
        if (dataset.isEmpty()) {
            if (upper == u"PAGE#" || upper == u"PAGE")
                return Value(static_cast<qint64>(m_pageNo));
            if (upper == u"TOTALPAGES")
                return Value(static_cast<qint64>(m_totalPages));
            // LINE# is the record number in the innermost open data run, counted from 1; outside
            // any run it is 0.
            if (upper == u"LINE#" || upper == u"LINE")
                return Value(static_cast<qint64>(m_runs.empty() ? 0 : m_runs.back()->line));
            if (upper == u"DATE")
                return Value(DateTime{daynum::fromDate(QDate::currentDate())});
            // The time is given on the day of daynum::epoch(), so it carries the time of day only.
            if (upper == u"TIME")
                return Value(DateTime{daynum::fromDateTime(QDateTime(daynum::epoch(), QTime::currentTime()))});
            if (upper == u"REPORTNAME")
                return Value(m_engine.reportName());
            // A template variable shadows an engine variable of the same name.
            for (const Variable &v : m_t.variables)
                if (same(v.name, name)) {
                    // More than 16 nested variable evaluations are taken as a variable that refers
                    // to itself. The Guard lowers the depth again even when evaluateText throws.
                    if (m_depth > 16)
                        throw ExprError(QStringLiteral("Zmienna „%1” odwołuje się sama do siebie").arg(name));
                    ++m_depth;
                    struct Guard {
                        int &d;
                        ~Guard() { --d; }
                    } guard{m_depth};
                    return evaluateText(v.expression, *this);
                }
            if (auto v = m_engine.variable(upper))
                return *v;
            throw ExprError(QStringLiteral("Nieznana zmienna „%1”").arg(name));
        }
        // The dataset part is looked up first as a dialog control and only then as a data source,
        // so a control shadows a source of the same name.
        if (const DialogControl *c = m_t.findControl(dataset))
            return controlProperty(*c, upper);
        DataSource *source = m_engine.dataSource(dataset);
        if (!source)
            throw ExprError(QStringLiteral("Nieznane źródło danych „%1”").arg(dataset));
        // A field missing from the source is an error, while an existing field on a source past
        // its end gives whatever the source returns, such as an empty Value from RowsSource.
        if (auto v = source->field(name))
            return *v;
        throw ExprError(QStringLiteral("Źródło danych „%1” nie ma pola „%2”").arg(dataset, name));
    }

    Value function(const QString &upperName, const Args &args) override
    {
        // The engine tries its libraries, then the user function; an unknown name becomes an error
        // here.
        if (auto v = m_engine.callFunction(upperName, args))
            return *v;
        throw ExprError(QStringLiteral("Nieznana funkcja %1").arg(upperName));
    }

private:
    struct Run {
        const Band *data = nullptr;
        DataSource *source = nullptr;
        int line = 0;
        std::vector<const Band *> groupHeaders;
        std::vector<const Band *> groupFooters; // innermost first
        const Band *header = nullptr;
        const Band *footer = nullptr;
    };

    static Value controlProperty(const DialogControl &c, const QString &upper)
    {
        // VALUE and TEXT answer alike: a currency edit gives its number, and every other control
        // gives its text.
        if (upper == u"VALUE")
            return c.kind == ControlKind::CurrEdit ? Value(c.value) : Value(c.text);
        if (upper == u"READONLY")
            return Value(c.readOnly);
        if (upper == u"TEXT" || upper == u"CAPTION")
            return c.kind == ControlKind::CurrEdit ? Value(c.value) : Value(c.text);
        if (upper == u"CHECKED")
            return Value(c.checked);
        // A control with no valid date reports today's date.
        if (upper == u"DATE")
            return Value(DateTime{daynum::fromDate(c.date.isValid() ? c.date : QDate::currentDate())});
        // ITEMINDEX is the position of the current text among the items, or −1 when the text is
        // not one of them.
        if (upper == u"ITEMINDEX")
            return Value(static_cast<qint64>(c.items.indexOf(c.text)));
        throw ExprError(QStringLiteral("Kontrolka „%1” nie ma właściwości „%2”").arg(c.name, upper));
    }

    // --- compiling -----------------------------------------------------------------------------------

    [[noreturn]] static void fail(const QString &where, const QString &expression, const QString &message)
    {
        // Every compile or evaluation error leaves as a ReportError that names the object or band
        // and the expression.
        throw ReportError(QStringLiteral("Błąd w %1, wyrażenie „%2”: %3").arg(where, expression, message));
    }
    static QString objectWhere(const Object &o) { return QStringLiteral("obiekcie „%1”").arg(o.name); }
    static QString bandWhere(const Band &b) { return QStringLiteral("paśmie „%1”").arg(b.name); }

    // A blank expression compiles to nullptr, which evalBool takes as true. A parse error becomes
    // a ReportError through fail().
    std::shared_ptr<Expression> parse(const QString &text, const QString &where)
    {
        if (text.trimmed().isEmpty())
            return nullptr;
        try {
            auto e = std::make_shared<Expression>(text);
            note(*e);
            return e;
        } catch (const ExprError &e) {
            fail(where, text, e.message());
        }
    }

    void note(const Expression &e)
    {
        // A single expression that names TOTALPAGES, other than a deferrable text, is enough to
        // force the second pass.
        if (e.names().contains(QStringLiteral("TOTALPAGES")))
            m_needsTotal = true;
    }

    // A text that shows the page count can be completed after the last page when nothing else in it
    // depends on where the layout stood: page numbers, the date and the program's variables only.
    bool canDeferTotal(const std::vector<Segment> &segments) const
    {
        static const QStringList kPageSafe = {QStringLiteral("PAGE#"), QStringLiteral("PAGE"), QStringLiteral("TOTALPAGES"),
                                              QStringLiteral("DATE"), QStringLiteral("TIME"), QStringLiteral("REPORTNAME")};
        bool total = false;
        for (const Segment &s : segments) {
            if (!s.expression)
                continue;
            // Sums depend on the records already fed, which a later fill could not reproduce.
            if (!s.expression->aggregates().empty())
                return false;
            for (const QString &n : s.expression->names()) {
                if (n == u"TOTALPAGES")
                    total = true;
                if (kPageSafe.contains(n))
                    continue;
                // A dotted name reads a data source, and LINE# reads the current run; neither is
                // current after the layout has moved on.
                if (n.contains(u'.') || n == u"LINE#" || n == u"LINE")
                    return false;
                // Template variables may read anything, so a text that uses one is never deferred.
                // Names the engine answers are allowed.
                for (const Variable &v : m_t.variables)
                    if (v.name.toUpper() == n)
                        return false;
            }
        }
        // A text that never names TOTALPAGES gains nothing from deferral and is laid out normally.
        // "Strona [PAGE#] z [TOTALPAGES]" is deferred; "[TOTALPAGES] [Dane.NAZWA]" is not.
        return total;
    }

    void fillTotals(PreparedReport &report)
    {
        // Each deferred item is re-substituted with its own page's number restored, then
        // re-wrapped to its width. The item's height stays as placed; only non-stretching texts
        // are deferred.
        m_totalPages = static_cast<int>(report.pages.size());
        for (const Deferred &d : m_deferred) {
            m_pageNo = d.pageNo;
            Object &item = report.pages[d.page].items[d.item];
            const QString text = substitute(*d.design, m_objects[d.design], false);
            // A cell width above 0 turns wrapping off, the same rule render() uses.
            const bool wrap = d.design->wordWrap && d.design->cellWidth <= 0;
            item.text = wrapText(text, d.design->font, d.design->rect.width() - 2 * d.design->padding, wrap).join(u'\n');
        }
    }

    // Returns the first band of the type in page order, so a second page header, title or footer
    // of a page is never used.
    const Band *firstData(const Page &page, BandType type) const
    {
        for (const Band &b : page.bands)
            if (b.type == type)
                return &b;
        return nullptr;
    }

    // The data band a header, footer or group belongs to.
    const Band *dataBandOf(const Page &page, const Band &b) const
    {
        if (b.isData())
            return &b;
        // A named data band that does not exist leaves the band attached to no data band.
        if (!b.dataBand.isEmpty()) {
            for (const Band &d : page.bands)
                if (d.isData() && same(d.name, b.dataBand))
                    return &d;
            return nullptr;
        }
        // Without a name, detail headers and footers go to the first detail data band and every
        // other band goes to the first master data band; if the page has neither, the first detail
        // data band is used.
        const bool detail = b.type == BandType::DetailHeader || b.type == BandType::DetailFooter;
        const Band *d = firstData(page, detail ? BandType::DetailData : BandType::MasterData);
        return d ? d : firstData(page, BandType::DetailData);
    }

    void bindAggregates(const Page &page, const Band &band, const Expression &e, const QString &where)
    {
        for (Aggregate *a : e.aggregates()) {
            const Band *feed = nullptr;
            // With several data bands of the name, the loop keeps the last one.
            if (!a->band.isEmpty()) {
                for (const Band &d : page.bands)
                    if (d.isData() && same(d.name, a->band))
                        feed = &d;
                if (!feed)
                    fail(where, e.text(), QStringLiteral("nie ma pasma danych „%1”").arg(a->band));
            } else {
                switch (band.type) {
                case BandType::GroupHeader:
                case BandType::GroupFooter:
                case BandType::MasterHeader:
                case BandType::MasterFooter:
                case BandType::DetailHeader:
                case BandType::DetailFooter:
                case BandType::MasterData:
                case BandType::DetailData:
                    feed = dataBandOf(page, band);
                    break;
                default:
                    // Title, summary, page and column bands sum the first master data band, or
                    // failing that the first detail data band.
                    feed = firstData(page, BandType::MasterData);
                    if (!feed)
                        feed = firstData(page, BandType::DetailData);
                }
            }
            if (!feed)
                continue; // evaluating it reports the fault
            Binding bnd{a, feed, Reset::Never, nullptr};
            // The reset follows the band the aggregate sits in. Footers of a run reset with their
            // data band, and a group header resets with itself. A group footer resets with the
            // header it pairs with.
            if (!a->running) {
                switch (band.type) {
                case BandType::PageFooter:
                case BandType::ColumnFooter:
                    bnd.reset = Reset::Page;
                    break;
                case BandType::MasterHeader:
                case BandType::MasterFooter:
                case BandType::DetailHeader:
                case BandType::DetailFooter:
                    bnd.reset = Reset::Run;
                    bnd.owner = feed;
                    break;
                case BandType::GroupHeader:
                    bnd.reset = Reset::Group;
                    bnd.owner = &band;
                    break;
                case BandType::GroupFooter:
                    bnd.reset = Reset::Group;
                    bnd.owner = groupHeaderFor(page, band);
                    break;
                default:
                    break;
                }
            }
            // Aggregates start at zero here as well as at each pass.
            a->bound = true;
            a->reset();
            // Each aggregate occurrence gets its own binding, so the same SUM in two bands keeps
            // two separate totals.
            m_bindings.push_back(bnd);
        }
    }

    // Group footers pair with group headers of the same data band from the inside out.
    const Band *groupHeaderFor(const Page &page, const Band &footer) const
    {
        // Headers are collected outermost first in page order, and footers innermost first. With
        // headers H1, H2 and footers F1, F2, F1 pairs with H2 and F2 with H1. A footer without a
        // partner gets nullptr.
        const Band *data = dataBandOf(page, footer);
        std::vector<const Band *> headers, footers;
        for (const Band &b : page.bands) {
            if (b.type == BandType::GroupHeader && dataBandOf(page, b) == data)
                headers.push_back(&b);
            if (b.type == BandType::GroupFooter && dataBandOf(page, b) == data)
                footers.push_back(&b);
        }
        for (size_t i = 0; i < footers.size(); ++i)
            if (footers[i] == &footer && i < headers.size())
                return headers[headers.size() - 1 - i];
        return nullptr;
    }

    void compile()
    {
        for (const Page &page : m_t.pages)
            for (const Band &band : page.bands) {
                CompiledBand cb;
                // Visibility and filter conditions are parsed here; aggregates are bound only from
                // group conditions and text pieces.
                cb.visible = parse(band.visibleIf, bandWhere(band));
                cb.condition = parse(band.condition, bandWhere(band));
                cb.filter = parse(band.filter, bandWhere(band));
                if (cb.condition)
                    bindAggregates(page, band, *cb.condition, bandWhere(band));
                m_bands[&band] = cb;
                for (const Object &o : band.objects) {
                    CompiledObject co;
                    co.visible = parse(o.visibleIf, objectWhere(o));
                    if (o.kind == ObjectKind::Text || o.kind == ObjectKind::RichText || o.kind == ObjectKind::Barcode) {
                        std::vector<Segment> segments;
                        try {
                            segments = splitText(o.text);
                        } catch (const ExprError &e) {
                            fail(objectWhere(o), o.text, e.message());
                        }
                        // Only a non-stretching plain text is deferred, because its height cannot
                        // depend on the text filled in later.
                        co.deferTotal = o.kind == ObjectKind::Text && !o.stretch && canDeferTotal(segments);
                        for (const Segment &s : segments)
                            if (s.expression) {
                                // Deferred pieces do not set m_needsTotal, so a report whose only
                                // page count sits in deferrable texts is laid out once.
                                if (!co.deferTotal)
                                    note(*s.expression);
                                bindAggregates(page, band, *s.expression, objectWhere(o));
                            }
                        co.segments = std::move(segments);
                    }
                    // A picture given by file is read once here. A relative path is taken from the
                    // template's directory, and an unreadable file yields an empty image.
                    if (o.kind == ObjectKind::Picture && o.image.isEmpty() && !o.file.isEmpty())
                        co.image = readPicture(o.file);
                    m_objects[&o] = std::move(co);
                }
            }
    }

    QByteArray readPicture(const QString &file) const
    {
        const QString path = QFileInfo(file).isAbsolute() ? file : QDir(m_dir).filePath(file);
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // --- laying out ----------------------------------------------------------------------------------

    PreparedReport pass()
    {
        // Every pass starts from nothing: new output, no deferred items, page 0, all aggregates
        // zeroed. A second pass is thus independent of the first.
        m_out = PreparedReport{};
        m_deferred.clear();
        m_out.name = m_engine.reportName();
        m_pageNo = 0;
        for (Binding &b : m_bindings)
            b.aggregate->reset();
        for (const Page &page : m_t.pages) {
            m_page = &page;
            m_pageInTemplate = 0;
            startPage();
            if (const Band *title = firstData(page, BandType::ReportTitle))
                printBand(*title);
            // Only master data bands start here; detail bands run from inside their master's
            // records in runData.
            for (const Band &b : page.bands)
                if (b.type == BandType::MasterData)
                    runData(b);
            if (const Band *summary = firstData(page, BandType::ReportSummary))
                printBand(*summary);
            endPage(true);
        }
        return std::move(m_out);
    }

    bool evalBool(const std::shared_ptr<Expression> &e, const QString &where)
    {
        // A missing expression is true: a band without a condition is shown, and without a filter
        // every record passes.
        if (!e)
            return true;
        try {
            return e->evaluate(*this).toBool();
        } catch (const ExprError &err) {
            fail(where, e->text(), err.message());
        }
    }

    QString substitute(const Object &o, const CompiledObject &co, bool html)
    {
        QString text;
        for (const Segment &s : co.segments) {
            if (!s.expression) {
                text += s.literal;
                continue;
            }
            Value v;
            try {
                v = s.expression->evaluate(*this);
            } catch (const ExprError &e) {
                fail(objectWhere(o), s.expression->text(), e.message());
            }
            // With hideZeros a numeric zero is left out entirely, while the literals around it
            // stay.
            if (o.hideZeros && v.isNumeric() && v.toNumber() == 0)
                continue;
            const QString shown = displayText(v, o.format);
            // Values in rich text are escaped so that they cannot turn into markup.
            text += html ? shown.toHtmlEscaped() : shown;
        }
        return text;
    }

    double richTextHeight(const Object &o) const
    {
        // The document is laid out on a 1×1 image declared at 1200 dots per inch, so sizes convert
        // from millimetres by ×1200/25.4. A 25.4 mm wide box is 1200 dots, and the measured height
        // converts back the same way.
        static QImage device = [] {
            QImage i(1, 1, QImage::Format_ARGB32);
            i.setDotsPerMeterX(qRound(1200 / 0.0254));
            i.setDotsPerMeterY(qRound(1200 / 0.0254));
            return i;
        }();
        QTextDocument doc;
        doc.documentLayout()->setPaintDevice(&device);
        doc.setDefaultFont(toQFont(o.font));
        doc.setDocumentMargin(0);
        doc.setHtml(o.text);
        doc.setTextWidth((o.rect.width() - 2 * o.padding) * 1200 / 25.4);
        return doc.size().height() * 25.4 / 1200 + 2 * o.padding;
    }

    // The band's objects in their final state (relative to the band) and its height; nullopt when the
    // band is not to print.
    std::optional<double> render(const Band &band, std::vector<Object> &items)
    {
        // m_origins is refilled with one entry per item pushed, in step with items; a caller must
        // copy it before the next render replaces it.
        m_origins.clear();
        const CompiledBand &cb = m_bands[&band];
        if (!evalBool(cb.visible, bandWhere(band)))
            return std::nullopt;
        // The band's height grows only when the band stretches, up to the lowest object bottom; an
        // object may grow inside a band that does not.
        double height = band.height;
        bool grew = false;
        for (const Object &o : band.objects) {
            const CompiledObject &co = m_objects[&o];
            if (!evalBool(co.visible, objectWhere(o)))
                continue;
            Object out = o;
            switch (o.kind) {
            case ObjectKind::Text: {
                const QString text = substitute(o, co, false);
                // The lines are wrapped here and joined with newlines, and wordWrap is cleared, so
                // the prepared object carries its final line breaks.
                const bool wrap = o.wordWrap && o.cellWidth <= 0;
                const QStringList lines = wrapText(text, o.font, o.rect.width() - 2 * o.padding, wrap);
                out.text = lines.join(u'\n');
                out.wordWrap = false;
                if (o.stretch) {
                    // For example, 3 lines at a line height of 4.0 with padding 0.5 need 13.0. The
                    // rectangle grows only if it was lower than that.
                    const double needed = lines.size() * lineHeight(o.font) + 2 * o.padding;
                    if (needed > o.rect.height()) {
                        out.rect.setHeight(needed);
                        grew = true;
                    }
                }
                break;
            }
            case ObjectKind::RichText:
                out.text = substitute(o, co, true);
                if (o.stretch) {
                    const double needed = richTextHeight(out);
                    if (needed > o.rect.height()) {
                        out.rect.setHeight(needed);
                        grew = true;
                    }
                }
                break;
            case ObjectKind::Barcode:
                out.text = substitute(o, co, false);
                break;
            case ObjectKind::Picture:
                // An embedded image wins over one read from a file, and the file name is cleared
                // so that the prepared page does not depend on the path.
                if (out.image.isEmpty())
                    out.image = co.image;
                out.file.clear();
                break;
            case ObjectKind::Unsupported:
                // An unsupported object prints a notice in its place, and its extra data is
                // dropped.
                out.text = QStringLiteral("Obiekt „%1” (%2) nie jest obsługiwany").arg(o.name, o.sourceKind);
                out.extra = QJsonObject();
                break;
            default:
                break;
            }
            if (band.stretch)
                height = std::max(height, out.rect.bottom());
            items.push_back(std::move(out));
            m_origins.push_back(co.deferTotal ? &o : nullptr);
        }
        // A row that grew takes every stretching object of it down to its new bottom, so frames meet.
        if (grew && band.stretch)
            for (Object &o : items)
                if (o.stretch)
                    o.rect.setHeight(height - o.rect.top());
        return height;
    }

    // Moves items from band coordinates to page coordinates: the left margin and the given top.
    // Each deferred item is recorded with its page index, its index on the page and the current
    // page number.
    void place(std::vector<Object> &items, double top, const std::vector<const Object *> &origins)
    {
        PreparedPage &p = m_out.pages.back();
        for (size_t i = 0; i < items.size(); ++i) {
            Object &o = items[i];
            o.rect.translate(m_page->margins.left(), top);
            if (i < origins.size() && origins[i])
                m_deferred.push_back({m_out.pages.size() - 1, p.items.size(), origins[i], m_pageNo});
            p.items.push_back(std::move(o));
        }
    }

    double bandHeight(const Band *b) const { return b ? b->height : 0; }

    void startPage()
    {
        // A template that never ends (a huge record count) stops with a message, not out of memory.
        if (m_pageNo >= 20000)
            throw ReportError(QStringLiteral("Wydruk przekracza 20000 stron"));
        ++m_pageNo;
        ++m_pageInTemplate;
        PreparedPage p;
        p.width = m_page->width;
        p.height = m_page->height;
        m_out.pages.push_back(std::move(p));
        // Page-reset sums such as a page footer's SUM start over before anything is printed on the
        // page.
        for (Binding &b : m_bindings)
            if (b.reset == Reset::Page)
                b.aggregate->reset();
        m_y = m_page->margins.top();
        // Room is kept for the page and column footers. For example, a page height of 297, margins
        // of 10 and a footer of 15 give a bottom of 272.
        m_bottom = m_page->height - m_page->margins.bottom() - bandHeight(firstData(*m_page, BandType::PageFooter)) -
                   bandHeight(firstData(*m_page, BandType::ColumnFooter));
        // While m_fixed is set, printBand neither breaks the page nor honours a pending break, so
        // headers always print on the new page.
        m_fixed = true;
        const Band *header = firstData(*m_page, BandType::PageHeader);
        if (header && (m_pageInTemplate > 1 || header->printOnFirstPage))
            printBand(*header);
        if (const Band *column = firstData(*m_page, BandType::ColumnHeader))
            printBand(*column);
        // Headers of the data being printed repeat under the page header.
        if (m_pageInTemplate > 1)
            for (Run *r : m_runs) {
                if (r->header && r->header->repeatOnEveryPage)
                    printBand(*r->header);
                for (const Band *g : r->groupHeaders)
                    if (g->repeatOnEveryPage)
                        printBand(*g);
            }
        m_fixed = false;
        // A band that does not fit under the headers of a fresh page is printed there anyway (cut at the
        // page's end) instead of starting page after page.
        m_firstRowTop = m_y;
    }

    void endPage(bool last)
    {
        m_fixed = true;
        // The column footer prints at the current height, just under the last row, while the page
        // footer is placed at a fixed distance from the page's bottom edge.
        if (const Band *column = firstData(*m_page, BandType::ColumnFooter))
            printBand(*column);
        const Band *footer = firstData(*m_page, BandType::PageFooter);
        // On a template page with a single page, that page is both first and last, so either flag
        // can hide the footer.
        const bool skip = footer && ((last && !footer->printOnLastPage) ||
                                     (m_pageInTemplate == 1 && !footer->printOnFirstPage));
        if (footer && !skip) {
            std::vector<Object> items;
            if (render(*footer, items))
                place(items, m_page->height - m_page->margins.bottom() - footer->height, m_origins);
        }
        m_fixed = false;
        // A break asked for by the last band of a page is dropped here, so no empty page follows.
        m_breakPending = false;
    }

    void newPage()
    {
        endPage(false);
        startPage();
    }

    void feed(const Band &data)
    {
        for (Binding &b : m_bindings) {
            if (b.feed != &data)
                continue;
            try {
                // Each aggregate fed by this data band reads its argument from the record now
                // current.
                b.aggregate->add(b.aggregate->argumentValue(*this));
            } catch (const ExprError &e) {
                fail(bandWhere(data), b.aggregate->argumentText(), e.message());
            }
        }
    }

    void printBand(const Band &band, int depth = 0)
    {
        // A break set by pageBreakAfter takes effect at the next band that is not a fixed header
        // or footer.
        if (m_breakPending && !m_fixed)
            newPage();
        std::vector<Object> items;
        const std::optional<double> height = render(band, items);
        if (!height)
            return;
        // The origins are copied because newPage prints headers and footers, whose render
        // overwrites m_origins.
        const std::vector<const Object *> origins = m_origins;
        // A band is moved only when it overruns and the page already holds rows. A band too tall
        // for an empty page prints there rather than causing page after page.
        if (!m_fixed && m_y + *height > m_bottom + 1e-9 && m_y > m_firstRowTop + 1e-9)
            newPage();
        place(items, m_y, origins);
        m_y += *height;
        if (band.pageBreakAfter)
            m_breakPending = true;
        // Chains of child bands are followed at most 8 deep, which also stops a band that names
        // itself as its child.
        if (!band.child.isEmpty() && depth < 8)
            if (const Band *child = const_cast<Page *>(m_page)->findBand(band.child))
                printBand(*child, depth + 1);
    }

    void printData(const Band &data)
    {
        if (m_breakPending)
            newPage();
        std::vector<Object> items;
        // The first render only tests visibility and measures. A hidden row is not printed but
        // still counts in the sums.
        std::optional<double> height = render(data, items);
        if (!height) {
            feed(data);
            return;
        }
        if (m_y + *height > m_bottom + 1e-9 && m_y > m_firstRowTop + 1e-9)
            newPage();
        feed(data);
        // The row is drawn after it joined the sums, so a running total on it counts it.
        items.clear();
        height = render(data, items);
        // The placed height is that of the second render, which may differ from the measured one
        // when a value changed after feeding.
        place(items, m_y, m_origins);
        m_y += *height;
        if (data.pageBreakAfter)
            m_breakPending = true;
        if (!data.child.isEmpty())
            if (const Band *child = const_cast<Page *>(m_page)->findBand(data.child))
                printBand(*child, 1);
    }

    void skipFiltered(DataSource &source, const CompiledBand &cb, const Band &band)
    {
        // Skips records the band's filter rejects; without a filter the source is not moved.
        while (!source.eof() && !evalBool(cb.filter, bandWhere(band)))
            source.next();
    }

    std::vector<Value> groupValues(const Run &run)
    {
        std::vector<Value> values;
        for (const Band *g : run.groupHeaders) {
            const auto &c = m_bands[g].condition;
            try {
                // One value per group header, in order, taken on the current record; a header
                // without a condition gives an empty Value.
                values.push_back(c ? c->evaluate(*this) : Value());
            } catch (const ExprError &e) {
                fail(bandWhere(*g), c->text(), e.message());
            }
        }
        return values;
    }

    // A header goes to the next page with the first record under it rather than stay alone at the foot.
    void keepWithFirstRecord(const Band &header, const Band &data)
    {
        if (m_breakPending)
            return;
        std::vector<Object> items;
        const std::optional<double> h1 = render(header, items);
        items.clear();
        const std::optional<double> h2 = render(data, items);
        // Both heights are measured without being placed, and a page starts only if the page
        // already has rows.
        if (h1 && h2 && m_y + *h1 + *h2 > m_bottom + 1e-9 && m_y > m_firstRowTop + 1e-9)
            newPage();
    }

    void startGroup(Run &run, size_t i)
    {
        const Band *g = run.groupHeaders[i];
        // The group's own sums start over before its header prints.
        for (Binding &b : m_bindings)
            if (b.reset == Reset::Group && b.owner == g)
                b.aggregate->reset();
        keepWithFirstRecord(*g, *run.data);
        printBand(*g);
    }

    void endGroups(Run &run, size_t from)
    {
        // Footers innermost first; footer k belongs to header n-1-k.
        const size_t n = run.groupHeaders.size();
        // Walks levels from the innermost down to `from`. With n = 2 and from = 0, level 1 prints
        // footer 0 and level 0 prints footer 1. With from = 1, only the inner footer prints.
        for (size_t level = n; level-- > from;) {
            const size_t footerIndex = n - 1 - level;
            if (footerIndex < run.groupFooters.size())
                printBand(*run.groupFooters[footerIndex]);
        }
    }

    void runData(const Band &data)
    {
        DataSource *source = nullptr;
        std::unique_ptr<CountSource> counted;
        if (!data.dataset.isEmpty()) {
            source = m_engine.dataSource(data.dataset);
            if (!source)
                throw ReportError(QStringLiteral("Błąd w paśmie „%1”: nieznane źródło danych „%2”")
                                      .arg(data.name, data.dataset));
        } else {
            counted = std::make_unique<CountSource>(data.count);
            source = counted.get();
        }
        Run run;
        run.data = &data;
        run.source = source;
        // Picks the bands attached to this data band. If there are several headers or footers, the
        // last in page order is used.
        for (const Band &b : m_page->bands) {
            if (dataBandOf(*m_page, b) != &data || &b == &data)
                continue;
            switch (b.type) {
            case BandType::MasterHeader:
            case BandType::DetailHeader:
                run.header = &b;
                break;
            case BandType::MasterFooter:
            case BandType::DetailFooter:
                run.footer = &b;
                break;
            case BandType::GroupHeader:
                run.groupHeaders.push_back(&b);
                break;
            case BandType::GroupFooter:
                run.groupFooters.push_back(&b);
                break;
            default:
                break;
            }
        }
        std::vector<const Band *> details;
        // Detail data bands are gathered only for a master band; they belong to it by name or,
        // unnamed, to the page's first master data band.
        if (data.type == BandType::MasterData)
            for (const Band &b : m_page->bands)
                if (b.type == BandType::DetailData) {
                    const Band *master = nullptr;
                    if (b.dataBand.isEmpty())
                        master = firstData(*m_page, BandType::MasterData);
                    else
                        for (const Band &m : m_page->bands)
                            if (m.type == BandType::MasterData && same(m.name, b.dataBand))
                                master = &m;
                    if (master == &data)
                        details.push_back(&b);
                }

        const QVariant home = source->bookmark();
        struct Restore {
            DataSource *s;
            QVariant b;
            // The Restore destructor returns the source to where it stood, both on normal return
            // and on an exception, so a master's position survives its details.
            ~Restore() { s->gotoBookmark(b); }
        } restore{source, home};

        // Sums in this band's headers and footers restart each time the run starts, which means
        // once per master record for a detail run.
        for (Binding &b : m_bindings)
            if (b.reset == Reset::Run && b.owner == &data)
                b.aggregate->reset();
        const CompiledBand &cb = m_bands[&data];
        source->first();
        skipFiltered(*source, cb, data);
        if (source->eof()) {
            // A run with no records that pass the filter prints its header and footer only when
            // printIfEmpty is set, with no group bands.
            if (run.header && run.header->printIfEmpty)
                printBand(*run.header);
            if (run.footer && run.footer->printIfEmpty)
                printBand(*run.footer);
            return;
        }
        m_runs.push_back(&run);
        // The run stays on m_runs only while its records print, so page headers repeat its header
        // and LINE# reads its count.
        struct Pop {
            std::vector<Run *> &runs;
            ~Pop() { runs.pop_back(); }
        } pop{m_runs};
        if (run.header) {
            keepWithFirstRecord(*run.header, data);
            printBand(*run.header);
        }
        std::vector<Value> previous;
        QVariant previousMark;
        bool first = true;
        while (!source->eof()) {
            const std::vector<Value> values = groupValues(run);
            if (first) {
                for (size_t i = 0; i < values.size(); ++i)
                    startGroup(run, i);
            } else {
                // The first group whose value differs closes that group and every inner one. With
                // values (A,X) followed by (A,Y), changed is 1 and only the inner group restarts;
                // followed by (B,X), both restart.
                size_t changed = values.size();
                for (size_t i = 0; i < values.size(); ++i)
                    if (!(values[i] == previous[i])) {
                        changed = i;
                        break;
                    }
                if (changed < values.size()) {
                    // The footers show the group that ended: its last record.
                    const QVariant here = source->bookmark();
                    source->gotoBookmark(previousMark);
                    endGroups(run, changed);
                    source->gotoBookmark(here);
                    for (size_t i = changed; i < values.size(); ++i)
                        startGroup(run, i);
                }
            }
            // The count rises before the row prints, so LINE# shows 1 on the first record.
            ++run.line;
            printData(data);
            // Each master record runs its detail bands in full before the next record.
            for (const Band *d : details)
                runData(*d);
            previous = values;
            // The bookmark of the record just printed is what the group footers step back to.
            previousMark = source->bookmark();
            source->next();
            skipFiltered(*source, cb, data);
            first = false;
        }
        // The closing footers show the last record; the Restore guard then takes the source back
        // to where the run found it.
        source->gotoBookmark(previousMark);
        endGroups(run, 0);
        if (run.footer)
            printBand(*run.footer);
    }

    Engine &m_engine;
    Template &m_t;
    QString m_dir;
    // Keys are addresses inside the template, which must stay unchanged while the Layout exists.
    std::map<const Band *, CompiledBand> m_bands;
    std::map<const Object *, CompiledObject> m_objects;
    // One binding per aggregate occurrence in group conditions and text pieces.
    std::vector<Binding> m_bindings;
    // Set by compile when an expression outside deferrable texts names TOTALPAGES.
    bool m_needsTotal = false;
    int m_totalPages = 0;
    // The nesting of template variable evaluation, limited to 16.
    int m_depth = 0;

    PreparedReport m_out;
    const Page *m_page = nullptr;
    int m_pageNo = 0;
    int m_pageInTemplate = 0;
    // m_y is the top of the next band on the page, and m_bottom the lowest point rows may reach
    // before the footers.
    double m_y = 0;
    double m_bottom = 0;
    // Where rows begin on the current page, after its headers. A band that would start here is
    // placed even if it overruns.
    double m_firstRowTop = 0;
    bool m_fixed = false;
    // Set by a band with pageBreakAfter; the next printing band starts a new page first.
    bool m_breakPending = false;
    std::vector<Run *> m_runs;

    // Locates a deferred item: page index, index among the page's items, its design object, and
    // the page number PAGE# shows.
    struct Deferred {
        size_t page, item;
        const Object *design;
        int pageNo;
    };
    std::vector<Deferred> m_deferred;
    std::vector<const Object *> m_origins; // of the last render: the design object of each deferred item
};

} // namespace

Engine::Engine() { installFontSubstitutions(); }
Engine::~Engine() = default;

// A name already present, in any case, keeps its spelling and position and gets the new source.
void Engine::addDataSource(const QString &name, std::shared_ptr<DataSource> source)
{
    for (auto &[n, s] : m_sources)
        if (same(n, name)) {
            s = std::move(source);
            return;
        }
    m_sources.emplace_back(name, std::move(source));
}

// The returned pointer stays valid only as long as the engine holds the source.
DataSource *Engine::dataSource(const QString &name) const
{
    for (const auto &[n, s] : m_sources)
        if (same(n, name))
            return s.get();
    return nullptr;
}

QStringList Engine::dataSourceNames() const
{
    QStringList names;
    for (const auto &[n, s] : m_sources)
        names << n;
    return names;
}

void Engine::registerLibrary(std::shared_ptr<FunctionLibrary> library)
{
    // Re-registering a library moves it to the end, so it is looked up last and never appears
    // twice.
    unregisterLibrary(library.get());
    m_libraries.push_back(std::move(library));
}

void Engine::unregisterLibrary(const FunctionLibrary *library)
{
    std::erase_if(m_libraries, [library](const auto &l) { return l.get() == library; });
}

QList<FunctionDescription> Engine::functionDescriptions() const
{
    QList<FunctionDescription> all;
    for (const auto &l : m_libraries)
        all += l->descriptions();
    return all;
}

QList<FunctionDescription> Engine::allFunctionDescriptions() const
{
    // Built-in functions come first, then library functions, then user descriptions.
    return builtinFunctions() + functionDescriptions() + m_userDescriptions;
}

QList<FunctionDescription> Engine::builtinFunctions()
{
    struct Entry {
        const char *name, *category, *description;
    };
    // Each description is the call form, a slash, then the explanation.
    static const Entry entries[] = {
        {"IF", "Logiczne", "IF(<Warunek>, <Gdy prawda>, <Gdy fałsz>)/Zwraca drugi argument, gdy warunek jest prawdziwy, "
                           "w przeciwnym razie trzeci."},
        {"FORMATFLOAT", "Tekst", "FORMATFLOAT(<Wzorzec>, <Liczba>)/Zamienia liczbę na tekst według wzorca, np. "
                                 "'#,##0.00'."},
        {"FORMATDATETIME", "Data i czas", "FORMATDATETIME(<Wzorzec>, <Data>)/Zamienia datę na tekst według wzorca, "
                                          "np. 'dd.mm.yyyy'."},
        {"STR", "Tekst", "STR(<Wartość>)/Zamienia wartość na tekst."},
        {"COPY", "Tekst", "COPY(<Tekst>, <Od>, <Ile>)/Zwraca część tekstu od znaku <Od> o długości <Ile>."},
        {"LENGTH", "Tekst", "LENGTH(<Tekst>)/Zwraca liczbę znaków tekstu."},
        {"UPPERCASE", "Tekst", "UPPERCASE(<Tekst>)/Zamienia litery na wielkie."},
        {"LOWERCASE", "Tekst", "LOWERCASE(<Tekst>)/Zamienia litery na małe."},
        {"TRIM", "Tekst", "TRIM(<Tekst>)/Usuwa odstępy z początku i końca tekstu."},
        {"DAYOF", "Data i czas", "DAYOF(<Data>)/Zwraca dzień miesiąca."},
        {"MONTHOF", "Data i czas", "MONTHOF(<Data>)/Zwraca numer miesiąca."},
        {"YEAROF", "Data i czas", "YEAROF(<Data>)/Zwraca rok."},
        {"STRTODATE", "Data i czas", "STRTODATE(<Tekst>)/Zamienia tekst rrrr-mm-dd na datę."},
        {"NOW", "Data i czas", "NOW()/Zwraca bieżącą datę z godziną."},
        {"INT", "Liczby", "INT(<Liczba>)/Zwraca część całkowitą liczby."},
        {"FRAC", "Liczby", "FRAC(<Liczba>)/Zwraca część ułamkową liczby."},
        {"ABS", "Liczby", "ABS(<Liczba>)/Zwraca wartość bezwzględną liczby."},
        {"SUM", "Agregaty", "SUM(<Wyrażenie>, <Pasmo>, <1: narastająco>)/Zwraca sumę wyrażenia po rekordach pasma "
                            "danych; pasmo i trzeci argument można pominąć."},
        {"COUNT", "Agregaty", "COUNT(<Pasmo>)/Zwraca liczbę rekordów pasma danych; pasmo można pominąć."},
        {"MIN", "Agregaty", "MIN(<Wyrażenie>, <Pasmo>)/Zwraca najmniejszą wartość wyrażenia w paśmie danych."},
        {"MAX", "Agregaty", "MAX(<Wyrażenie>, <Pasmo>)/Zwraca największą wartość wyrażenia w paśmie danych."},
        {"AVG", "Agregaty", "AVG(<Wyrażenie>, <Pasmo>)/Zwraca średnią wartość wyrażenia w paśmie danych."},
    };
    QList<FunctionDescription> out;
    for (const Entry &e : entries)
        out.append({QString::fromLatin1(e.name), QString::fromUtf8(e.category), QString::fromUtf8(e.description)});
    return out;
}

QStringList Engine::systemVariables()
{
    // The aliases PAGE and LINE that Layout also answers are not listed.
    return {QStringLiteral("PAGE#"), QStringLiteral("TOTALPAGES"), QStringLiteral("LINE#"), QStringLiteral("DATE"),
            QStringLiteral("TIME"), QStringLiteral("REPORTNAME")};
}

std::optional<Value> Engine::callFunction(const QString &upperName, const Args &args)
{
    // Libraries are tried in registration order; the first with a matching name, in any case,
    // answers with its own index for it.
    for (const auto &l : m_libraries) {
        const QStringList names = l->names();
        for (int i = 0; i < names.size(); ++i)
            if (names[i].toUpper() == upperName)
                return l->call(i, args);
    }
    if (m_userFunction)
        return m_userFunction(upperName, args);
    return std::nullopt;
}

std::optional<Value> Engine::variable(const QString &upperName) const
{
    if (m_variables)
        return m_variables(upperName);
    return std::nullopt;
}

void Engine::loadTemplate(const QString &path)
{
    // When loadTemplateFile throws, setTemplate is never reached and the previous template stays.
    Template t = loadTemplateFile(path);
    setTemplate(std::move(t), path);
}

void Engine::setTemplate(Template t, const QString &path)
{
    m_template = std::move(t);
    m_templatePath = path;
    m_hasTemplate = true;
    // A new template drops any prepared report made from the old one.
    m_prepared = PreparedReport{};
}

bool Engine::prepareReport()
{
    // A report loaded by setPrepared has no template, so it cannot be prepared again.
    if (!m_hasTemplate)
        throw ReportError(QStringLiteral("Nie wczytano wzorca wydruku"));
    // With dialogs in the template, a runner that returns false cancels the report. Without a
    // runner, the controls keep the values stored in the template.
    if (!m_template.dialogs.empty() && m_dialogRunner && !m_dialogRunner(m_template))
        return false;
    // Relative picture paths resolve against the template's directory, or the current directory
    // when the template came without a path.
    const QString dir = m_templatePath.isEmpty() ? QDir::currentPath() : QFileInfo(m_templatePath).absolutePath();
    // Aggregates keep their state in the parsed expressions, which live as long as one layout.
    Layout layout(*this, m_template, dir);
    m_prepared = layout.run();
    // The name stored is the engine's current report name, set after the layout.
    m_prepared.name = m_reportName;
    return true;
}

void Engine::loadPrepared(const QString &path)
{
    setPrepared(loadPreparedFile(path));
}

void Engine::setPrepared(PreparedReport report)
{
    m_prepared = std::move(report);
    m_hasTemplate = false;
    // The template is discarded along with its path, and the report name is taken from the loaded
    // report.
    m_template = Template{};
    m_templatePath.clear();
    m_reportName = m_prepared.name;
}

bool Engine::savePrepared(const QString &path, QString *error) const
{
    return savePreparedFile(m_prepared, path, error);
}

Value Engine::evaluate(const QString &expression)
{
    // A one-off evaluation through a fresh Layout. Without a template, only system names, engine
    // variables, data sources and functions resolve, and PAGE# and TOTALPAGES read 0.
    Template empty;
    Layout layout(*this, m_hasTemplate ? m_template : empty, QDir::currentPath());
    return evaluateText(expression, layout);
}

} // namespace report
