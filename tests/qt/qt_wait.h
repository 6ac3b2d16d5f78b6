#pragma once
// Waiting in a GUI test until something holds, processing events meanwhile. QtTest's QTRY_ macros
// report to QtTest, which a GoogleTest suite never hears from: a condition that never came would
// pass. This one fails the GoogleTest test.
#include <gtest/gtest.h>

#include <QTest>

#define QUORVEL_WAIT_UNTIL(condition, timeoutMs)                                   \
  EXPECT_TRUE(QTest::qWaitFor([&]() -> bool { return (condition); }, (timeoutMs))) \
      << "never held within " << (timeoutMs) << " ms: " #condition
