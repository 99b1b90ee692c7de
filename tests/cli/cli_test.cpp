#include "clirunner.h"

#include <gtest/gtest.h>

TEST(CliTest, VersionHelpAndUsageErrors)
{
    const CliRun version = runCli({u"--version"_qs});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, u"Norvata 1.42\n"_qs);

    const CliRun help = runCli({u"--help"_qs});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains(u"--data DIR"_qs));

    const struct {
        QStringList args;
        int code;
    } bad[] = {{{}, 2}, {{u"frobnicate"_qs}, 2}, {{u"--data"_qs}, 2}, {{u"--bogus"_qs}, 2},
               {{u"--data"_qs, u"/nonexistent/dir"_qs, u"--version"_qs}, 1}};
    for (const auto &c : bad) {
        const CliRun r = runCli(c.args);
        EXPECT_EQ(r.exitCode, c.code) << c.args.join(u' ').toStdString();
        EXPECT_FALSE(r.err.isEmpty());
    }
}
