#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/PosixEnvironment.h"

namespace {

// QCoreApplication::exit marks the thread as quitting: from then on every
// event loop (a modal dialog, a menu) returns at once, until the
// application's own exec() runs again. The program ends there, but a test
// program goes on to its next case, which must start with an application
// that was never told to quit.
class QuitRequestReset : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo&) override
    {
        if (!eventLoopsReturnAtOnce())
            return;
        // exec() clears the request on the way in and on the way out.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }

    static bool eventLoopsReturnAtOnce()
    {
        QEventLoop probe;
        QTimer::singleShot(0, &probe, [&probe] { probe.exit(0); });
        return probe.exec() != 0;
    }
};

}  // namespace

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
    testing::UnitTest::GetInstance()->listeners().Append(new QuitRequestReset);
    return RUN_ALL_TESTS();
}
