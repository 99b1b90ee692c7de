#include "app/application.h"

#include "app/widgets/messageboxprompt.h"

#include <QMessageBox>
#include <exception>
#include <new>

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
    } catch (const std::bad_alloc &) {
        // The library's own text is English; every message the user sees is Polish.
        message = QStringLiteral("Brak pamięci: nie można dokończyć tej czynności.");
    } catch (const std::exception &e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {
        message = QStringLiteral("Nieoczekiwany błąd programu.");
    }
    qWarning("Błąd: %s", qUtf8Printable(message));
    reportError(message);
    return false;
}
