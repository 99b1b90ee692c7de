#include "designer/designer.h"

#include "app/appcontext.h"
#include "core/prompt.h"
#include "data/datamodule.h"
#include "designer/designerwindow.h"
#include "print/dialogforms.h"
#include "print/wydruk.h"
#include "report/engine.h"

#include <QEventLoop>
#include <QFileInfo>

bool openDesigner(AppContext &ctx, const QString &file, QWidget *parent)
{
    report::Engine &engine = ctx.report();
    report::Template t;
    QString path;
    if (!file.isEmpty() && QFileInfo(file).isFile()) {
        engine.loadTemplate(file); // a file that is not a template throws before anything shows
        t = engine.currentTemplate();
        path = engine.templatePath();
    } else if (!file.isEmpty()) {
        // A name that does not exist yet is where the new template will be saved.
        t = design::DesignDocument::newTemplate();
        path = QFileInfo(file).absoluteFilePath();
    } else if (engine.hasTemplate()) {
        t = engine.currentTemplate();
        path = engine.templatePath();
    } else {
        t = design::DesignDocument::newTemplate();
    }
    design::DesignerWindow window(engine, ctx.prompt(), std::move(t), path, parent);
    window.setWindowFlag(Qt::Window);
    window.setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    QObject::connect(&window, &design::DesignerWindow::closed, &loop, &QEventLoop::quit);
    window.show();
    loop.exec();
    return window.savedOnce();
}

int designAlone(AppContext &ctx, const QString &file)
{
    // The tables open as at the program's start, so that the lists show every field and a preview has data.
    ctx.dm().openTables();
    installReportContract(ctx);
    ctx.report().setDialogRunner([](report::Template &t) { return runDialogPages(t, nullptr); });
    try {
        openDesigner(ctx, file, nullptr);
    } catch (const report::FormatError &) {
        ctx.prompt().error(QStringLiteral("Nieprawidłowy format pliku..."), QStringLiteral("Błąd odczytu"));
        return 1;
    }
    return 0;
}
