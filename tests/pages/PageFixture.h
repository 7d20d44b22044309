#pragma once

#include "schedule/AppContext.h"
#include "support/FakeClock.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

// A folder of its own for each test (in memory where the machine has
// /dev/shm, since every settings write is flushed to disk), an application
// context pointing into it, and the clock standing on Saturday 15 November
// 2025.
class PageFixture : public ::testing::Test {
protected:
    PageFixture()
        : dir_(QDir("/dev/shm").exists() ? QStringLiteral("/dev/shm/vesper-pages-XXXXXX") : QString())
    {
    }

    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        app_.Folder = dir_.path().toStdString();
        app_.Settings.SetPath(File("config.ini"));
        app_.DateFormat = "%m-%d-%Y";
    }

    std::string File(const char* name) const { return app_.Folder + "/" + name; }

    void WriteConfig(const std::string& text) { std::ofstream(File("config.ini"), std::ios::binary) << text; }

    std::string ConfigText() const
    {
        std::ifstream in(File("config.ini"), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // What the schedule check would read; "<none>" for a missing key.
    std::string Stored(const char* section, const char* key) const
    {
        return app_.Settings.ReadText(section, key, "<none>");
    }

    testing_support::FakeClock clock_{2025, 11, 15, 10, 0, 0};
    testing_support::ScopedLocalClock useClock_{clock_};
    QTemporaryDir dir_;
    AppContext app_;
};
