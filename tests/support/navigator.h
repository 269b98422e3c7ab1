// The shell as a window runs it, for state tests: pages and questions are asked for, and the
// test answers them.
#pragma once

#include <gtest/gtest.h>
#include <QSignalSpy>

#include "kit/shell.h"

class Navigator {
public:
    Navigator() { Shell::instance().setNavigatorReady(true); }
    ~Navigator() { Shell::instance().setNavigatorReady(false); }
    QSignalSpy pushes{&Shell::instance(), &Shell::pushRequested};
    QSignalSpy questions{&Shell::instance(), &Shell::confirmRequested};
    void answer(bool yes) {
        ASSERT_FALSE(questions.isEmpty());
        Shell::instance().answer(questions.takeFirst().at(0).toInt(), yes);
    }
    void closeLast(const QVariant& value) {
        ASSERT_FALSE(pushes.isEmpty());
        Shell::instance().pageClosed(pushes.takeLast().at(0).toInt(), value);
    }
};
