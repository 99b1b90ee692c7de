#pragma once
// A fresh installation for tests: a scratch data directory with the shipped dictionary, the application
// object over it, and every stored table open with its index, as the main window's first showing leaves them.

#include "app/appcontext.h"
#include "data/datamodule.h"
#include "support/datadir.h"
#include "support/scriptedprompt.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

class AppFixture : public ::testing::Test {
protected:
    QTemporaryDir dir;
    ScriptedPrompt prompt;
    std::unique_ptr<AppContext> ctx;

    void SetUp() override
    {
        ASSERT_TRUE(installDictionary(dir.path()));
        ctx = std::make_unique<AppContext>(dir.path(), prompt);
        ASSERT_TRUE(ctx->dm().openTables());
        ctx->dm().SprawdzIndeksy(); // every index file with its tags; each table on tag 1
    }
};
