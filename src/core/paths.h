#pragma once
// The data directory and file names in it, matched without regard to letter case.

#include <QString>

namespace paths {

// The directory named by NORVATA_DATA_DIR, else the executable's; always with a trailing separator.
QString defaultDataDirectory();
inline QString withTrailingSeparator(const QString &dir) { return dir.endsWith(u'/') ? dir : dir + u'/'; }

// The path of the entry in `dir` whose name equals `name` without regard to case ("KONTRAH.dbf" finds
// "kontrah.DBF"); when none exists, `dir` + `name` as given, so that a new file gets the caller's spelling.
QString resolve(const QString &dir, const QString &name);
bool exists(const QString &dir, const QString &name);

} // namespace paths
