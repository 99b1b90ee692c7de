#pragma once
// Runs the built norvata-cli in a child process and collects what it printed.

#include <QByteArray>
#include <QHash>
#include <QStringList>

struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// `environment` adds variables to the child's environment (test hooks such as NORVATA_TEST_EXIT_AFTER_WRITES).
CliRun runCli(const QStringList &arguments, const QByteArray &stdinData = {},
              const QHash<QString, QString> &environment = {});
