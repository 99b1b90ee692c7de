#pragma once
// Shared helpers of the table engine tests: scratch directories, fixture copies, small tables.

#include "data/table.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QProcessEnvironment>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <vector>

namespace datatest {

// A fixture file copied (writable) into `dir`; returns the copy's path.
QString copyFixture(const QString &name, const QString &dir);
QByteArray readAll(const QString &path);
void writeAll(const QString &path, const QByteArray &bytes);
// Creates the table or fails the test.
void create(const QString &path, const std::vector<data::FieldDef> &fields);
// Debian's python3 (not whatever python a PATH may put first), or empty when absent.
QString debianPython();
// Runs a python script with arguments; returns stdout, fills `error` with stderr on failure.
QString runPython(const QString &script, const QStringList &args, QString *error);

// Another program holding a table: this test binary started again with NORVATA_HOLD_TABLE set (see
// damage_test.cpp); `mode` is exclusive, shared or append:N. It answers READY or FAILED and holds the
// table until it is destroyed.
class OtherProgram {
public:
    OtherProgram(const QString &table, const QString &mode)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("NORVATA_HOLD_TABLE"), table);
        env.insert(QStringLiteral("NORVATA_HOLD_MODE"), mode);
        m_process.setProcessEnvironment(env);
        m_process.start(QCoreApplication::applicationFilePath(), {});
        m_process.waitForStarted();
    }
    ~OtherProgram()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
    }
    QString answer()
    {
        while (!m_process.canReadLine() && m_process.waitForReadyRead(10000)) {
        }
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }
    void say(const QByteArray &line) { m_process.write(line + '\n'); }

private:
    QProcess m_process;
};

} // namespace datatest
