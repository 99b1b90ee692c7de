// The designer redraws the sheet from the template after every edit, so one edit costs a rebuild of the
// scene plus a repaint. Measured on the shipped invoice (about 70 objects in nine bands): a rebuild, an
// arrow-key nudge as the user makes it (undo step and rebuild) and painting the whole page at 100 %.
#include "designer/designdocument.h"
#include "designer/designscene.h"
#include "report/templateio.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

constexpr double kPixelsPerMm = 96 / 25.4;

report::Template invoice()
{
    return report::loadTemplateFile(QStringLiteral(NORVATA_SOURCE_DIR "/dist/faktura.frf"));
}

void RebuildInvoiceSheet(benchmark::State &state)
{
    design::DesignDocument doc(invoice());
    design::DesignScene scene(doc, kPixelsPerMm);
    for (auto _ : state)
        scene.rebuild();
    state.counters["items"] = static_cast<double>(scene.items().size());
}
BENCHMARK(RebuildInvoiceSheet)->Unit(benchmark::kMicrosecond);

void NudgeObjectWithArrowKey(benchmark::State &state)
{
    design::DesignDocument doc(invoice());
    design::DesignScene scene(doc, kPixelsPerMm);
    doc.select({design::Ref::object(0, 1, 0)});
    double dx = 1;
    for (auto _ : state) {
        doc.moveSelection(QPointF(dx, 0), false); // a step of its own each time, as after a pause
        dx = -dx;
    }
}
BENCHMARK(NudgeObjectWithArrowKey)->Unit(benchmark::kMicrosecond);

void PaintInvoicePage(benchmark::State &state)
{
    design::DesignDocument doc(invoice());
    design::DesignScene scene(doc, kPixelsPerMm);
    QImage image(scene.sceneRect().size().toSize(), QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        scene.render(&painter, QRectF(), scene.sceneRect());
    }
}
BENCHMARK(PaintInvoicePage)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
