// The watch over a window that starts out of sight, with the window system
// played by the test: what a window manager does to it. Waiting for a
// window manager that comes late is the black-box test's.
#include "app/MinimisedStart.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

bool g_running = true;
bool g_managed = true;

const MinimisedStart::WindowSystem kSystem{[] { return g_running; }, [](unsigned long long) { return g_managed; }};

class MinimisedStartTest : public testing::Test {
protected:
    void SetUp() override
    {
        g_running = true;
        g_managed = true;
    }

    // A window manager taking the window over as a normal one.
    void restore()
    {
        window.setWindowState(Qt::WindowNoState);
        QCoreApplication::processEvents();
    }

    QWidget window;
};

TEST_F(MinimisedStartTest, AWindowManagersFirstRestoreIsUndoneOnceAndTheUsersAreNot)
{
    MinimisedStart::Minimise(window, kSystem);
    EXPECT_TRUE(window.isVisible() && window.isMinimized());
    restore();
    EXPECT_TRUE(window.isMinimized()) << "taken over as a normal window at the start";
    restore();
    EXPECT_FALSE(window.isMinimized()) << "a second restore is the user's";

    // A key in the window ends the watch at once.
    MinimisedStart::Minimise(window, kSystem);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    QApplication::sendEvent(&window, &key);
    QCoreApplication::processEvents();
    restore();
    EXPECT_FALSE(window.isMinimized());

    // So does a request that shows it.
    MinimisedStart::Minimise(window, kSystem);
    MinimisedStart::Stop(window);
    restore();
    EXPECT_FALSE(window.isMinimized());
}

}  // namespace
