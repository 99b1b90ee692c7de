#include "designer/designer.h"

bool openDesigner(AppContext &, const QString &, QWidget *)
{
    return false;
}
