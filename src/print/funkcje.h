#pragma once
// Small shared helpers: the NIP check digit test and the flag conversions of the settings file.

#include <QString>

// The NIP check-digit test: an optional "PL" prefix and dashes are dropped; the first ten characters
// must be digits (more are not looked at) and the weighted sum of the first nine modulo 11 must equal
// the tenth, so a remainder of 10 never passes.
bool CheckNIP(const QString &text);

// The customer dialog's rule: only the 13-character dashed forms (123-456-78-90, 123-45-67-890) count,
// and then the check digit must hold.
bool NipValid(const QString &text);

inline int BoolToInt(bool value) { return value ? 1 : 0; }
inline bool IntToBool(int value) { return value == 1; }
