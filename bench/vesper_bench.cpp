// What the program costs while it waits and when it starts: one tick of
// the loop with the display's repaint, the calendar's paint, the schedule
// check of every rule, the settings file and the action list.
//
// Every figure comes from the program's own classes on Qt's offscreen
// platform, with data files built in temporary folders.

#include "firing/FiringPlan.h"
#include "app/VesperDlg.h"
#include "controls/ComboBoxSuper.h"
#include "controls/StaticCounter.h"
#include "platform/Clock.h"
#include "platform/PowerActions.h"
#include "platform/ProgramLauncher.h"
#include "platform/UrlOpener.h"
#include "schedule/AppContext.h"
#include "schedule/ScheduleCheck.h"
#include "schedule/SetMonthlyDlg.h"
#include "schedule/calendar/FPSMiniCalendarCtrl.h"
#include "storage/CppSQLite3.h"
#include "storage/Ini.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPaintEvent>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Nothing is ever powered off or started from here.
class NoPower final : public platform::PowerActions {
public:
    platform::ActionResult powerOff(bool) override { return platform::ActionResult::success(); }
    platform::ActionResult restart(bool) override { return platform::ActionResult::success(); }
    platform::ActionResult logOff(bool) override { return platform::ActionResult::success(); }
    platform::ActionResult hibernate() override { return platform::ActionResult::success(); }
    platform::ActionResult suspend() override { return platform::ActionResult::success(); }
    platform::ActionResult lockScreen() override { return platform::ActionResult::success(); }
};

class NoLauncher final : public platform::ProgramLauncher {
public:
    platform::ActionResult start(const std::string&) override { return platform::ActionResult::success(); }
};

class NoOpener final : public platform::UrlOpener {
public:
    bool open(const std::string&) override { return true; }
};

NoPower g_power;
NoLauncher g_launcher;
NoOpener g_opener;

VesperServices quietServices()
{
    VesperServices services;
    services.power = &g_power;
    services.launcher = &g_launcher;
    services.urlOpener = &g_opener;
    return services;
}

// A Friday that none of the stored rules matches, so the checks walk their
// whole way.
platform::SystemTime benchDay()
{
    platform::SystemTime t;
    t.wYear = 2025;
    t.wMonth = 7;
    t.wDay = 4;
    t.wDayOfWeek = 5;
    t.wHour = 12;
    return t;
}

std::string sourceFile(const char* name)
{
    return std::string(VESPER_SOURCE_DIR) + "/resources/" + name;
}

QByteArray readAll(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path);
    return file.readAll();
}

void runSql(const std::string& database, const std::string& sql)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(database.c_str(), &db) != SQLITE_OK)
        throw std::runtime_error("cannot open " + database);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    const std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    if (rc != SQLITE_OK)
        throw std::runtime_error(database + ": " + message);
}

// A folder standing in for the one beside the executable. Settings writes
// are flushed to the disk under it, so where it lives decides what a write
// costs: the build folder is on a real disk, /dev/shm is memory.
class DataFolder {
public:
    explicit DataFolder(const QString& base)
        : dir_(base + QStringLiteral("/vesper-bench-XXXXXX"))
    {
        if (!dir_.isValid())
            throw std::runtime_error("cannot make a folder in " + base.toStdString());
        QFile::copy(QString::fromStdString(sourceFile("config.ini")), dir_.filePath(QStringLiteral("config.ini")));
        QFile(dir_.filePath(QStringLiteral("config.ini"))).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        app.Folder = dir_.path().toStdString();
        app.Settings.SetPath(app.Folder + "/config.ini");
        app.DateFormat = app.Settings.ReadText("Global", "DateFormat");
    }

    std::string file(const char* name) const { return app.Folder + "/" + name; }

    // d.db3 as installed, with added programs up to `rows` entries.
    void makeActions(int rows)
    {
        std::string sql = readAll(sourceFile("d.sql")).toStdString();
        sql += "BEGIN;";
        for (int i = 6; i < rows; ++i)
            sql += "INSERT INTO action (aname, run) VALUES ('program " + std::to_string(i) + "', '/usr/bin/true');";
        sql += "COMMIT;";
        QFile::remove(QString::fromStdString(file("d.db3")));
        runSql(file("d.db3"), sql);
    }

    // monthly.db3 with `rows` chosen days, none of them the bench day.
    void makeMonthly(int rows)
    {
        std::string sql = readAll(sourceFile("monthly.sql")).toStdString();
        sql += "BEGIN;";
        QDate day(1990, 1, 1);
        for (int i = 0; i < rows; ++i, day = day.addDays(1)) {
            if (day == QDate(2025, 7, 4))
                day = day.addDays(1);
            sql += "INSERT INTO monthly (date) VALUES ('" + day.toString(QStringLiteral("MM-dd-yyyy")).toStdString() + "');";
        }
        sql += "COMMIT;";
        QFile::remove(QString::fromStdString(file("monthly.db3")));
        runSql(file("monthly.db3"), sql);
    }

    void set(const char* section, const char* key, const char* value)
    {
        if (!app.Settings.WriteText(section, key, value))
            throw std::runtime_error("cannot write " + std::string(key) + ": " + app.Settings.LastError());
    }

    AppContext app;

private:
    QTemporaryDir dir_;
};

QString diskBase()
{
    const QByteArray chosen = qgetenv("VESPER_BENCH_DISK_DIR");
    return chosen.isEmpty() ? QCoreApplication::applicationDirPath() : QString::fromLocal8Bit(chosen);
}

QString memoryBase()
{
    return QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
}

// Counts what is painted between two readings, to show that a tick
// repaints the display and nothing else.
class PaintCounter : public QObject {
public:
    long long paints = 0;
    long long pixels = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            const QRect r = static_cast<QPaintEvent*>(event)->rect();
            pixels += static_cast<long long>(r.width()) * r.height();
        }
        return QObject::eventFilter(watched, event);
    }
};

PaintCounter* g_paints = nullptr;

// A main window in a folder of its own, shown on the offscreen screen the
// way the program shows it, with the loop started in the given mode.
struct RunningWindow {
    explicit RunningWindow(bool countdown)
        : folder(diskBase())
    {
        folder.makeActions(6);
        folder.makeMonthly(0);
        folder.set("Global", "isCountdown", countdown ? "1" : "0");
        // Long enough never to run out while measured.
        folder.set("Global", "CountdownTimeH", "23");
        folder.set("Global", "CountdownTimeM", "59");
        folder.set("Global", "CountdownTimeS", "59");
        folder.set("Global", "CurrentAction", "5");
        window = std::make_unique<CVesperDlg>(folder.app, quietServices());
        window->show();
        QCoreApplication::processEvents();
        window->OnStart();
        QCoreApplication::processEvents();
    }

    DataFolder folder;
    std::unique_ptr<CVesperDlg> window;
};

// Made at first use and kept for the whole run; they must go before the
// application object does.
std::unique_ptr<RunningWindow> g_countdownWindow;
std::unique_ptr<RunningWindow> g_clockWindow;
std::unique_ptr<DataFolder> g_rulesFolder;

void tickWindow(benchmark::State& state, RunningWindow& running)
{
    CVesperDlg& window = *running.window;
    const long long paints = g_paints->paints;
    const long long pixels = g_paints->pixels;
    for (auto _ : state) {
        window.OnTimer(CVesperDlg::LoopTimerId);
        // What the event loop does after the timer's handler returns.
        QCoreApplication::sendPostedEvents();
        if (!window.IsLoopRunning()) {
            state.PauseTiming();
            window.OnStart();
            state.ResumeTiming();
        }
    }
    const QSize display = window.ControlAs<CStaticCounter>(IDC_DISPLAY)->size();
    state.counters["paints/tick"] = benchmark::Counter(static_cast<double>(g_paints->paints - paints) / state.iterations());
    state.counters["px/tick"] = benchmark::Counter(static_cast<double>(g_paints->pixels - pixels) / state.iterations());
    state.counters["display_px"] = display.width() * display.height();
}

// One countdown tick of the main window: subtract, format, put the text on
// the display and repaint it at once.
void BM_CountdownTick(benchmark::State& state)
{
    if (!g_countdownWindow)
        g_countdownWindow = std::make_unique<RunningWindow>(true);
    tickWindow(state, *g_countdownWindow);
}
BENCHMARK(BM_CountdownTick)->Unit(benchmark::kMicrosecond);

// The same work without the window: the loop's arithmetic and format, the
// display's new text and its picture drawn at the display's real size.
void BM_CountdownTickParts(benchmark::State& state)
{
    if (!g_countdownWindow)
        g_countdownWindow = std::make_unique<RunningWindow>(true);
    const QSize size = g_countdownWindow->window->ControlAs<CStaticCounter>(IDC_DISPLAY)->size();
    CStaticCounter display;
    display.SetDrawBottomBar(false);
    display.resize(size);
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    FiringPlan plan(platform::systemClock(), [](const platform::SystemTime&) { return false; });
    plan.Start(true, 23, 59, 59);
    for (auto _ : state) {
        FiringPlan::Tick tick = plan.OnTick();
        if (tick.step != FiringPlan::Step::Show)
            plan.Start(true, 23, 59, 59);
        display.SetShownText(QString::fromStdString(tick.text));
        display.render(&picture);
    }
    state.counters["display_px"] = size.width() * size.height();
}
BENCHMARK(BM_CountdownTickParts)->Unit(benchmark::kMicrosecond);

// One clock tick: read the local time, compare it with the configured time,
// format it and repaint the display.
void BM_ClockTick(benchmark::State& state)
{
    if (!g_clockWindow)
        g_clockWindow = std::make_unique<RunningWindow>(false);
    tickWindow(state, *g_clockWindow);
}
BENCHMARK(BM_ClockTick)->Unit(benchmark::kMicrosecond);

// One full paint of the monthly page's 2 x 3 calendar, with that many
// chosen days in monthly.db3.
void BM_CalendarPaint(benchmark::State& state)
{
    DataFolder folder(diskBase());
    folder.makeMonthly(static_cast<int>(state.range(0)));
    SetMonthlyDlg page(folder.app);
    CFPSMiniCalendarCtrl* calendar = page.Calendar();
    QImage picture(calendar->size(), QImage::Format_ARGB32_Premultiplied);
    calendar->render(&picture);  // the fonts are made at the first paint
    for (auto _ : state)
        calendar->render(&picture);
    state.counters["width"] = calendar->width();
    state.counters["height"] = calendar->height();
}
BENCHMARK(BM_CalendarPaint)->Arg(20)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The schedule check of one page against its stored rule; the monthly rule
// walks 10,000 rows of monthly.db3, none of them today.
void BM_ScheduleCheck(benchmark::State& state)
{
    if (!g_rulesFolder) {
        g_rulesFolder = std::make_unique<DataFolder>(diskBase());
        DataFolder& f = *g_rulesFolder;
        f.set("Daily", "Type", "Only67");
        for (const char* key : {"W1", "W2", "W3", "W4", "W6", "W7"})
            f.set("Weekly", key, "1");
        f.set("Weekly", "W5", "0");
        f.set("Yearly", "date", "12-25-2025");
        f.makeMonthly(10000);
    }
    const DataFolder& folder = *g_rulesFolder;
    const int page = static_cast<int>(state.range(0));
    const platform::SystemTime today = benchDay();
    ScheduleCheck check(folder.app.Settings, folder.app.Folder);
    for (auto _ : state)
        benchmark::DoNotOptimize(check.IsScheduledToday(page, today));
    if (!check.MonthlyError().empty())
        state.SkipWithError(check.MonthlyError().c_str());
}
BENCHMARK(BM_ScheduleCheck)->ArgName("page")->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// The settings the main window reads as it opens, one file read per key.
void BM_SettingsReadAtStartup(benchmark::State& state)
{
    DataFolder folder(diskBase());
    const CIni& settings = folder.app.Settings;
    for (auto _ : state) {
        benchmark::DoNotOptimize(settings.ReadText("Global", "DateFormat"));
        benchmark::DoNotOptimize(settings.ReadNumber("Global", "TABSel", 0, 10));
        benchmark::DoNotOptimize(settings.ReadNumber("Global", "CountdownTimeH", 0, 10));
        benchmark::DoNotOptimize(settings.ReadNumber("Global", "CountdownTimeM", 45, 10));
        benchmark::DoNotOptimize(settings.ReadNumber("Global", "CountdownTimeS", 0, 10));
        benchmark::DoNotOptimize(settings.ReadNumber("Global", "AutoShutdownTimeH", 23, 10));
        benchmark::DoNotOptimize(settings.ReadNumber("Global", "AutoShutdownTimeM", 0, 10));
        benchmark::DoNotOptimize(settings.ReadNumber("Global", "AutoShutdownTimeS", 0, 10));
        benchmark::DoNotOptimize(settings.ReadText("Global", "IsForceClose"));
        benchmark::DoNotOptimize(settings.ReadText("Global", "isCountdown"));
        benchmark::DoNotOptimize(settings.ReadNumber("Global", "CurrentAction", 0, 10));
        benchmark::DoNotOptimize(settings.ReadText("Message", "HaveBeenInsertAction"));
    }
    state.counters["keys"] = 12;
}
BENCHMARK(BM_SettingsReadAtStartup)->Unit(benchmark::kMicrosecond);

// One choice written, as when the user picks another action: the value
// changes every time, so every write reaches the disk.
void settingsWrite(benchmark::State& state, const QString& base)
{
    DataFolder folder(base);
    CIni& settings = folder.app.Settings;
    bool odd = false;
    for (auto _ : state) {
        odd = !odd;
        if (!settings.WriteText("Global", "CurrentAction", odd ? "1" : "2")) {
            state.SkipWithError(settings.LastError().c_str());
            break;
        }
    }
}

void BM_SettingsWrite_Disk(benchmark::State& state)
{
    settingsWrite(state, diskBase());
}
BENCHMARK(BM_SettingsWrite_Disk)->Unit(benchmark::kMicrosecond);

void BM_SettingsWrite_DevShm(benchmark::State& state)
{
    settingsWrite(state, memoryBase());
}
BENCHMARK(BM_SettingsWrite_DevShm)->Unit(benchmark::kMicrosecond);

// The action list filled from d.db3 as the window does it when it opens.
void BM_ActionListFill(benchmark::State& state)
{
    DataFolder folder(diskBase());
    folder.makeActions(static_cast<int>(state.range(0)));
    QList<QPixmap> images;
    const QPixmap strip(QStringLiteral(":/vesper/bitmaps/183.png"));
    for (int x = 0; x + 16 <= strip.width(); x += 16)
        images << strip.copy(x, 0, 16, strip.height());
    for (auto _ : state) {
        CComboBoxSuper list;
        list.SetImageList(images);
        list.ResizeColumns(2);
        list.SetColumnPixels(0, 60);
        list.SetColumnPixels(1, 180);
        CppSQLite3DB database;
        database.Open(folder.file("d.db3"), true);
        CppSQLite3Query cursor = database.Query("select * from  action");
        for (int i = 0; !cursor.IsAtEnd(); ++i) {
            list.addItem(QString::fromStdString(cursor.TextOf("aname").value_or(std::string())));
            list.SetEntryColumnText(i, 1, QString::fromStdString(cursor.TextOf("description").value_or(std::string())));
            list.SetEntryImage(i, i < 6 ? i : 6);
            cursor.Advance();
        }
        cursor.Release();
        list.setCurrentIndex(0);
        benchmark::DoNotOptimize(list.count());
    }
}
BENCHMARK(BM_ActionListFill)->Arg(6)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The whole main window built in a folder whose d.db3 has that many rows:
// settings, tabs, pages and the action list.
void BM_MainWindowOpen(benchmark::State& state)
{
    DataFolder folder(diskBase());
    folder.makeActions(static_cast<int>(state.range(0)));
    folder.makeMonthly(0);
    for (auto _ : state) {
        CVesperDlg window(folder.app, quietServices());
        benchmark::DoNotOptimize(window.ControlAs<CComboBoxSuper>(IDC_ACTIONS)->count());
        state.PauseTiming();
        window.hide();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MainWindowOpen)->Arg(6)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qt(argc, argv);
    PaintCounter paints;
    g_paints = &paints;
    qt.installEventFilter(&paints);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::printf("Settings written on disk under %s and in memory under %s\n", qPrintable(diskBase()),
                qPrintable(memoryBase()));
    try {
        benchmark::RunSpecifiedBenchmarks();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vesper_bench: %s\n", e.what());
        return 1;
    }
    benchmark::Shutdown();
    g_countdownWindow.reset();
    g_clockWindow.reset();
    g_rulesFolder.reset();
    return 0;
}
