// Norvata: the program's entry point.
#include "app/NorvataMain.h"
#include "app/appcontext.h"
#include "app/application.h"
#include "app/widgets/messageboxprompt.h"
#include "app/widgets/style.h"
#include "core/paths.h"
#include "core/trace.h"
#include "core/version.h"
#include "designer/designer.h"

#include <QLocale>
#include <cstdio>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::fputs("Brak ekranu (DISPLAY) - nie mogę otworzyć okna. / No display: cannot open the window.\n", stderr);
        return 1;
    }
    NorvataApplication app(argc, argv);
    installNorvataStyle();
    QApplication::setApplicationName(QStringLiteral("Norvata"));
    QApplication::setApplicationVersion(QStringLiteral(NORVATA_VERSION));
    QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
    trace::setEnabled(trace::requestedBy(QApplication::arguments()));

    MessageBoxPrompt prompt;
    AppContext context(paths::defaultDataDirectory(), prompt);
    const QStringList arguments = QApplication::arguments().mid(1);
    if (arguments.value(0) == QLatin1String("--design"))
        return designAlone(context, arguments.value(1));
    TfrmMain window(context, QApplication::arguments().mid(1));
    prompt.setParent(&window);
    window.show();
    return QApplication::exec();
}
