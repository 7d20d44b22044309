#pragma once

#include <QTest>
#include <QThread>

#include <functional>
#include <memory>

namespace testing_support {

// Runs work on another thread and serves this thread's events until it is
// done: the two ends of a local channel in one test process.
inline bool onOtherThread(const std::function<void()>& work)
{
    std::unique_ptr<QThread> thread(QThread::create(work));
    thread->start();
    const bool done = QTest::qWaitFor([&] { return thread->isFinished(); }, 60000);
    thread->wait();
    return done;
}

}  // namespace testing_support
