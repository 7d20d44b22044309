#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    // Widget tests paint into images; they never need a screen.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Data-file tests find the built files whether run by CTest or by hand.
    setenv("VESPER_TEST_DATA", VESPER_BUILT_TEST_DATA, 0);
    setenv("VESPER_SOURCE_DIR", VESPER_BUILT_SOURCE_DIR, 0);
    // No test may reach the machine's own buses, where a call could power
    // the machine off or log the user out. Tests that need a bus start a
    // private one and point these at it.
    setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/vesper-tests-have-no-system-bus", 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vesper-tests-have-no-session-bus", 1);
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
