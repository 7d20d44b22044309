// Saved presets through the command line, on the model alone: saved,
// changed away from and brought back as one change; listed; refused whole
// when the name, the entry, its action or its trigger's program is no good.
#include "support/CoreFixture.h"

#include "firing/Presets.h"
#include "storage/CppSQLite3.h"

namespace {

// Sends argument lists to the model through request() and checks the exit status, the resulting
// choices, the bytes of config.ini and the listing. Presets live in the preset table of d.db3,
// while the current choices live in config.ini, so a refusal is proved by config.ini staying byte
// for byte the same. SetUp prepares the actions and settings, and each test must then call open()
// before its first request. storeRaw writes rows behind the model's back to get entries that no
// request would save, and listing reads the database file directly.
class PresetsTest : public CoreTest {
protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        withInstalledActions();
        withSettings("[Global]\nWarnSeconds=0\n");
    }

    QString listing(QString* problems = nullptr)
    {
        QString output;
        QString told;
        // Expected to succeed even with a damaged entry among the rows: the readable ones still
        // arrive in the output, and complaints come separately. A caller that passes no pointer
        // doesn't see those complaints.
        EXPECT_TRUE(CommandLineChoices::ListPresets(folder_.filePath("d.db3"), output, told));
        if (problems)
            *problems = told;
        return output;
    }

    void storeRaw(const char* name, const char* choices)
    {
        CppSQLite3DB db;
        db.Open(folder_.filePath("d.db3"), true);
        // Lets a test store a row before any preset has been saved. The insert is a plain one, so
        // a name already stored breaks the primary key instead of being replaced.
        db.Query("create table if not exists preset (name text primary key not null, choices text not null)");
        db.Query("insert into preset (name, choices) values (?, ?)", {name, choices});
    }
};

TEST_F(PresetsTest, APresetIsSavedChangedAwayFromAndBroughtBackWhole)
{
    open();
    ASSERT_EQ(request({"--countdown", "0:20:00", "--action", "hibernate", "--force", "--save-preset", "午睡 20'"})
                  .status,
              ExitOk);
    // Moves trigger, action and force all away from the saved values, so the checks below can't
    // pass on leftovers.
    ASSERT_EQ(request({"--at", "23:30", "--action", "poweroff", "--no-force"}).status, ExitOk);
    ASSERT_EQ(choices().Effective(), TimerChoices::Kind::Clock);

    int armed = 0;
    // Connected only now, so that arming by earlier requests is not counted.
    QObject::connect(&timer(), &TimerModel::armed, [&armed] { ++armed; });
    const CommandLineChoices::Answer answer = request({"--preset", "午睡 20'", "--start"});
    ASSERT_EQ(answer.status, ExitOk) << answer.error.toStdString();
    EXPECT_EQ(choices().Effective(), TimerChoices::Kind::Countdown);
    EXPECT_EQ(choices().CountdownLength(), (TimerChoices::Hms{0, 20, 0}));
    EXPECT_EQ(choices().ActionId(), 4);
    EXPECT_TRUE(choices().Force());
    // The setting is one lower than the action's id here: id 4 is stored as 3.
    EXPECT_EQ(setting("Global", "CurrentAction"), "3");
    EXPECT_EQ(setting("Global", "isCountdown"), "1");
    EXPECT_TRUE(timer().IsRunning());
    EXPECT_EQ(armed, 1) << "one change, armed once";
    EXPECT_EQ(timer().Status().action, "休眠");

    // Without --start it only sets the choices.
    ASSERT_EQ(request({"--stop"}).status, ExitOk);
    // No action is named, so the preset takes the current one, hibernate, which the first preset
    // has just brought back. That is why both lines of the listing end in 休眠.
    ASSERT_EQ(request({"--at", "7:00", "--save-preset", "早上"}).status, ExitOk);
    ASSERT_EQ(request({"--preset", "午睡 20'"}).status, ExitOk);
    EXPECT_FALSE(timer().IsRunning());
    EXPECT_EQ(listing().toStdString(), "午睡 20': 倒计时 0:20:00 休眠\n早上: 时钟 7:00:00 休眠\n");
}

TEST_F(PresetsTest, SavingAgainUnderANameReplacesItInItsPlace)
{
    open();
    ASSERT_EQ(request({"--countdown", "10", "--save-preset", "a"}).status, ExitOk);
    ASSERT_EQ(request({"--countdown", "20", "--save-preset", "b"}).status, ExitOk);
    ASSERT_EQ(request({"--countdown", "30", "--action", "lock", "--save-preset", "a"}).status, ExitOk);
    // A bare number counts minutes, so 30 is listed as 0:30:00. "a" keeps the first place although
    // it was saved last.
    EXPECT_EQ(listing(), "a: 倒计时 0:30:00 锁定屏幕\nb: 倒计时 0:20:00 关机\n");
}

TEST_F(PresetsTest, AnUnknownNameFailsWithTheNamesKnownAndChangesNothing)
{
    open();
    EXPECT_EQ(request({"--preset", "nothing yet"}).status, ExitFailed);
    ASSERT_EQ(request({"--countdown", "10", "--save-preset", "ten"}).status, ExitOk);
    ASSERT_EQ(request({"--at", "8:00", "--save-preset", "eight"}).status, ExitOk);
    const QByteArray before = folder_.read("config.ini");
    // Differs from the saved "ten" only in case, so names must match exactly.
    const CommandLineChoices::Answer answer = request({"--preset", "Ten", "--start"});
    EXPECT_EQ(answer.status, ExitFailed);
    // The names come in the order they were saved; sorted, "eight" would be first.
    EXPECT_TRUE(answer.error.contains("ten, eight")) << answer.error.toStdString();
    EXPECT_EQ(folder_.read("config.ini"), before);
    EXPECT_FALSE(timer().IsRunning());
}

TEST_F(PresetsTest, ABadNameIsRefusedNamingTheOptionAndNothingIsStored)
{
    open();
    const QByteArray before = folder_.read("config.ini");
    // Empty, blank, a line break, a control character and 501 characters. The listing gives each
    // preset one line, which a line break in a name would split.
    for (const QString& bad : {QString(), QStringLiteral(" "), QStringLiteral("two\nlines"), QStringLiteral("bell\a"),
                               QString(501, QLatin1Char('n'))}) {
        SCOPED_TRACE(bad.left(20).toStdString());
        const CommandLineChoices::Answer saved = request({"--countdown", "10", "--save-preset", bad});
        EXPECT_EQ(saved.status, ExitBadRequest);
        EXPECT_TRUE(saved.error.contains("--save-preset")) << saved.error.toStdString();
        const CommandLineChoices::Answer applied = request({"--preset", bad});
        EXPECT_EQ(applied.status, ExitBadRequest);
        EXPECT_TRUE(applied.error.contains("--preset")) << applied.error.toStdString();
    }
    EXPECT_EQ(folder_.read("config.ini"), before);
    EXPECT_EQ(listing(), "");
    // The preset is the whole change.
    EXPECT_EQ(request({"--preset", "x", "--countdown", "10"}).status, ExitBadRequest);
    // A wrong combination is the command line's own fault, hence ExitBadRequest and not the
    // ExitFailed of a name that isn't found.
    EXPECT_EQ(request({"--presets", "--start"}).status, ExitBadRequest);
}

TEST_F(PresetsTest, ADamagedEntryIsToldAndPassedOver)
{
    open();
    ASSERT_EQ(request({"--countdown", "10", "--save-preset", "good"}).status, ExitOk);
    storeRaw("broken", "trigger=Soon\ncountdown=1");
    // Unknown keys are ignored and missing ones allowed: without an action, the listing ends after
    // the time.
    storeRaw("later", "trigger=\ncountdown=0\ntime=7:00:00\nsomethingNew=1");
    QString problems;
    EXPECT_EQ(listing(&problems), "good: 倒计时 0:10:00 关机\nlater: 时钟 7:00:00\n");
    EXPECT_TRUE(problems.contains("broken")) << problems.toStdString();
    const CommandLineChoices::Answer answer = request({"--preset", "broken"});
    EXPECT_EQ(answer.status, ExitFailed);
    EXPECT_TRUE(answer.error.contains("damaged")) << answer.error.toStdString();
    EXPECT_EQ(request({"--preset", "later"}).status, ExitOk);
    EXPECT_EQ(choices().TimeOfDay(), (TimerChoices::Hms{7, 0, 0}));

    // The first two lack the trigger key, which must be present even if its value is empty, as in
    // "later" above. The others hold a value out of range, such as 25 hours or 0 idle minutes, or
    // a line without an equals sign.
    for (const char* text : {"", "countdown=1", "trigger=\ncountdown=2", "trigger=\ncountdown=1\ncountdownLength=25:00:00",
                             "trigger=\ncountdown=1\npage=9", "trigger=AfterIdle\ncountdown=0\nidleMinutes=0",
                             "trigger=\ncountdown=0\nno equals sign"}) {
        TimerChoices::Change change;
        EXPECT_FALSE(PresetStore::Decode(QString::fromUtf8(text), change)) << text;
    }
}

TEST_F(PresetsTest, APresetWhoseProgramOrActionIsGoneIsRefusedNamingItAndNothingIsStored)
{
    processes_.start(4242, "render");
    open();
    // Not running now: such a preset would refuse every time.
    EXPECT_EQ(request({"--after-exit", "ffmpeg", "--save-preset", "never"}).status, ExitFailed);
    EXPECT_EQ(listing(), "");
    // The refused save must not leave its trigger behind as the current choice either.
    EXPECT_NE(setting("Global", "Trigger"), "AfterExit");

    ASSERT_EQ(request({"--after-exit", "render", "--save-preset", "render done"}).status, ExitOk);
    {
        // The block closes this connection before the next request uses the same database.
        CppSQLite3DB db;
        db.Open(folder_.filePath("d.db3"), true);
        db.Query("insert into action (id, aname, run) values (20, 'backup', '/bin/backup')");
    }
    ASSERT_EQ(request({"--countdown", "5", "--action", "backup", "--save-preset", "backup"}).status, ExitOk);
    // Moves the current choices off "backup", so that only the preset still refers to the action
    // deleted below.
    ASSERT_EQ(request({"--at", "9:00", "--action", "none"}).status, ExitOk);
    // Ended only after the save, which needed the program running.
    processes_.end(4242);
    {
        CppSQLite3DB db;
        db.Open(folder_.filePath("d.db3"), true);
        db.Query("delete from action where id = 20");
    }
    const QByteArray before = folder_.read("config.ini");
    const CommandLineChoices::Answer program = request({"--preset", "render done", "--start"});
    EXPECT_EQ(program.status, ExitFailed);
    EXPECT_TRUE(program.error.contains("执行时机")) << program.error.toStdString();
    const CommandLineChoices::Answer action = request({"--preset", "backup"});
    EXPECT_EQ(action.status, ExitFailed);
    // The action's name went with its row, so the error has to give the id, 20.
    EXPECT_TRUE(action.error.contains("动作") && action.error.contains("20")) << action.error.toStdString();
    EXPECT_EQ(folder_.read("config.ini"), before);
    EXPECT_FALSE(timer().IsRunning());
}

}  // namespace
