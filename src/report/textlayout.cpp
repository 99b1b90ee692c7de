/*
 * Measures and wraps report text in millimetres, independent of the screen. Fonts are measured on
 * a 1×1 image set to 1200 dpi, and each pixel result is scaled by 25.4/1200 mm. toQFont turns a
 * model Font into a QFont, installing the family substitutions once and switching off hinting and
 * kerning. One QFontMetricsF per distinct font is cached for the life of the process. wrapText
 * breaks paragraphs into lines that fit a width using those same metrics, so its lines agree with
 * textWidth.
 */
#include "report/textlayout.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <memory>

namespace report {

namespace {

constexpr double kReferenceDpi = 1200;
// One reference pixel is 25.4/1200 ≈ 0.0212 mm, so an advance of 1200 pixels measures 25.4 mm.
constexpr double kMmPerPixel = 25.4 / kReferenceDpi;

const QImage &referenceDevice()
{
    static const QImage image = [] {
        QImage i(1, 1, QImage::Format_ARGB32);
        // Dots per metre: 1200 / 0.0254 ≈ 47244.09, rounded to 47244.
        const int dpm = qRound(kReferenceDpi / 0.0254);
        i.setDotsPerMeterX(dpm);
        i.setDotsPerMeterY(dpm);
        return i;
    }();
    return image;
}

QString fontKey(const Font &f)
{
    // Example: Arial at 10 points, bold only, gives "Arial|10|1000"; each flag becomes one digit,
    // so fonts differing in any field get different keys.
    return f.family + u'|' + QString::number(f.size) + u'|' + QChar(u'0' + f.bold) + QChar(u'0' + f.italic) +
           QChar(u'0' + f.underline) + QChar(u'0' + f.strikeOut);
}

const QFontMetricsF &metrics(const Font &font)
{
    // Metrics are held by shared_ptr so the returned reference points at a heap object that stays
    // put when the hash grows. Entries are never removed.
    static QHash<QString, std::shared_ptr<QFontMetricsF>> cache;
    const QString key = fontKey(font);
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.insert(key, std::make_shared<QFontMetricsF>(toQFont(font), &referenceDevice()));
    return **it;
}

} // namespace

void installFontSubstitutions()
{
    // Installs the substitutions only once per process, although toQFont calls this on every
    // conversion.
    static bool done = false;
    if (done)
        return;
    done = true;
    // Metric-compatible faces first, then faces known to hold every Polish letter.
    QFont::insertSubstitutions(QStringLiteral("Arial"), {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(QStringLiteral("Tahoma"), {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(QStringLiteral("Times New Roman"),
                               {QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif")});
    QFont::insertSubstitutions(QStringLiteral("Courier New"),
                               {QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono")});
    QFont::insertSubstitutions(QStringLiteral("Liberation Sans"), {QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(QStringLiteral("Liberation Serif"), {QStringLiteral("DejaVu Serif")});
}

QFont toQFont(const Font &font)
{
    installFontSubstitutions();
    QFont f(font.family);
    // A size of 0 or below is measured as 10 points.
    f.setPointSizeF(font.size > 0 ? font.size : 10);
    f.setBold(font.bold);
    f.setItalic(font.italic);
    f.setUnderline(font.underline);
    f.setStrikeOut(font.strikeOut);
    // With hinting and kerning off, measured widths do not shift with hinting or kerning pairs.
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(false);
    return f;
}

double textWidth(const Font &font, const QString &text) { return metrics(font).horizontalAdvance(text) * kMmPerPixel; }
double lineHeight(const Font &font) { return metrics(font).lineSpacing() * kMmPerPixel; }
double ascent(const Font &font) { return metrics(font).ascent() * kMmPerPixel; }

QStringList wrapText(const QString &text, const Font &font, double width, bool wordWrap)
{
    QString normal = text;
    // CRLF is replaced before lone CR, so a Windows line break counts as one break and not two.
    normal.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normal.replace(u'\r', u'\n');
    const QStringList paragraphs = normal.split(u'\n');
    // Without wrapping, or with no positive width, each explicit line stays whole however wide it
    // is.
    if (!wordWrap || width <= 0)
        return paragraphs;
    const QFontMetricsF &m = metrics(font);
    // The limit is in reference pixels, with a tiny tolerance so text exactly as wide as the box
    // still fits; for example, 10 mm gives about 472.4 pixels.
    const double limit = width / kMmPerPixel + 1e-6;
    QStringList lines;
    for (const QString &paragraph : paragraphs) {
        if (m.horizontalAdvance(paragraph) <= limit) {
            lines << paragraph;
            continue;
        }
        QString line;
        // Splitting on single spaces turns two spaces in a row into an empty word, so the extra
        // space is kept in the joined line.
        const QStringList words = paragraph.split(u' ');
        for (int i = 0; i < words.size(); ++i) {
            const QString &word = words[i];
            const QString candidate = line.isEmpty() ? word : line + u' ' + word;
            if (m.horizontalAdvance(candidate) <= limit) {
                line = candidate;
                continue;
            }
            if (!line.isEmpty())
                lines << line;
            // A word wider than the line is cut where it no longer fits.
            QString rest = word;
            // Each piece takes the longest prefix that fits, but always at least one character
            // even when that is wider than the limit, so the loop always moves on. The last piece
            // that fits starts the next line.
            while (m.horizontalAdvance(rest) > limit && rest.size() > 1) {
                int n = 1;
                while (n < rest.size() && m.horizontalAdvance(rest.left(n + 1)) <= limit)
                    ++n;
                lines << rest.left(n);
                rest = rest.mid(n);
            }
            line = rest;
        }
        // The line being built is always emitted when the paragraph ends.
        lines << line;
    }
    return lines;
}

} // namespace report
