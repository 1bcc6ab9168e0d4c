// The main of every Qt test binary: one QApplication on the offscreen
// platform for the whole run, in a session cut off from the user's (see
// TestSession), then GoogleTest as usual.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>

#include "tests/SupportQt/TestSession.h"

int main(int argc, char** argv) {
    quillmere::testing::TestSession session;
    ::testing::InitGoogleMock(&argc, argv);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quillmere-tests"));
    return RUN_ALL_TESTS();
}
