#pragma once
// The template model: pages of bands holding objects, dialog pages, variables. Plain data, lengths in
// millimetres (dialog controls in pixels); every element keeps the properties it did not know.

#include <QByteArray>
#include <QColor>
#include <QDate>
#include <QJsonObject>
#include <QMarginsF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <vector>

namespace report {

struct Font {
    QString family = QStringLiteral("Liberation Sans");
    double size = 10; // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    bool operator==(const Font &) const = default;
};

// Frame lines drawn on the sides of a text object.
struct Frame {
    bool left = false, top = false, right = false, bottom = false;
    double width = 0.2; // mm
    QColor color = Qt::black;
    bool any() const { return left || top || right || bottom; }
    bool operator==(const Frame &) const = default;
};

enum class ObjectKind { Text, Line, Shape, Picture, RichText, Barcode, Unsupported };
enum class ShapeKind { Rectangle, RoundRect, Ellipse, Triangle, Diamond };
enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Center, Bottom };
enum class LineStyle { Solid, Dash, Dot };

struct Object {
    ObjectKind kind = ObjectKind::Text;
    QString name;
    QRectF rect; // mm; x from the page's left margin, y from the band's top

    // Text: literal text with [expression]s; rich text: HTML with [expression]s; barcode: the encoded text.
    QString text;
    QString format;           // display pattern applied to each expression's value
    Font font;
    QColor color = Qt::black; // text colour
    QColor fill;              // invalid: no fill
    HAlign halign = HAlign::Left;
    VAlign valign = VAlign::Top;
    bool wordWrap = true;
    bool stretch = false;     // grows downwards to hold all its text (and its band with it)
    bool hideZeros = false;   // a value equal to zero prints as nothing
    double padding = 0.5;     // mm between the frame and the text
    double cellWidth = 0;     // mm; above 0 each character stands centred in a box of that width
    Frame frame;

    // Line (from the rect's top-left to its bottom-right) and shape outlines.
    double lineWidth = 0.2; // mm
    LineStyle lineStyle = LineStyle::Solid;
    ShapeKind shape = ShapeKind::Rectangle;
    double radius = 2; // mm, corners of a rounded rectangle

    // Picture: a file beside the template (or an absolute path), or the image itself (PNG/JPEG bytes).
    QString file;
    QByteArray image;
    bool keepAspect = true;

    // Barcode: QR error correction level L, M, Q or H.
    QString errorLevel = QStringLiteral("M");

    QString visibleIf;  // an expression; the object prints only when it is true
    QString sourceKind; // Unsupported: the kind named in the file ("chart", "ole", ...)
    QJsonObject extra;  // properties this version does not know, written back unchanged

    bool operator==(const Object &) const = default;
};

enum class BandType {
    ReportTitle,
    ReportSummary,
    PageHeader,
    PageFooter,
    ColumnHeader,
    ColumnFooter,
    MasterHeader,
    MasterData,
    MasterFooter,
    DetailHeader,
    DetailData,
    DetailFooter,
    GroupHeader,
    GroupFooter,
    Child,
};

struct Band {
    BandType type = BandType::MasterData;
    QString name;
    double height = 10; // mm, the designed height
    QString dataset;    // data bands: the named data source walked record by record
    int count = 0;      // data bands without a data source: this many records (0: one)
    QString dataBand;   // headers, footers, groups: the data band they belong to (empty: the page's first)
    QString condition;  // group header: a new group starts when its value changes
    QString filter;     // data bands: records for which it is false are skipped
    QString visibleIf;  // the band prints only when it is true
    QString child;      // a child band printed right after this one
    bool stretch = true;              // grows with its stretching objects
    bool pageBreakAfter = false;      // the next band starts on a new page
    bool printOnFirstPage = true;     // page header and footer
    bool printOnLastPage = true;      // page footer
    bool repeatOnEveryPage = false;   // data headers and group headers repeat under each page header
    bool printIfEmpty = false;        // data headers and footers print for an empty data source
    std::vector<Object> objects;
    QJsonObject extra;

    bool isData() const { return type == BandType::MasterData || type == BandType::DetailData; }
    bool operator==(const Band &) const = default;
};

struct Page {
    QString name;
    double width = 210, height = 297; // mm, as printed (a landscape page is wider than high)
    QMarginsF margins{10, 10, 10, 10};
    std::vector<Band> bands;
    QJsonObject extra;

    bool landscape() const { return width > height; }
    Band *findBand(const QString &name);
    bool operator==(const Page &) const = default;
};

// Dialog controls are laid out in pixels, as on screen.
enum class ControlKind { Label, Edit, Memo, CheckBox, ComboBox, DateEdit, Button, CurrEdit, Unsupported };
enum class ModalResult { None, Ok, Cancel };

struct DialogControl {
    ControlKind kind = ControlKind::Label;
    QString name;
    QRectF rect;
    QString text;          // caption, edit text, the combo box's text
    QStringList items;     // combo box
    bool checked = false;  // check box
    double value = 0;      // amount edit
    bool readOnly = false; // amount edit, edits
    QDate date;            // date edit (invalid: today when shown)
    ModalResult modalResult = ModalResult::None; // buttons
    QString sourceKind;    // Unsupported: the kind named in the file
    QJsonObject extra;

    bool operator==(const DialogControl &) const = default;
};

struct DialogPage {
    QString name;
    QString caption;
    double width = 300, height = 200; // pixels
    std::vector<DialogControl> controls;
    QJsonObject extra;
    bool operator==(const DialogPage &) const = default;
};

// A variable of the template: a name standing for an expression.
struct Variable {
    QString name;
    QString expression;
    bool operator==(const Variable &) const = default;
};

struct Template {
    static constexpr int FormatVersion = 1;

    QString name;
    std::vector<Page> pages;
    std::vector<DialogPage> dialogs;
    std::vector<Variable> variables;
    QJsonObject extra;

    // Lookups by name without regard to letter case; null when absent.
    Object *findObject(const QString &name);
    Band *findBand(const QString &name);
    DialogControl *findControl(const QString &name);
    // The next free name "<prefix>N" among objects, bands and controls (the designer's new items).
    QString freeName(const QString &prefix) const;
    bool operator==(const Template &) const = default;
};

// A control that a designer offers with its defaults: the amount edit "CurrEdit" is 121 x 21,
// right-aligned, value 0.
DialogControl newControl(ControlKind kind, const Template &t);

// Names used in the file for kinds and types, both ways.
QString kindName(ObjectKind kind);
QString bandTypeName(BandType type);
QString controlKindName(ControlKind kind);

} // namespace report
