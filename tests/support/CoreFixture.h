#pragma once

#include "app/CommandLineChoices.h"
#include "app/VesperCore.h"
#include "schedule/AppContext.h"
#include "support/FakeClock.h"
#include "support/FakeServices.h"
#include "support/FakeTriggerServices.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>

// The model every face shares, in a folder of its own, with fakes in place
// of the operating system's services and no window at all.
class CoreTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder_.isValid()); }

    // A failed ASSERT here leaves the helper but not the test that called it, so the test body
    // runs on with the failure noted.
    void withInstalledActions() { ASSERT_TRUE(folder_.copyInstalled("d.db3")); }
    void withSettings(const QByteArray& ini) { ASSERT_TRUE(folder_.write("config.ini", ini)); }

    VesperCore& open()
    {
        app_.Folder = folder_.folder();
        app_.Settings.SetPath(folder_.filePath("config.ini"));
        app_.DateFormat = app_.Settings.ReadText("Global", "DateFormat");
        TimerModel::Services services;
        services.clock = &clock_;
        services.power = &power_;
        services.launcher = &launcher_;
        services.watcher = &processes_;
        services.processes = &processes_;
        services.idle = &idle_;
        services.sleep = &sleepMonitor_;
        services.network = &network_;
        services.processor = &processor_;
        services.playback = &playback_;
        services.inhibitors = &inhibitors_;
        services.updates = &updates_;
        // The old model goes first: it unhooks what it lent the folder's context.
        core_.reset();
        core_ = std::make_unique<VesperCore>(app_, services);
        QObject::connect(&timer(), &TimerModel::notice, [this](const QString& text) { notices_ << text; });
        QObject::connect(&timer(), &TimerModel::missed, [this](const QString& text) { missed_ << text; });
        return *core_;
    }

    TimerModel& timer() { return core_->Timer(); }
    TimerChoices& choices() { return core_->Choices(); }
    std::string setting(const char* section, const char* key) { return app_.Settings.ReadText(section, key); }

    // Lets 100 ms pass on the clock, then looks, as an on-time tick does.
    void tick(int times = 1)
    {
        for (int i = 0; i < times; ++i) {
            // Time moves before the look: tick(10) gives ten looks at 100 ms steps, one second in
            // all, not a single look after a second.
            clock_.advanceMs(100);
            timer().Tick();
        }
    }

    // A request handed over by another start, answered by the model alone.
    CommandLineChoices::Answer request(const QStringList& arguments)
    {
        return CommandLineChoices::HandleRequest(*core_, arguments, face_);
    }

    testing_support::FakeClock clock_{2025, 12, 15, 10, 0, 0};  // a Monday
    testing_support::ScopedLocalClock useClock_{clock_};
    testing_support::TempFolder folder_;
    AppContext app_;
    testing_support::FakePowerActions power_;
    testing_support::FakeProgramLauncher launcher_;
    testing_support::FakePowerInhibitors inhibitors_;
    testing_support::FakePackageActivity updates_;
    testing_support::FakeSleepMonitor sleepMonitor_;
    testing_support::FakeProcesses processes_;
    testing_support::FakeIdleMonitor idle_;
    testing_support::FakeNetworkTraffic network_;
    testing_support::FakeProcessorUsage processor_;
    testing_support::FakeMediaPlayback playback_;
    // Declared after the fakes, hence destroyed before them: the services handed over in open()
    // are plain pointers to those members.
    std::unique_ptr<VesperCore> core_;
    QStringList notices_;
    QStringList missed_;
    int shown_ = 0;
    int hidden_ = 0;
    CommandLineChoices::WindowFace face_{[this] { ++shown_; }, [this] { ++hidden_; }};
};
