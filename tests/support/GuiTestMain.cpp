// The test main of the suites that need widgets: runs offscreen, with one QApplication for all tests.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>

int main(int argc, char** argv)
{
    // Before the QApplication exists, so no test ever needs a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // A ringing sends a desktop notification: never to the desktop of whoever runs the tests.
    // The suites that check notifications start a session bus of their own.
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    QApplication app(argc, argv);
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
