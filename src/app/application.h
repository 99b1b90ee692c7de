#pragma once
// The application: the general error handler for exceptions that escape an event handler.

#include <QApplication>
#include <functional>

class NorvataApplication : public QApplication {
public:
    using ErrorReporter = std::function<void(const QString &message)>;

    NorvataApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;

    // Reports an error that ended a user action; by default an error box with the application title.
    static void reportError(const QString &message);
    static void setErrorReporter(ErrorReporter reporter);
    // Runs one piece of event handling; an exception ends it and is reported, never the program.
    static bool guarded(const std::function<bool()> &handler);
};
