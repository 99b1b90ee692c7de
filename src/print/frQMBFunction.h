#pragma once
// The report function library of amounts in words and month names: SLOWNIE, MIESIAC, SLOWNIE_WALUTA.

#include "report/engine.h"

class TQMBFunctionLibrary : public report::FunctionLibrary {
public:
    // In this order; the position is the function number.
    QStringList names() const override;
    QList<report::FunctionDescription> descriptions() const override;
    // The first argument is evaluated as a report expression and taken as a floating number (a date as
    // its day number); the others are ignored.
    report::Value call(int number, const report::Args &args) override;
};
