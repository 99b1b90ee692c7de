#include "core/trace.h"

#include <QStringList>

Q_LOGGING_CATEGORY(lcTrace, "norvata.trace", QtWarningMsg)

namespace trace {

void setEnabled(bool on) { const_cast<QLoggingCategory &>(lcTrace()).setEnabled(QtDebugMsg, on); }

bool enabled() { return lcTrace().isDebugEnabled(); }

bool requestedBy(const QStringList &arguments)
{
    return arguments.size() == 2 && arguments.at(1).compare(QLatin1String("debug"), Qt::CaseInsensitive) == 0;
}

} // namespace trace
