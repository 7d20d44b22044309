#pragma once

#include "app/VesperDlg.h"
#include "controls/ComboBoxSuper.h"
#include "controls/StaticCounter.h"
#include "controls/XTabCtrl.h"
#include "schedule/AppContext.h"
#include "storage/CppSQLite3.h"
#include "support/FakeClock.h"
#include "support/FakeServices.h"
#include "support/FakeTriggerServices.h"
#include "support/TempFolder.h"

#include <QPushButton>
#include <QTimeEdit>

#include <gtest/gtest.h>

#include <memory>

// The main window in a folder of its own, with fakes in place of the
// operating system's services.
class VesperDlgTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder_.isValid()); }

    void withInstalledActions() { ASSERT_TRUE(folder_.copyInstalled("d.db3")); }

    void withSettings(const QByteArray& ini) { ASSERT_TRUE(folder_.write("config.ini", ini)); }

    CVesperDlg& open()
    {
        app_.Folder = folder_.folder();
        app_.Settings.SetPath(folder_.filePath("config.ini"));
        app_.DateFormat = app_.Settings.ReadText("Global", "DateFormat");
        VesperServices services;
        services.power = &power_;
        services.launcher = &launcher_;
        services.urlOpener = &opener_;
        services.sleepMonitor = &sleepMonitor_;
        services.autostart = &autostart_;
        services.processWatcher = &processes_;
        services.processList = &processes_;
        services.idleMonitor = &idle_;
        dialog_ = std::make_unique<CVesperDlg>(app_, services);
        // Shown, as the user sees it: hidden widgets take no clicks or keys.
        dialog_->show();
        return *dialog_;
    }

    std::string setting(const char* section, const char* key) { return app_.Settings.ReadText(section, key); }

    template <class T> T* control(int id) { return dialog_->ControlAs<T>(id); }
    QTimeEdit* countdownPicker() { return control<QTimeEdit>(IDC_COUNTDOWN_TIME); }
    QTimeEdit* shutdownPicker() { return control<QTimeEdit>(IDC_SHUTDOWN_TIME); }
    QPushButton* start() { return control<QPushButton>(IDC_START); }
    QPushButton* pause() { return control<QPushButton>(IDC_PAUSE); }
    CStaticCounter* display() { return control<CStaticCounter>(IDC_DISPLAY); }
    CXTabCtrl* tabs() { return control<CXTabCtrl>(IDC_TABS); }
    CComboBoxSuper* actions() { return control<CComboBoxSuper>(IDC_ACTIONS); }

    bool allTabsEnabled(bool enabled)
    {
        for (int i = 0; i < 4; ++i)
            if (tabs()->TabEnabled(i) != enabled)
                return false;
        return true;
    }

    // Lets 100 ms pass on the clock, then runs the loop's timer handler, as
    // an on-time tick of the timer does.
    void tick(int times = 1)
    {
        for (int i = 0; i < times; ++i) {
            clock_.advanceMs(100);
            dialog_->OnTimer(CVesperDlg::LoopTimerId);
        }
    }

    testing_support::FakeClock clock_{2025, 12, 15, 10, 0, 0};  // a Monday
    testing_support::ScopedLocalClock useClock_{clock_};
    testing_support::TempFolder folder_;
    AppContext app_;
    testing_support::FakePowerActions power_;
    testing_support::FakeProgramLauncher launcher_;
    testing_support::FakeUrlOpener opener_;
    testing_support::FakeSleepMonitor sleepMonitor_;
    testing_support::FakeAutostart autostart_;
    testing_support::FakeProcesses processes_;
    testing_support::FakeIdleMonitor idle_;
    std::unique_ptr<CVesperDlg> dialog_;
};

