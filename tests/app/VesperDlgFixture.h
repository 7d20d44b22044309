#pragma once

#include "app/VesperDlg.h"
#include "controls/ComboBoxSuper.h"
#include "controls/StaticCounter.h"
#include "controls/XTabCtrl.h"
#include "schedule/AppContext.h"
#include "storage/CppSQLite3.h"
#include "support/CoreFixture.h"
#include "support/FakeClock.h"
#include "support/FakeServices.h"
#include "support/FakeTriggerServices.h"
#include "support/TempFolder.h"

#include <QPushButton>
#include <QTimeEdit>

#include <gtest/gtest.h>

#include <memory>

// The main window on the model every face shares, in a folder of its own,
// with fakes in place of the operating system's services.
class VesperDlgTest : public CoreTest {
protected:
    CVesperDlg& open()
    {
        dialog_.reset();
        CoreTest::open();
        VesperServices services;
        services.power = &power_;
        services.launcher = &launcher_;
        services.urlOpener = &opener_;
        services.sleepMonitor = &sleepMonitor_;
        services.autostart = &autostart_;
        services.processWatcher = &processes_;
        services.processList = &processes_;
        services.idleMonitor = &idle_;
        dialog_ = std::make_unique<CVesperDlg>(*core_, services);
        // Shown, as the user sees it: hidden widgets take no clicks or keys.
        dialog_->show();
        return *dialog_;
    }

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

    testing_support::FakeUrlOpener opener_;
    testing_support::FakeAutostart autostart_;
    // Before the model it shows, which the base class holds.
    std::unique_ptr<CVesperDlg> dialog_;
};
