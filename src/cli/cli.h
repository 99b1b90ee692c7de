#pragma once
// The headless tool's commands: each is a thin layer over the logic the windows use.

#include <QString>
#include <QStringList>
#include <QTextStream>

struct CliContext {
    QString dataDir; // with a trailing separator
    QTextStream &out;
    QTextStream &err;
};

// Exit codes shared by every command.
enum CliExit { ExitOk = 0, ExitFailed = 1, ExitUsage = 2 };

struct CliCommand {
    const char *name;
    const char *usage;   // arguments, shown in --help
    const char *summary; // one line, shown in --help
    int (*run)(CliContext &ctx, const QStringList &args);
};

// Prints "norvata-cli: <message>" and the short usage to stderr; returns ExitUsage.
int usageError(CliContext &ctx, const QString &message);
