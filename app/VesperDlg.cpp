#include "app/VesperDlg.h"

#include "app/AboutDlg.h"
#include "app/CoveredPicker.h"
#include "app/ActionListEditor.h"
#include "app/ActionWarning.h"
#include "app/CloseQuestion.h"
#include "app/LoginStart.h"
#include "app/LoopPace.h"
#include "app/ScheduleArming.h"
#include "app/SessionEnd.h"
#include "firing/FiringTexts.h"
#include "firing/PowerDispatch.h"
#include "app/TitleBar.h"
#include "app/TriggerChoice.h"
#include "firing/TriggerTexts.h"
#include "app/WarningWindow.h"
#include "controls/ComboBoxSuper.h"
#include "controls/DialogTemplate.h"
#include "controls/StaticCounter.h"
#include "controls/XTabCtrl.h"
#include "platform/Autostart.h"
#include "platform/Clock.h"
#include "platform/ExecutablePath.h"
#include "platform/IdleMonitor.h"
#include "platform/ProcessList.h"
#include "platform/ProcessWatcher.h"
#include "platform/PowerActions.h"
#include "platform/ProgramLauncher.h"
#include "platform/SleepMonitor.h"
#include "platform/UrlOpener.h"
#include "schedule/AppContext.h"
#include "schedule/ScheduleCheck.h"
#include "schedule/SchedulePage.h"
#include "schedule/SetDailyDlg.h"
#include "schedule/SetMonthlyDlg.h"
#include "schedule/SetWeeklyDlg.h"
#include "schedule/SetYearlyDlg.h"
#include "storage/DatabaseProblem.h"
#include "timevalue/CivilCalendar.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCheckBox>
#include <QFile>
#include <QStringDecoder>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSpinBox>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QTimeEdit>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {

QList<QPixmap> imageStrip(const QString& resource, int width)
{
    QList<QPixmap> images;
    const QPixmap strip(resource);
    for (int x = 0; x + width <= strip.width(); x += width)
        images << strip.copy(x, 0, width, strip.height());
    return images;
}

QTime clampedTime(int hours, int minutes, int seconds)
{
    return QTime(std::clamp(hours, 0, 23), std::clamp(minutes, 0, 59), std::clamp(seconds, 0, 59));
}

}  // namespace

VesperServices VesperServices::system()
{
    VesperServices services;
    services.power = &platform::systemPowerActions();
    services.launcher = &platform::systemProgramLauncher();
    services.urlOpener = &platform::systemUrlOpener();
    services.sleepMonitor = &platform::systemSleepMonitor();
    services.autostart = &platform::systemAutostart();
    services.processWatcher = &platform::systemProcessWatcher();
    services.processList = &platform::systemProcessList();
    services.idleMonitor = &platform::systemIdleMonitor();
    return services;
}

CVesperDlg::CVesperDlg(AppContext& app, VesperServices services, QWidget* parent)
    : QDialog(parent),
      app_(app),
      services_(services),
      plan_(platform::localClock(),
            [this](const platform::SystemTime& day) { return IsScheduledOn(currentPage_, day); }),
      icon_(this)
{
    windowIcon_ = QIcon(QStringLiteral(":/vesper/icons/128.png"));
    windowIcon_.addFile(QStringLiteral(":/vesper/icons/128-256.png"));

    DialogBuilder builder;
    builder.registerClass(QStringLiteral("CXTabCtrl"), [](const ControlTemplate&, QWidget* parent) {
        return new CXTabCtrl(parent);
    });
    builder.registerClass(QStringLiteral("CStaticCounter"), [](const ControlTemplate&, QWidget* parent) {
        return new CStaticCounter(parent);
    });
    builder.registerClass(QStringLiteral("CComboBoxSuper"), [](const ControlTemplate&, QWidget* parent) {
        return new CComboBoxSuper(parent);
    });
    controls_ = builder.build(DialogTemplate::load(102), this);
    setFixedSize(size());
    // Only the hints named here: without CustomizeWindowHint, X11 window
    // managers and Windows add a maximise box to a window of fixed size.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    TitleBar::AddWhereMissing(this);

    tabs_ = ControlAs<CXTabCtrl>(IDC_TABS);
    display_ = ControlAs<CStaticCounter>(IDC_DISPLAY);
    startButton_ = ControlAs<QPushButton>(IDC_START);
    pauseButton_ = ControlAs<QPushButton>(IDC_PAUSE);
    shutdownPicker_ = ControlAs<QTimeEdit>(IDC_SHUTDOWN_TIME);
    countdownPicker_ = ControlAs<QTimeEdit>(IDC_COUNTDOWN_TIME);
    countdownBox_ = ControlAs<QCheckBox>(IDC_COUNTDOWN);
    forceBox_ = ControlAs<QCheckBox>(IDC_FORCE_CLOSE);
    actions_ = ControlAs<CComboBoxSuper>(IDC_ACTIONS);
    triggers_ = new TriggerChoice(
        app_.Settings,
        {ControlAs<QComboBox>(IDC_TRIGGER_KIND), ControlAs<QLineEdit>(IDC_TRIGGER_PROGRAM),
         ControlAs<QSpinBox>(IDC_TRIGGER_MINUTES), ControlAs<QPushButton>(IDC_TRIGGER_PICK)},
        {services_.processWatcher, services_.processList, services_.idleMonitor}, platform::localClock(),
        [this](const QString& text) { ShowNotice(text); }, [this] { notice_.CheckWrite(app_.Settings); }, this);
    connect(triggers_, &TriggerChoice::changed, this, &CVesperDlg::OnTriggerChange);
    connect(triggers_, &TriggerChoice::kindChosen, this, &CVesperDlg::OnTriggerKindChosen);

    loopTimer_.setTimerType(Qt::PreciseTimer);
    loopTimer_.setInterval(100);
    connect(&loopTimer_, &QTimer::timeout, this, [this] { OnTimer(LoopTimerId); });

    OnInitDialog();

    actionEditor_ = new ActionListEditor(*actions_, database_, databasePath_, app_.Settings, this);
    actionEditor_->SetNotice([this](const QString& text) { ShowNotice(text); });
    actionEditor_->SetLoopRunning([this] { return loopTimer_.isActive(); });
    connect(actionEditor_, &ActionListEditor::currentActionMoved, this, &CVesperDlg::OnActionChosen);
    // Before the window's own key filter below, which thereby sees the keys
    // first.
    new CoveredPicker(*countdownPicker_, *display_, [this] { return loopTimer_.isActive(); }, this);
    connect(startButton_, &QPushButton::clicked, this, &CVesperDlg::OnStart);
    connect(pauseButton_, &QPushButton::clicked, this, &CVesperDlg::OnPause);
    connect(shutdownPicker_, &QTimeEdit::timeChanged, this, &CVesperDlg::OnShutdownTimeChanged);
    connect(countdownPicker_, &QTimeEdit::timeChanged, this, &CVesperDlg::OnCountdownTimeChanged);
    connect(forceBox_, &QCheckBox::clicked, this, &CVesperDlg::OnForceCloseClicked);
    connect(countdownBox_, &QCheckBox::clicked, this, &CVesperDlg::OnCountdownClicked);
    connect(tabs_, &CXTabCtrl::tabClicked, this, &CVesperDlg::OnTabClicked);
    connect(actions_, qOverload<int>(&QComboBox::activated), this, &CVesperDlg::OnActionChosen);
    connect(ControlAs<QPushButton>(IDC_ADD_ACTION), &QPushButton::clicked, this, &CVesperDlg::OnAddAction);
    connect(ControlAs<QPushButton>(IDC_PROMOTION), &QPushButton::clicked, this, &CVesperDlg::OnPromotion);

    icon_.SetMomentSource([this](bool& counting) {
        // A trigger that waits for something has no time left to count.
        const QString awaited = AwaitedText();
        if (!awaited.isEmpty()) {
            counting = false;
            return AwaitingTitle(actions_->currentText(), awaited);
        }
        counting = plan_.Next().scheduled;
        return windowTitle();
    });
    icon_.SetTimeLeftSource([this] {
        const FiringPlan::Upcoming next = plan_.Next();
        const std::int64_t left = next.scheduled ? std::max<std::int64_t>(0, next.msLeft / 1000) : 0;
        return std::make_pair(static_cast<int>(left / 60), static_cast<int>(left % 60));
    });
    plan_.SetWarnQuestion([this] { return ActionWarns(); });
    for (SchedulePage* page : {dailyPage_, weeklyPage_, monthlyPage_, yearlyPage_})
        connect(page, &SchedulePage::ruleChanged, this, [this] {
            plan_.ScheduleChanged();
            UpdateTitle();
        });
    warning_.SetWindowIcon(windowIcon_);
    connect(&warning_, &ActionWarning::carryOutNowClicked, this, &CVesperDlg::OnCarryOutNow);
    connect(&warning_, &ActionWarning::postponeClicked, this, &CVesperDlg::OnPostpone);
    connect(&warning_, &ActionWarning::cancelClicked, this, &CVesperDlg::OnPause);
    connect(&icon_, &NotificationIcon::showWindowRequested, this, [this] {
        showNormal();
        raise();
        activateWindow();
    });
    // Exit ends the program as the quit message does: every event loop
    // returns, whether the window is hidden in the notification area or a
    // dialog of ours is open on top of it.
    connect(&icon_, &NotificationIcon::exitRequested, this, [this] {
        ScheduleArming::Stopped(app_.Settings);
        icon_.OnCancel();
        QCoreApplication::exit(0);
    });

    // The window's keys work wherever the focus is inside it; the pop-ups
    // of its controls are windows of their own and keep their keys.
    for (QWidget* child : findChildren<QWidget*>()) {
        if (child->window() == this)
            child->installEventFilter(this);
    }
    WireBackgroundRunning();
}

CVesperDlg::~CVesperDlg()
{
    delete yearlyPage_;
    delete weeklyPage_;
    delete monthlyPage_;
    delete dailyPage_;
}

QWidget* CVesperDlg::Control(int id) const
{
    const auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second;
}

void CVesperDlg::OnInitDialog()
{
    setWindowIcon(windowIcon_);
    ControlAs<QPushButton>(IDC_PROMOTION)->setText(PromotionCaption);

    // The display is only a picture: clicks on it go to the window, as on
    // a plain static text, so the mouse cannot edit the running digits.
    display_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // While it shows, the display takes the countdown picker's place whole:
    // no frame or arrow of the picker may show around the digits.
    display_->setGeometry(countdownPicker_->geometry());
    display_->raise();
    display_->SetDrawBottomBar(false);
    display_->MakeInvisible();

    ResetLoop();
    BuildTabs();
    ReadTimes();

    CIni& settings = app_.Settings;
    if (settings.ReadText("Global", "IsForceClose") == "1") {
        isForceClose_ = "1";
        forceBox_->setChecked(true);
    } else {
        isForceClose_ = "0";
    }

    if (settings.ReadText("Global", "isCountdown") == "1") {
        isCountdown_ = "1";
        countdownBox_->setChecked(true);
        shutdownPicker_->setEnabled(false);
        countdownPicker_->setEnabled(true);
        // As after a click on the box: no schedule applies to a countdown.
        SetTabsEnabled(false);
        app_.IsCountdown = true;
    } else {
        isCountdown_ = "0";
        countdownPicker_->setEnabled(false);
        shutdownPicker_->setEnabled(true);
        app_.IsCountdown = false;
    }

    // A lead that is no number at all keeps the default: a garbled setting
    // must not quietly take the warning away.
    bool leadIsNumber = false;
    const long long lead =
        QString::fromStdString(settings.ReadText("Global", "WarnSeconds")).trimmed().toLongLong(&leadIsNumber);
    warnSeconds_ = leadIsNumber ? static_cast<int>(std::clamp<long long>(lead, 0, WarningSchedule::MaxLeadSeconds))
                                : WarningSchedule::DefaultLeadSeconds;
    plan_.SetLeadSeconds(warnSeconds_);

    if (SchedulePage* page = Page(currentPage_))
        page->EnableControls();

    databasePath_ = app_.Folder + platform::pathSeparator() + "d.db3";
    FillActionList();

    pauseButton_->setEnabled(false);

    ReportSettingsProblems();
}

void CVesperDlg::ReportSettingsProblems()
{
    CIni& settings = app_.Settings;
    const QString path = QString::fromStdString(settings.Path().value_or("config.ini"));
    if (settings.LastReadFailed()) {
        ShowNotice(tr("无法读取设置文件 %1：%2\n将使用默认设置。").arg(path, QString::fromStdString(settings.LastError())));
        return;
    }
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray content = file.readAll();
        QStringDecoder utf8(QStringDecoder::Utf8);
        (void)utf8.decode(content);
        if (content.contains('\0') || utf8.hasError()) {
            ShowNotice(tr("设置文件 %1 已损坏，其中有无法识别的内容。\n无法识别的设置将使用默认值；文件未被改动。").arg(path));
            return;
        }
    }

    // Times the window reads as numbers but that are no time of day were
    // brought into range; a tab or an action that does not exist selects
    // nothing. Either way the user learns why the window does not show
    // what the file holds.
    auto oddNumber = [&settings](const char* key, long long low, long long high) -> QString {
        const QString text = QString::fromStdString(settings.ReadText("Global", key)).trimmed();
        bool ok = false;
        const long long value = text.toLongLong(&ok);
        if (text.isEmpty() || (ok && value >= low && value <= high))
            return {};
        const QString shown = text.size() > 40 ? text.left(40) + QStringLiteral("…") : text;
        return QStringLiteral("%1=%2").arg(QString::fromLatin1(key), shown);
    };
    QStringList times;
    for (const char* key : {"CountdownTimeH", "AutoShutdownTimeH"})
        if (const QString odd = oddNumber(key, 0, 23); !odd.isEmpty())
            times << odd;
    for (const char* key : {"CountdownTimeM", "CountdownTimeS", "AutoShutdownTimeM", "AutoShutdownTimeS"})
        if (const QString odd = oddNumber(key, 0, 59); !odd.isEmpty())
            times << odd;
    QStringList problems;
    if (!times.isEmpty())
        problems << tr("无效的时间：%1，已改用最接近的有效值。").arg(times.join(QStringLiteral("，")));
    if (const QString odd = oddNumber("WarnSeconds", 0, WarningSchedule::MaxLeadSeconds); !odd.isEmpty())
        problems << tr("无效的提前提醒秒数：%1，已改用 %2 秒。").arg(odd).arg(warnSeconds_);
    if (const QString odd = oddNumber("TABSel", 0, 3); !odd.isEmpty())
        problems << tr("%1 不是任何标签页；在点击一个标签页之前，时钟模式不会执行动作。").arg(odd);
    if (const QString odd = oddNumber("CurrentAction", 0, INT_MAX); !odd.isEmpty())
        problems << tr("%1 不是任何动作；请在动作列表中选择一个。").arg(odd);
    problems << triggers_->SettingsProblems();
    if (!problems.isEmpty())
        ShowNotice(tr("设置文件 %1 中有无效的值：\n%2\n文件未被改动。").arg(path, problems.join('\n')));
}

void CVesperDlg::ResetLoop()
{
    loopTimer_.stop();
    icon_.OnReset();
}

void CVesperDlg::BuildTabs()
{
    tabs_->SetImageList(imageStrip(QStringLiteral(":/vesper/bitmaps/177.png"), 17));

    dailyPage_ = new SetDailyDlg(app_);
    weeklyPage_ = new SetWeeklyDlg(app_);
    monthlyPage_ = new SetMonthlyDlg(app_);
    yearlyPage_ = new SetYearlyDlg(app_);
    const char* captions[] = {"TAB0", "TAB1", "TAB2", "TAB3"};
    SchedulePage* pages[] = {dailyPage_, weeklyPage_, monthlyPage_, yearlyPage_};
    for (int i = 0; i < 4; ++i)
        tabs_->AppendPage(pages[i], QString::fromStdString(app_.Settings.ReadText("Global", captions[i])), i);

    tabs_->SetSelectedTextColour(QColor(0, 0, 255));
    tabs_->SetHoverTextColour(QColor(255, 0, 0));

    currentPage_ = app_.Settings.ReadNumber("Global", "TABSel", 0, 10);
    if (currentPage_ >= 0 && currentPage_ < tabs_->count())
        tabs_->SetCurSel(currentPage_);
}

void CVesperDlg::ReadTimes()
{
    ReadTime("CountdownTime", 0, 45, 0, countdownPicker_, countdownH_, countdownM_, countdownS_);
    ReadTime("AutoShutdownTime", 23, 0, 0, shutdownPicker_, shutdownH_, shutdownM_, shutdownS_);
    plan_.SetTimeOfDay(shutdownH_, shutdownM_, shutdownS_);
}

void CVesperDlg::ReadTime(const std::string& key, int defaultH, int defaultM, int defaultS, QTimeEdit* picker,
                          int& hours, int& minutes, int& seconds)
{
    CIni& settings = app_.Settings;
    hours = settings.ReadNumber("Global", (key + "H").c_str(), defaultH, 10);
    minutes = settings.ReadNumber("Global", (key + "M").c_str(), defaultM, 10);
    seconds = settings.ReadNumber("Global", (key + "S").c_str(), defaultS, 10);
    // A time out of range (edited by hand, say) is brought into the day so
    // that the picker and the loop agree on what is set.
    const QTime time = clampedTime(hours, minutes, seconds);
    hours = time.hour();
    minutes = time.minute();
    seconds = time.second();
    picker->setTime(time);
}

void CVesperDlg::StoreTime(const std::string& key, const QTimeEdit* picker, int& hours, int& minutes, int& seconds)
{
    const QTime time = picker->time();
    hours = time.hour();
    minutes = time.minute();
    seconds = time.second();
    CIni& settings = app_.Settings;
    settings.WriteNumber("Global", (key + "H").c_str(), hours, 10);
    settings.WriteNumber("Global", (key + "M").c_str(), minutes, 10);
    settings.WriteNumber("Global", (key + "S").c_str(), seconds, 10);
    notice_.CheckWrite(settings);
}

QString CVesperDlg::DatabaseProblem(const QString& file, const CppSQLite3Exception& e) const
{
    return tr("无法使用数据库 %1").arg(QString::fromStdString(DescribeDatabaseProblem(file.toStdString(), e)));
}

void CVesperDlg::FillActionList()
{
    QList<QPixmap> images = imageStrip(QStringLiteral(":/vesper/bitmaps/183.png"), 16);
    actions_->SetImageList(images);
    actions_->ResizeColumns(2);
    actions_->SetColumnPixels(0, 60);
    actions_->SetColumnPixels(1, 180);

    const QString file = QString::fromStdString(databasePath_);
    try {
        database_.SetBusyTimeout(InteractiveBusyTimeoutMs);
        database_.Open(databasePath_, /*mustExist=*/true);
        cursor_ = database_.Query("select * from  action");
        for (int i = 0; !cursor_.IsAtEnd(); ++i) {
            actions_->addItem(QString::fromStdString(cursor_.TextOf("aname").value_or(std::string())));
            actions_->SetEntryColumnText(i, 1, QString::fromStdString(cursor_.TextOf("description").value_or(std::string())));
            actions_->SetEntryImage(i, i < 6 ? i : 6);
            actions_->setItemData(i, QString::fromStdString(cursor_.TextOf("id").value_or(std::string())).toLongLong(),
                                  ActionListEditor::RowIdRole);
            cursor_.Advance();
        }
        cursor_.Release();
    } catch (const CppSQLite3Exception& e) {
        // The list keeps whatever was read before the failure.
        cursor_ = CppSQLite3Query();
        ShowNotice(DatabaseProblem(file, e) + tr("\n动作列表可能不完整。"));
    }

    const int current = app_.Settings.ReadNumber("Global", "CurrentAction", 0, 10);
    currentAction_ = std::to_string(current);
    actions_->setCurrentIndex(current >= 0 && current < actions_->count() ? current : -1);
}

void CVesperDlg::SetTabsEnabled(bool enabled)
{
    for (int i = 0; i < 4; ++i)
        tabs_->SetTabEnabled(i, enabled);
}

void CVesperDlg::OnShutdownTimeChanged()
{
    StoreTime("AutoShutdownTime", shutdownPicker_, shutdownH_, shutdownM_, shutdownS_);
    plan_.SetTimeOfDay(shutdownH_, shutdownM_, shutdownS_);
    UpdateTitle();
}

void CVesperDlg::OnCountdownTimeChanged()
{
    StoreTime("CountdownTime", countdownPicker_, countdownH_, countdownM_, countdownS_);
}

void CVesperDlg::OnForceCloseClicked()
{
    isForceClose_ = forceBox_->isChecked() ? "1" : "0";
    app_.Settings.WriteText("Global", "IsForceClose", isForceClose_.c_str());
    notice_.CheckWrite(app_.Settings);
}

void CVesperDlg::OnCountdownClicked()
{
    if (countdownBox_->isChecked()) {
        countdownPicker_->setEnabled(true);
        shutdownPicker_->setEnabled(false);
        isCountdown_ = "1";
        SetTabsEnabled(false);
        app_.IsCountdown = true;
    } else {
        isCountdown_ = "0";
        countdownPicker_->setEnabled(false);
        shutdownPicker_->setEnabled(true);
        SetTabsEnabled(true);
        app_.IsCountdown = false;
    }
    app_.Settings.WriteText("Global", "isCountdown", isCountdown_.c_str());
    notice_.CheckWrite(app_.Settings);
    display_->MakeInvisible();
    startButton_->setEnabled(true);
    pauseButton_->setEnabled(false);
    loopTimer_.stop();
    plan_.Stop();
    triggers_->Disarm();
    CloseWarning();
    UpdateTitle();

    icon_.OnModeSwitched();
    ScheduleArming::Stopped(app_.Settings);
    if (SchedulePage* page = Page(currentPage_))
        page->EnableControls();
}

SchedulePage* CVesperDlg::Page(int index) const
{
    switch (index) {
    case 0:
        return dailyPage_;
    case 1:
        return weeklyPage_;
    case 2:
        return monthlyPage_;
    case 3:
        return yearlyPage_;
    default:
        return nullptr;
    }
}

void CVesperDlg::OnTabClicked()
{
    app_.Settings.WriteText("Global", "TABSel", std::to_string(tabs_->GetCurSel()).c_str());
    notice_.CheckWrite(app_.Settings);
    currentPage_ = tabs_->GetCurSel();
    plan_.ScheduleChanged();
}

void CVesperDlg::OnActionChosen(int index)
{
    currentAction_ = std::to_string(index);
    app_.Settings.WriteText("Global", "CurrentAction", currentAction_.c_str());
    notice_.CheckWrite(app_.Settings);
}

void CVesperDlg::OnAddAction()
{
    actionEditor_->OnAddAction();
}

void CVesperDlg::OnStart()
{
    if (triggers_->IsChosen()) {
        StartTrigger();
        return;
    }
    display_->MakeVisible();
    const bool countdown = isCountdown_ == "1";
    const std::string text = plan_.Start(countdown, countdownH_, countdownM_, countdownS_);
    display_->SetShownText(QString::fromStdString(text));
    ScheduleArming::Started(app_.Settings, isCountdown_ == "1");
    ShowLoopStarted();
    if (!watchingSleep_ && services_.sleepMonitor) {
        // A moment the computer slept through is looked at the moment it
        // wakes, not a tick later.
        watchingSleep_ = true;
        services_.sleepMonitor->watch([this] {
            if (loopTimer_.isActive())
                OnTimer(LoopTimerId);
        });
    }
    // Less time left than the warning's lead: it opens now.
    UpdateWarning();
    UpdateTitle();
    if (!countdown && !plan_.Next().scheduled)
        ShowNotice(UnscheduledText());
}

void CVesperDlg::OnPause()
{
    triggers_->Disarm();
    plan_.Stop();
    ScheduleArming::Stopped(app_.Settings);
    CloseWarning();
    icon_.OnPause();
    ShowLoopStopped();
    UpdateTitle();
}

void CVesperDlg::OnTimer(int id)
{
    // A tick already queued when the loop stopped finds nothing to do.
    if (id != LoopTimerId || !loopTimer_.isActive())
        return;
    if (triggers_->IsArmed()) {
        // Until the trigger knows when, it reports by itself.
        if (triggers_->MsLeft())
            OnTriggerChange();
        return;
    }
    const bool countdown = plan_.IsCountdown();
    const FiringPlan::Tick tick = plan_.OnTick();
    switch (tick.step) {
    case FiringPlan::Step::Show:
        display_->SetShownText(QString::fromStdString(tick.text));
        break;
    case FiringPlan::Step::Hold:
        break;
    case FiringPlan::Step::CountdownDone:
        loopTimer_.stop();
        CloseWarning();
        icon_.OnCountdownDone();
        PerformAction();
        break;
    case FiringPlan::Step::Fire:
        CloseWarning();
        PerformAction();
        break;
    case FiringPlan::Step::Missed:
        CloseWarning();
        if (countdown) {
            // Stopped as Pause stops it: the user decides what now.
            OnPause();
        }
        ReportMissed(MissedActionText(countdown, actions_->currentText(), tick.moment, tick.lateMs));
        break;
    }
    if (loopTimer_.isActive())
        UpdateWarning();
    UpdateTitle();
}

void CVesperDlg::ReportMissed(const QString& text)
{
    ShowNotice(text);
    icon_.ShowMessage(tr("Vesper：已错过动作"), text);
}

bool CVesperDlg::ActionWarns()
{
    const int selected = actions_->currentIndex();
    if (selected < 0)
        return false;
    const QString name = actions_->itemText(selected);
    ActionRow row;
    bool found = false;
    if (!LookUpAction(name.toStdString(), row, found, tr("\n无法提前提醒。")) || !found)
        return false;
    // The rows that do nothing are how a user tries the timer out: no
    // warning for them.
    if (row.id >= FirstIdleAction && row.id <= LastIdleAction)
        return false;
    warnedAction_ = ActionWarning::Action{name, QString::fromStdString(row.description)};
    return true;
}

QString CVesperDlg::NextMomentText(const FiringPlan::Upcoming& next) const
{
    return MomentText(next.moment, platform::localClock().localTime());
}

void CVesperDlg::UpdateWarning()
{
    const WarningSchedule::Decision decision = plan_.Warning();
    if (decision.change == WarningSchedule::Change::Open)
        warning_.Apply(decision, NextMomentText(plan_.Next()), warnedAction_);
    else
        warning_.Apply(decision, QString(), warnedAction_);
}

void CVesperDlg::CloseWarning()
{
    warning_.Close();
}

void CVesperDlg::OnCarryOutNow()
{
    if (triggers_->IsArmed()) {
        CloseWarning();
        triggers_->Disarm();
        StopTriggerLoop();
        PerformAction();
        UpdateTitle();
        return;
    }
    if (!plan_.IsRunning())
        return;
    CloseWarning();
    if (!plan_.CarryOutNow())
        return;
    if (!plan_.IsRunning()) {
        loopTimer_.stop();
        icon_.OnCountdownDone();
    }
    PerformAction();
    UpdateTitle();
}

void CVesperDlg::OnPostpone()
{
    if (triggers_->IsArmed()) {
        CloseWarning();
        if (triggers_->Chosen() == TriggerChoice::Kind::AfterIdle) {
            // The click was input: the whole time without input runs again.
            triggers_->Rearm();
        } else {
            // The program has ended and will not end again: ten minutes
            // from now, as a countdown the user sees running.
            triggers_->Disarm();
            display_->MakeVisible();
            display_->SetShownText(QString::fromStdString(plan_.Start(true, 0, 10, 0)));
            UpdateWarning();
        }
        UpdateTitle();
        return;
    }
    if (!plan_.IsRunning())
        return;
    plan_.Postpone();
    UpdateWarning();
    UpdateTitle();
}

void CVesperDlg::UpdateTitle()
{
    if (triggers_->IsArmed()) {
        // Worked out afresh once the trigger is done.
        titleKey_ = TitleKey{true, false, 0, 0, -2};
        setWindowTitle(AwaitingTitle(actions_->currentText(), triggers_->AwaitedText()));
        return;
    }
    // Called on every tick: the title is only worked out again when what it
    // names has changed.
    const bool running = plan_.IsRunning();
    FiringPlan::Upcoming next;
    if (running)
        next = plan_.Next();
    const platform::SystemTime today = platform::localClock().localTime();
    const std::int64_t day = platform::LocalMs(today) / 86400000;
    const TitleKey key{running, next.scheduled, next.scheduled ? platform::LocalMs(next.moment) / 1000 : 0, day,
                       actions_->currentIndex()};
    if (key == titleKey_)
        return;
    titleKey_ = key;

    if (!running)
        setWindowTitle(QStringLiteral("Vesper"));
    else
        setWindowTitle(RunningTitle(actions_->currentText(), next.scheduled ? &next.moment : nullptr, today));
}

bool CVesperDlg::IsScheduledToday(int page)
{
    return IsScheduledOn(page, platform::localClock().localTime());
}

bool CVesperDlg::IsScheduledOn(int page, const platform::SystemTime& day)
{
    ScheduleCheck check(app_.Settings, app_.Folder);
    const bool scheduled = check.IsScheduledToday(page, day);
    // Told once: the check runs on every tick of the configured second.
    const std::string& problem = check.MonthlyError();
    if (!problem.empty() && problem != lastMonthlyProblem_)
        ShowNotice(tr("无法读取按月计划的日期，今天不执行动作。\n%1").arg(QString::fromStdString(problem)));
    lastMonthlyProblem_ = problem;
    return scheduled;
}

bool CVesperDlg::LookUpAction(const std::string& name, ActionRow& row, bool& found, const QString& consequence)
{
    found = false;
    try {
        if (!database_.IsOpen())
            database_.Open(databasePath_, /*mustExist=*/true);
        cursor_ = database_.Query("select * from action where aname = ?", {name});
        if (!cursor_.IsAtEnd()) {
            found = true;
            row.id = std::atoi(cursor_.TextOf("id").value_or(std::string()).c_str());
            row.run = cursor_.TextOf("run").value_or(std::string());
            row.description = cursor_.TextOf("description").value_or(std::string());
            cursor_.Advance();
        }
        cursor_.Release();
        return true;
    } catch (const CppSQLite3Exception& e) {
        cursor_ = CppSQLite3Query();
        ShowNotice(DatabaseProblem(QString::fromStdString(databasePath_), e) + consequence);
        return false;
    }
}

void CVesperDlg::PerformAction()
{
    const int selected = actions_->currentIndex();
    if (selected < 0) {
        ShowNotice(tr("没有选择动作，未执行任何操作。"));
    } else {
        const std::string name = actions_->itemText(selected).toStdString();
        ActionRow row;
        bool found = false;
        if (LookUpAction(name, row, found, tr("\n未执行任何操作。"))) {
            if (found) {
                const platform::ActionResult result =
                    PerformActionById(row.id, row.run, isForceClose_ == "1", *services_.power, *services_.launcher);
                if (!result.ok)
                    ShowNotice(tr("无法执行“%1”：%2").arg(QString::fromStdString(name), QString::fromStdString(result.error)));
            } else {
                ShowNotice(tr("动作列表中已没有“%1”，未执行任何操作。").arg(QString::fromStdString(name)));
            }
        }
    }
    // Clock mode runs on for the next scheduled day; the buttons say so,
    // so that Pause can still stop it.
    ShowLoopButtons(plan_.IsRunning());
}

bool CVesperDlg::HandleKey(int key)
{
    switch (key) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Neither closes the window nor presses a button.
        return true;
    case Qt::Key_F1:
        // Linux window managers offer no way to add an item to a window's
        // own menu, so About sits where Linux users look for it: F1 and
        // the window's context menu.
        OnAbout();
        return true;
    default:
        return false;
    }
}

void CVesperDlg::keyPressEvent(QKeyEvent* event)
{
    if (HandleKey(event->key()))
        event->accept();
    else
        QDialog::keyPressEvent(event);
}

bool CVesperDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && HandleKey(static_cast<QKeyEvent*>(event)->key()))
        return true;
    return QDialog::eventFilter(watched, event);
}

void CVesperDlg::reject()
{
    if (!ConfirmClose())
        return;
    CloseWarning();
    icon_.OnCancel();
    QDialog::reject();
}

void CVesperDlg::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isMinimized() && icon_.OnMinimise()) {
        // Hidden with setVisible, not hide(): hiding a dialog ends its
        // modal run, and with it the program.
        QTimer::singleShot(0, this, [this] { QWidget::setVisible(false); });
    }
}

void CVesperDlg::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    menu.addAction(tr("关于 Vesper..."), this, &CVesperDlg::OnAbout);
    menu.exec(event->globalPos());
}

void CVesperDlg::OnAbout()
{
    CAboutDlg about(app_.Folder, services_.urlOpener, this);
    // Modal to this window alone: the warning before an action must stay
    // clickable while the box is open.
    about.setWindowModality(Qt::WindowModal);
    about.exec();
}

void CVesperDlg::OnPromotion()
{
    const QString address = PromotionAddress(app_.Folder);
    if (!address.isEmpty())
        services_.urlOpener->open(address.toStdString());
}

void CVesperDlg::WireBackgroundRunning()
{
    if (auto* box = ControlAs<QCheckBox>(IDC_RUN_AT_LOGIN)) {
        if (services_.autostart)
            loginStart_ = new LoginStart(*services_.autostart, *box, icon_, [this](const QString& text) { ShowNotice(text); },
                                         this);
        else
            box->hide();
    }
    loopPace_ = new LoopPace(*this, *display_, loopTimer_, icon_, [this] { return MsUntilNextEvent(); });
}

bool CVesperDlg::ConfirmClose()
{
    // The session's end closes windows without a person to ask, and must
    // leave the schedule armed for the next login.
    if (SessionEnd::IsEnding() || !loopTimer_.isActive())
        return true;
    switch (CloseQuestion::Ask(this, icon_.IsShownOnDesktop() || QSystemTrayIcon::isSystemTrayAvailable())) {
    case CloseQuestion::Choice::KeepRunning:
        if (icon_.OnHideRequested())
            QWidget::setVisible(false);  // not hide(): that would end the modal run
        else
            showMinimized();
        return false;
    case CloseQuestion::Choice::Quit:
        ScheduleArming::Stopped(app_.Settings);
        return true;
    case CloseQuestion::Choice::Stay:
        break;
    }
    return false;
}

QString CVesperDlg::CurrentActionText() const
{
    return actions_->currentText();
}

std::optional<std::int64_t> CVesperDlg::MsUntilNextEvent() const
{
    if (triggers_->IsArmed()) {
        // Until the trigger knows when, it tells the window itself; a look
        // a second is only a safeguard.
        const std::optional<std::int64_t> left = triggers_->MsLeft();
        return left ? *left : 1000;
    }
    return plan_.MsUntilNextChange();
}

std::optional<platform::SystemTime> CVesperDlg::NextFiringMoment() const
{
    if (!plan_.IsRunning())
        return std::nullopt;
    const FiringPlan::Upcoming next = plan_.Next();
    if (!next.scheduled)
        return std::nullopt;
    return next.moment;
}

QString CVesperDlg::AwaitedText() const
{
    return triggers_ ? triggers_->AwaitedText() : QString();
}

void CVesperDlg::StartTrigger()
{
    plan_.Stop();
    CloseWarning();
    const QString refusal = triggers_->Arm(warnSeconds_);
    if (!refusal.isEmpty()) {
        // Nothing waits now: whatever ran before stops, as Pause stops it.
        if (loopTimer_.isActive() || pauseButton_->isEnabled())
            OnPause();
        ShowNotice(refusal);
        return;
    }
    // The display counts nothing here: the title says what is awaited.
    display_->MakeInvisible();
    // Nothing to arm again at the next login: the program awaited will not
    // be there, and the user is not away yet.
    ScheduleArming::Stopped(app_.Settings);
    ShowLoopStarted();
    // A time without input may already have begun before Start.
    OnTriggerChange();
    UpdateTitle();
}

void CVesperDlg::OnTriggerChange()
{
    if (!triggers_->IsArmed())
        return;
    const TriggerDecision decision = triggers_->OnTick();
    switch (decision.step) {
    case TriggerDecision::Step::None:
        break;
    case TriggerDecision::Step::WarningOpen:
        // The rows that do nothing get no warning, as with the clock.
        if (ActionWarns())
            warning_.Apply({WarningSchedule::Change::Open, decision.secondsLeft}, triggers_->AwaitedText(),
                           warnedAction_);
        break;
    case TriggerDecision::Step::WarningCount:
        if (warning_.Window() && warning_.Window()->isVisible())
            warning_.Apply({WarningSchedule::Change::Count, decision.secondsLeft}, QString(), warnedAction_);
        break;
    case TriggerDecision::Step::WarningClose:
        CloseWarning();
        break;
    case TriggerDecision::Step::Fire:
        CloseWarning();
        StopTriggerLoop();
        PerformAction();
        break;
    case TriggerDecision::Step::Missed:
        CloseWarning();
        StopTriggerLoop();
        ReportMissed(TriggerMissedText(actions_->currentText()));
        break;
    }
    UpdateTitle();
}

void CVesperDlg::StopTriggerLoop()
{
    icon_.OnCountdownDone();
    ShowLoopStopped();
}

void CVesperDlg::ShowLoopStarted()
{
    loopTimer_.start();
    icon_.OnStart();
    ShowLoopButtons(true);
    // Start lost the focus by being disabled; Pause is where it harms
    // nothing and is the button wanted next.
    pauseButton_->setFocus();
    SetTabsEnabled(false);
}

void CVesperDlg::ShowLoopStopped()
{
    loopTimer_.stop();
    ShowLoopButtons(false);
    // Countdown mode keeps its schedule tabs greyed: they play no part in it.
    SetTabsEnabled(isCountdown_ != "1");
}

void CVesperDlg::ShowLoopButtons(bool running)
{
    startButton_->setEnabled(!running);
    pauseButton_->setEnabled(running);
}

void CVesperDlg::OnTriggerKindChosen()
{
    // As a switch of the countdown box: what ran waited for something else.
    if (loopTimer_.isActive() || triggers_->IsArmed())
        OnPause();
    ScheduleArming::Stopped(app_.Settings);
    UpdateTitle();
}
