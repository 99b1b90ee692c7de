// Starts the main window on the data directory given, as whatever user the test runs it as, and prints
// what the user was told and whether saving was offered. Run by the read-only data directory test.
#include "app/NorvataMain.h"
#include "app/appcontext.h"
#include "app/application.h"
#include "support/scriptedprompt.h"

#include <QApplication>
#include <QEventLoop>
#include <QLocale>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
    if (argc != 2)
        return 2;
    QStringList errors;
    NorvataApplication::setErrorReporter([&](const QString &m) { errors << m; });
    ScriptedPrompt prompt;
    AppContext context(QString::fromLocal8Bit(argv[1]), prompt);
    TfrmMain window(context, {});
    QEventLoop loop;
    QObject::connect(&window, &TfrmMain::firstShowDone, &loop, &QEventLoop::quit);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    window.show();
    loop.exec();
    auto line = [](const QString &text) {
        std::printf("%s\n", QString(text).replace(u"\r\n"_qs, u"|"_qs).toUtf8().constData());
    };
    for (const ScriptedPrompt::Shown &s : prompt.shown)
        line(u"MESSAGE: "_qs + s.text);
    for (const QString &e : errors)
        line(u"MESSAGE: "_qs + e);
    const auto *save = window.findChild<QPushButton *>(u"btnZapisRejestr"_qs);
    line(u"ZAPISZ: "_qs + (save && save->isEnabled() ? u"1"_qs : u"0"_qs));
    return 0;
}
