#pragma once
// Diagnostic tracing: one line per operation of the main window and the data store, on request only.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcTrace)

namespace trace {
void setEnabled(bool on);
bool enabled();
// True when the arguments after the program name are exactly one "debug" in any letter case.
bool requestedBy(const QStringList &arguments);
} // namespace trace

#define NV_TRACE(name) qCDebug(lcTrace).noquote() << (name)
