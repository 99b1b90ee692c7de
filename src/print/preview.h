#pragma once
// The preview window: prepared pages at fit-width, whole page or a zoom, page by page, with search,
// printing, saving as a prepared report and export to PDF.

#include <QDialog>
#include <memory>

namespace report {
struct PreparedReport;
}
class Prompt;
class QLabel;
class QLineEdit;
class QScrollArea;
class QSpinBox;
class PageStrip;

class PreviewWindow : public QDialog {
    Q_OBJECT
public:
    PreviewWindow(const report::PreparedReport &report, Prompt &prompt, QWidget *parent = nullptr);
    ~PreviewWindow() override;

    enum class Fit { Width, WholePage, Zoom };
    void setFit(Fit fit);
    Fit fit() const { return m_fit; }
    double zoom() const;
    void setZoom(double zoom); // 1.0 is the page's real size on a 96 dpi screen
    int currentPage() const;   // from 0
    void goToPage(int page);
    // Finds the text after the last match (from the current page on); false when it is nowhere.
    bool findNext(const QString &text);
    // Buttons of the tool bar.
    void printReport();
    void saveReport();
    void exportPdf();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyFit();
    void showPosition();

    const report::PreparedReport &m_report;
    Prompt &m_prompt;
    Fit m_fit = Fit::Width;
    QScrollArea *m_scroll = nullptr;
    PageStrip *m_strip = nullptr;
    QSpinBox *m_pageBox = nullptr;
    QLabel *m_pageCount = nullptr;
    QLineEdit *m_search = nullptr;
    int m_matchPage = -1;
    int m_matchItem = -1;
};
