#pragma once
// The engine-wide switches every table and expression reads at the moment it works.

namespace data {

struct Switches {
    bool deleted = true;     // records marked deleted are hidden
    bool exact = true;       // "=" compares whole strings; off: the left side only as far as the right one goes
    bool softSeek = true;    // a missed seek stops at the next greater key
    bool germanDates = true; // CTOD and date text as dd.mm.yyyy (else mm/dd/yyyy)
};

} // namespace data
