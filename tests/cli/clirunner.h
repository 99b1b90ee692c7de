#pragma once
// Runs the built norvata-cli in a child process and collects what it printed.

#include <QByteArray>
#include <QStringList>

struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
};

CliRun runCli(const QStringList &arguments, const QByteArray &stdinData = {});
