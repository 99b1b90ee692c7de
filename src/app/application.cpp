#include "app/application.h"

#include "app/widgets/messageboxprompt.h"

#include <QMessageBox>
#include <exception>

namespace {

NorvataApplication::ErrorReporter &reporter()
{
    static NorvataApplication::ErrorReporter r = [](const QString &message) {
        QMessageBox::critical(QApplication::activeWindow(), appTitle(), message);
    };
    return r;
}

} // namespace

NorvataApplication::NorvataApplication(int &argc, char **argv) : QApplication(argc, argv) {}

void NorvataApplication::reportError(const QString &message) { reporter()(message); }

void NorvataApplication::setErrorReporter(ErrorReporter r) { reporter() = std::move(r); }

bool NorvataApplication::notify(QObject *receiver, QEvent *event)
{
    return guarded([&] { return QApplication::notify(receiver, event); });
}

bool NorvataApplication::guarded(const std::function<bool()> &handler)
{
    QString message;
    try {
        return handler();
    } catch (const std::exception &e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {
        message = QStringLiteral("Nieoczekiwany błąd programu.");
    }
    qWarning("Błąd: %s", qUtf8Printable(message));
    reportError(message);
    return false;
}
