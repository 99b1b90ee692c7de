#include "print/preview.h"

#include "core/prompt.h"
#include "print/printout.h"
#include "report/prepared.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <map>

namespace {
constexpr int kGap = 12; // pixels between pages and around them
constexpr double kScreenDpi = 96;
} // namespace

// All pages one under another at one zoom; pages are drawn when they come into view.
class PageStrip : public QWidget {
public:
    PageStrip(const report::PreparedReport &report, QWidget *parent) : QWidget(parent), m_report(report)
    {
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
        setPalette(p);
        relayout();
    }

    double zoom() const { return m_zoom; }
    void setZoom(double z)
    {
        z = std::clamp(z, 0.1, 8.0);
        if (qFuzzyCompare(z, m_zoom))
            return;
        m_zoom = z;
        m_cache.clear();
        relayout();
    }
    QRect pageRect(int page) const { return m_rects.value(page); }
    int pageAt(int y) const
    {
        for (int i = 0; i < m_rects.size(); ++i)
            if (y < m_rects[i].bottom() + kGap)
                return i;
        return std::max(0, static_cast<int>(m_rects.size()) - 1);
    }
    QSize pixelSize(const report::PreparedPage &p) const
    {
        return QSize(qRound(p.width / 25.4 * kScreenDpi * m_zoom), qRound(p.height / 25.4 * kScreenDpi * m_zoom));
    }
    void setHighlight(int page, QRectF mm)
    {
        m_highlightPage = page;
        m_highlight = mm;
        update();
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        for (int i = 0; i < m_rects.size(); ++i) {
            const QRect r = m_rects[i];
            if (!r.intersects(event->rect()))
                continue;
            painter.fillRect(r.translated(3, 3), QColor(0x40, 0x40, 0x40));
            painter.drawImage(r.topLeft(), image(i));
            if (i == m_highlightPage) {
                const double k = kScreenDpi * m_zoom / 25.4;
                QRectF h(r.left() + m_highlight.x() * k, r.top() + m_highlight.y() * k, m_highlight.width() * k,
                         m_highlight.height() * k);
                painter.fillRect(h, QColor(255, 220, 0, 90));
                painter.setPen(QPen(QColor(230, 160, 0), 2));
                painter.drawRect(h);
            }
        }
    }

private:
    void relayout()
    {
        m_rects.clear();
        int y = kGap, width = 0;
        for (const report::PreparedPage &p : m_report.pages)
            width = std::max(width, pixelSize(p).width());
        for (const report::PreparedPage &p : m_report.pages) {
            const QSize s = pixelSize(p);
            m_rects << QRect(QPoint(kGap + (width - s.width()) / 2, y), s);
            y += s.height() + kGap;
        }
        setFixedSize(width + 2 * kGap, y);
        update();
    }

    const QImage &image(int page)
    {
        auto it = m_cache.find(page);
        if (it != m_cache.end())
            return it->second;
        if (m_cache.size() > 12)
            m_cache.clear();
        const report::PreparedPage &p = m_report.pages[page];
        QImage img(pixelSize(p), QImage::Format_RGB32);
        const int dpm = qRound(kScreenDpi * m_zoom / 0.0254);
        img.setDotsPerMeterX(dpm);
        img.setDotsPerMeterY(dpm);
        img.fill(Qt::white);
        QPainter painter(&img);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        report::paintPage(painter, p);
        painter.end();
        return m_cache.emplace(page, std::move(img)).first->second;
    }

    const report::PreparedReport &m_report;
    double m_zoom = 1.0;
    QList<QRect> m_rects;
    std::map<int, QImage> m_cache;
    int m_highlightPage = -1;
    QRectF m_highlight;
};

PreviewWindow::PreviewWindow(const report::PreparedReport &report, Prompt &prompt, QWidget *parent)
    : QDialog(parent), m_report(report), m_prompt(prompt)
{
    setObjectName(QStringLiteral("frmPodglad"));
    setWindowTitle(report.name.isEmpty() ? QStringLiteral("Podgląd wydruku")
                                         : QStringLiteral("Podgląd wydruku - %1").arg(report.name));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    setMinimumSize(740, 400);
    resize(900, 700);

    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("tbPodglad"));
    auto action = [&](const QString &name, const QString &text, const QKeySequence &key, auto slot) {
        QAction *a = bar->addAction(text);
        a->setObjectName(name);
        a->setShortcut(key);
        a->setToolTip(key.isEmpty() ? text : text + QStringLiteral(" (") + key.toString(QKeySequence::NativeText) + u')');
        bar->widgetForAction(a)->setObjectName(name + QStringLiteral("Button"));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    action(QStringLiteral("actDrukuj"), QStringLiteral("Drukuj"), QKeySequence(QStringLiteral("Ctrl+P")),
           [this] { printReport(); });
    action(QStringLiteral("actZapisz"), QStringLiteral("Zapisz"), QKeySequence(QStringLiteral("Ctrl+S")),
           [this] { saveReport(); });
    action(QStringLiteral("actPdf"), QStringLiteral("PDF"), QKeySequence(QStringLiteral("Ctrl+E")),
           [this] { exportPdf(); });
    bar->addSeparator();
    action(QStringLiteral("actCalaStrona"), QStringLiteral("Strona"), QKeySequence(QStringLiteral("Ctrl+0")),
           [this] { setFit(Fit::WholePage); });
    action(QStringLiteral("actSzerokosc"), QStringLiteral("Szerokość"), QKeySequence(QStringLiteral("Ctrl+1")),
           [this] { setFit(Fit::Width); });
    action(QStringLiteral("actPowieksz"), QStringLiteral("+"), QKeySequence::ZoomIn, [this] { setZoom(zoom() * 1.25); });
    action(QStringLiteral("actPomniejsz"), QStringLiteral("−"), QKeySequence::ZoomOut, [this] { setZoom(zoom() / 1.25); });
    bar->addSeparator();
    action(QStringLiteral("actPierwsza"), QStringLiteral("|<"), QKeySequence(Qt::CTRL | Qt::Key_Home), [this] { goToPage(0); });
    action(QStringLiteral("actPoprzednia"), QStringLiteral("<"), QKeySequence(Qt::Key_PageUp),
           [this] { goToPage(currentPage() - 1); });
    m_pageBox = new QSpinBox(bar);
    m_pageBox->setObjectName(QStringLiteral("ePage"));
    m_pageBox->setRange(1, std::max<int>(1, static_cast<int>(report.pages.size())));
    m_pageBox->setToolTip(QStringLiteral("Strona"));
    bar->addWidget(m_pageBox);
    m_pageCount = new QLabel(QStringLiteral(" z %1 ").arg(report.pages.size()), bar);
    bar->addWidget(m_pageCount);
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int v) {
        if (v - 1 != currentPage())
            goToPage(v - 1);
    });
    action(QStringLiteral("actNastepna"), QStringLiteral(">"), QKeySequence(Qt::Key_PageDown),
           [this] { goToPage(currentPage() + 1); });
    action(QStringLiteral("actOstatnia"), QStringLiteral(">|"), QKeySequence(Qt::CTRL | Qt::Key_End),
           [this] { goToPage(static_cast<int>(m_report.pages.size()) - 1); });
    bar->addSeparator();
    m_search = new QLineEdit(bar);
    m_search->setObjectName(QStringLiteral("eSzukaj"));
    m_search->setPlaceholderText(QStringLiteral("Szukaj"));
    m_search->setToolTip(QStringLiteral("Szukaj tekstu (Ctrl+F, dalej F3)"));
    m_search->setMaximumWidth(110);
    bar->addWidget(m_search);
    connect(m_search, &QLineEdit::returnPressed, this, [this] {
        if (!findNext(m_search->text()))
            m_prompt.information(QStringLiteral("Nie znaleziono tekstu „%1”.").arg(m_search->text()));
    });
    connect(m_search, &QLineEdit::textChanged, this, [this] { m_matchPage = m_matchItem = -1; });
    action(QStringLiteral("actSzukajDalej"), QStringLiteral("Dalej"), QKeySequence::FindNext, [this] {
        if (!findNext(m_search->text()))
            m_prompt.information(QStringLiteral("Nie znaleziono tekstu „%1”.").arg(m_search->text()));
    });
    auto *find = new QAction(this);
    find->setShortcut(QKeySequence::Find);
    connect(find, &QAction::triggered, m_search, [this] {
        m_search->setFocus();
        m_search->selectAll();
    });
    addAction(find);
    bar->addSeparator();
    action(QStringLiteral("actZamknij"), QStringLiteral("Zamknij"), QKeySequence(), [this] { accept(); });

    m_strip = new PageStrip(report, this);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("sbStrony"));
    m_scroll->setWidget(m_strip);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setFocusPolicy(Qt::StrongFocus);
    m_scroll->viewport()->installEventFilter(this);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &PreviewWindow::showPosition);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(m_scroll, 1);
    m_scroll->setFocus();
}

PreviewWindow::~PreviewWindow() = default;

double PreviewWindow::zoom() const { return m_strip->zoom(); }

void PreviewWindow::setZoom(double zoom)
{
    const int page = currentPage();
    m_fit = Fit::Zoom;
    m_strip->setZoom(zoom);
    goToPage(page);
}

void PreviewWindow::setFit(Fit fit)
{
    m_fit = fit;
    applyFit();
}

void PreviewWindow::applyFit()
{
    if (m_report.pages.empty() || m_fit == Fit::Zoom)
        return;
    const int page = currentPage();
    const report::PreparedPage &p = m_report.pages[page];
    const QSize view = m_scroll->viewport()->size() - QSize(2 * kGap + 4, 2 * kGap + 4);
    const double byWidth = view.width() / (p.width / 25.4 * kScreenDpi);
    const double byHeight = view.height() / (p.height / 25.4 * kScreenDpi);
    m_strip->setZoom(m_fit == Fit::Width ? byWidth : std::min(byWidth, byHeight));
    goToPage(page);
}

int PreviewWindow::currentPage() const
{
    const QScrollBar *bar = m_scroll->verticalScrollBar();
    // Scrolled to the end, the last page is the one being read even when its top cannot reach the top.
    if (bar->maximum() > 0 && bar->value() >= bar->maximum())
        return std::max(0, static_cast<int>(m_report.pages.size()) - 1);
    return m_strip->pageAt(bar->value() + m_scroll->viewport()->height() / 3);
}

void PreviewWindow::goToPage(int page)
{
    if (m_report.pages.empty())
        return;
    page = std::clamp(page, 0, static_cast<int>(m_report.pages.size()) - 1);
    m_scroll->verticalScrollBar()->setValue(m_strip->pageRect(page).top() - kGap);
    showPosition();
}

void PreviewWindow::showPosition()
{
    const QSignalBlocker block(m_pageBox);
    m_pageBox->setValue(currentPage() + 1);
}

bool PreviewWindow::findNext(const QString &text)
{
    if (text.isEmpty() || m_report.pages.empty())
        return false;
    const int pages = static_cast<int>(m_report.pages.size());
    int startPage = m_matchPage >= 0 ? m_matchPage : currentPage();
    int startItem = m_matchPage >= 0 ? m_matchItem + 1 : 0;
    for (int n = 0; n <= pages; ++n) {
        const int page = (startPage + n) % pages;
        const auto &items = m_report.pages[page].items;
        for (int i = n == 0 ? startItem : 0; i < static_cast<int>(items.size()); ++i) {
            if (!items[i].text.contains(text, Qt::CaseInsensitive))
                continue;
            m_matchPage = page;
            m_matchItem = i;
            goToPage(page);
            const QRect r = m_strip->pageRect(page);
            const double k = kScreenDpi * zoom() / 25.4;
            m_scroll->ensureVisible(r.left() + int(items[i].rect.center().x() * k),
                                    r.top() + int(items[i].rect.center().y() * k), 50, 80);
            m_strip->setHighlight(page, items[i].rect);
            return true;
        }
    }
    return false;
}

void PreviewWindow::printReport() { printWithDialog(m_report, this); }

void PreviewWindow::saveReport()
{
    QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Zapisz wydruk"), QString(),
                                                QStringLiteral("Przygotowany wydruk (*.frp)"));
    if (path.isEmpty())
        return;
    if (!path.endsWith(QLatin1String(".frp"), Qt::CaseInsensitive))
        path += QStringLiteral(".frp");
    QString error;
    if (!report::savePreparedFile(m_report, path, &error))
        m_prompt.error(QStringLiteral("Nie można zapisać pliku %1\r\n%2").arg(path, error));
}

void PreviewWindow::exportPdf()
{
    QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Eksport do PDF"), QString(),
                                                QStringLiteral("Dokument PDF (*.pdf)"));
    if (path.isEmpty())
        return;
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        path += QStringLiteral(".pdf");
    QString error;
    if (!report::writePdf(m_report, path, &error))
        m_prompt.error(QStringLiteral("Nie można zapisać pliku %1\r\n%2").arg(path, error));
}

void PreviewWindow::keyPressEvent(QKeyEvent *event)
{
    if (m_search->hasFocus() && event->key() != Qt::Key_Escape) {
        QDialog::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Home:
        goToPage(0);
        return;
    case Qt::Key_End:
        goToPage(static_cast<int>(m_report.pages.size()) - 1);
        return;
    case Qt::Key_Plus:
        setZoom(zoom() * 1.25);
        return;
    case Qt::Key_Minus:
        setZoom(zoom() / 1.25);
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

bool PreviewWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Ctrl with the wheel zooms, as in common viewers; the plain wheel scrolls.
    // The fit follows the visible area.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        applyFit();
    if (watched == m_scroll->viewport() && event->type() == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            setZoom(zoom() * (wheel->angleDelta().y() > 0 ? 1.1 : 1 / 1.1));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
