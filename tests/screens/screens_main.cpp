// Screen tests: a GUI application on the offscreen platform, with test paths.
#include <gtest/gtest.h>
#include <QGuiApplication>

#include "app/offscreen.h"

int main(int argc, char** argv) {
    Offscreen::prepare();
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
