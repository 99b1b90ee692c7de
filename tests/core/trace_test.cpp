#include "core/trace.h"

#include <gtest/gtest.h>

TEST(TraceTest, OnlyASingleDebugArgumentSwitchesTracingOn)
{
    const std::pair<QStringList, bool> cases[] = {
        {{u"norvata"_qs, u"debug"_qs}, true},
        {{u"norvata"_qs, u"DeBuG"_qs}, true},
        {{u"norvata"_qs}, false},
        {{u"norvata"_qs, u"debug"_qs, u"x.frp"_qs}, false},
        {{u"norvata"_qs, u"debugx"_qs}, false},
    };
    for (const auto &[args, expected] : cases)
        EXPECT_EQ(trace::requestedBy(args), expected) << args.join(u' ').toStdString();
    trace::setEnabled(true);
    EXPECT_TRUE(trace::enabled());
    trace::setEnabled(false);
    EXPECT_FALSE(trace::enabled());
}
