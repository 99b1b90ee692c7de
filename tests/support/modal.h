#pragma once
// Runs a dialog modally in a widget test and plays a script once it is active; closes it if the
// script did not. Returns the dialog's result.

#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

template <typename Dialog> int runModal(Dialog &dialog, const std::function<void()> &script)
{
    QTimer::singleShot(0, &dialog, [&] {
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
        script();
        if (dialog.isVisible())
            dialog.reject();
    });
    return dialog.exec();
}
