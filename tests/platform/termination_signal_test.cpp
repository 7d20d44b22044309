// The signals a terminal or the system sends: the ones that ask the process
// to end reach the program's own handler on the user-interface thread, and
// a hang-up is dropped. Raised in this very process, a signal left at its
// default would end the test program, which fails the run.
#include "platform/TerminationSignal.h"

#include <QCoreApplication>
#include <QObject>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

TEST(TerminationSignal, EachSignalThatAsksToEndCallsTheHandlerOnTheEventLoop)
{
    QObject context;
    int calls = 0;
    platform::watchTermination(&context, [&calls] { ++calls; });
    for (const int signal : {SIGTERM, SIGINT, SIGQUIT}) {
        SCOPED_TRACE(signal);
        const int before = calls;
        ASSERT_EQ(std::raise(signal), 0);
        // The handler itself only writes a byte; the call comes from the loop.
        EXPECT_EQ(calls, before);
        EXPECT_TRUE(QTest::qWaitFor([&] { return calls > before; }, 5000));
    }
}

TEST(TerminationSignal, AHangUpOrABrokenPipeIsDroppedOnceTheProgramMeansToOutliveItsTerminal)
{
    QObject context;
    int calls = 0;
    platform::watchTermination(&context, [&calls] { ++calls; });
    platform::outliveTerminal();
    ASSERT_EQ(std::raise(SIGHUP), 0);
    ASSERT_EQ(std::raise(SIGPIPE), 0);
    QCoreApplication::processEvents();
    // Still here, and nothing was told to end.
    EXPECT_EQ(calls, 0);
}
