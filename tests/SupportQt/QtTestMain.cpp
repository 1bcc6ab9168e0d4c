// The main of every Qt test binary: one QApplication on the offscreen
// platform for the whole run, in a session cut off from the user's (see
// TestSession), then GoogleTest as usual. The shared pools stop before the
// application and the session folder go: a store task a test left running
// may still be writing there.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>

#include "Platform/SerialQueue.h"
#include "tests/SupportQt/TestSession.h"

int main(int argc, char** argv) {
    quillmere::testing::TestSession session;
    ::testing::InitGoogleMock(&argc, argv);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quillmere-tests"));
    const int result = RUN_ALL_TESTS();
    quillmere::SerialQueue::stopSharedPools();
    return result;
}
