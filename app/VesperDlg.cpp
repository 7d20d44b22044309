#include "app/VesperDlg.h"

#include "app/AboutDlg.h"
#include "app/ActionListEditor.h"
#include "app/ActionWarning.h"
#include "app/CloseQuestion.h"
#include "app/CoveredPicker.h"
#include "app/WindowStart.h"
#include "app/LoginStart.h"
#include "app/PresetMenu.h"
#include "app/LoopPace.h"
#include "app/SessionEnd.h"
#include "app/TitleBar.h"
#include "app/TrayBinding.h"
#include "app/TriggerRow.h"
#include "app/WarningWindow.h"
#include "app/WindowKeyboard.h"
#include "controls/AccessibleControls.h"
#include "app/PlacementKeeper.h"
#include "controls/ComboBoxSuper.h"
#include "controls/DialogTemplate.h"
#include "controls/StaticCounter.h"
#include "controls/XTabCtrl.h"
#include "firing/ControlStates.h"
#include "firing/FiringTexts.h"
#include "firing/StartPreview.h"
#include "firing/StatusTexts.h"
#include "platform/Autostart.h"
#include "platform/Clock.h"
#include "platform/ExecutablePath.h"
#include "platform/IdleMonitor.h"
#include "platform/PowerActions.h"
#include "platform/ProcessList.h"
#include "platform/ProcessWatcher.h"
#include "platform/ProgramLauncher.h"
#include "platform/SleepMonitor.h"
#include "platform/UrlOpener.h"
#include "schedule/AppContext.h"
#include "schedule/SchedulePage.h"
#include "schedule/SetDailyDlg.h"
#include "schedule/SetMonthlyDlg.h"
#include "schedule/SetWeeklyDlg.h"
#include "schedule/SetYearlyDlg.h"
#include "storage/DatabaseProblem.h"
#include "storage/SettingsFileCheck.h"

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QPointer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimeEdit>

#include <algorithm>

namespace {

QTime TimeOf(const TimerChoices::Hms& t)
{
    return QTime(t.hours, t.minutes, t.seconds);
}

TimerChoices::Hms HmsOf(const QTime& t)
{
    return {t.hour(), t.minute(), t.second()};
}

platform::ProcessList& processesOr(platform::ProcessList* given)
{
    return given ? *given : platform::systemProcessList();
}

}  // namespace

CVesperDlg::CVesperDlg(AppContext& app, VesperServices services, QWidget* parent)
    : QDialog(parent),
      ownCore_(std::make_unique<VesperCore>(app, services.ForTimer())),
      core_(*ownCore_),
      app_(app),
      services_(services),
      icon_(this)
{
    Build();
}

CVesperDlg::CVesperDlg(VesperCore& core, VesperServices services, QWidget* parent)
    : QDialog(parent), core_(core), app_(core.App()), services_(services), icon_(this)
{
    Build();
}

void CVesperDlg::Build()
{
    accessible_controls::Install();
    // The icon's own copy, at every size: its pictures are decoded once for
    // the window and the notification area together.
    windowIcon_ = icon_.ProgramIcon();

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
    preview_ = ControlAs<QLabel>(IDC_START_PREVIEW);
    previewClock_.setObjectName(QStringLiteral("previewClock"));
    previewClock_.setInterval(1000);
    connect(&previewClock_, &QTimer::timeout, this, &CVesperDlg::RenderPreview);
    core_.Choices().SetWriteCheck([this](const CIni& settings) { notice_.CheckWrite(settings); });
    triggerRow_ = new TriggerRow(
        Choices(),
        {ControlAs<QComboBox>(IDC_TRIGGER_KIND), ControlAs<QLineEdit>(IDC_TRIGGER_PROGRAM),
         ControlAs<QSpinBox>(IDC_TRIGGER_MINUTES), ControlAs<QPushButton>(IDC_TRIGGER_PICK),
         ControlAs<QSpinBox>(IDC_TRIGGER_THRESHOLD)},
        processesOr(services_.processList),
        [this](TimerChoices::Kind kind) { return Timer().Unavailable(kind); },
        [this](const QString& text) { ShowNotice(text); }, this);

    OnInitDialog();

    actionEditor_ = new ActionListEditor(*actions_, database_, databasePath_, app_.Settings, this);
    actionEditor_->SetNotice([this](const QString& text) { ShowNotice(text); });
    actionEditor_->SetLoopRunning([this] { return Timer().IsRunning(); });
    connect(actionEditor_, &ActionListEditor::currentActionMoved, this, &CVesperDlg::OnActionChosen);
    // Before the window's own key filter below, which thereby sees the keys
    // first.
    new CoveredPicker(*countdownPicker_, *display_, [this] { return Timer().IsRunning() && Timer().DisplayShown(); },
                      this);
    BindChoices();
    BindTimer();

    warning_.SetWindowIcon(windowIcon_);
    // The title is the one place left that a minimised window still shows
    // (in the taskbar), until the user comes back to it.
    icon_.SetMessageOutlets(services_.notifications,
                            [window = QPointer<CVesperDlg>(this)](const QString& title, const QString& text) {
                                if (window && window->titleMessage_.Offer(title, text, window->isVisible() && !window->isMinimized()))
                                    window->RenderStatus();
                            });
    connect(&icon_, &NotificationIcon::showWindowRequested, this, [this] {
        placement_->RestoreBeforeShow();
        showNormal();
        raise();
        activateWindow();
    });
    icon_.SetWindowShown([this] { return isVisible() && !isMinimized(); });
    connect(&icon_, &NotificationIcon::hideWindowRequested, this, [this] {
        // Hidden with setVisible, not hide(): hiding a dialog ends its
        // modal run, and with it the program.
        if (icon_.OnHideRequested())
            QWidget::setVisible(false);
    });
    tray_ = new TrayBinding(icon_, Timer(), this);
    presets_ = new PresetMenu(core_, *this, [this](const QString& text) { ShowNotice(text); }, this);
    presets_->Attach(ControlAs<QPushButton>(IDC_PRESETS), icon_.PopupMenu());
    // Exit ends the program as the quit message does: every event loop
    // returns, whether the window is hidden in the notification area or a
    // dialog of ours is open on top of it.
    connect(&icon_, &NotificationIcon::exitRequested, this, [this] {
        Timer().Stop();
        icon_.OnCancel();
        QCoreApplication::exit(0);
    });

    keyboard_ = new WindowKeyboard(
        *tabs_, [this](int page) { Choices().SetPage(page); }, [this] { OnAbout(); }, this);
    keyboard_->SetOrder({tabs_}, {dailyPage_, weeklyPage_, monthlyPage_, yearlyPage_},
                        {shutdownPicker_, countdownPicker_, countdownBox_, actions_, Control(IDC_ADD_ACTION), forceBox_,
                         startButton_, Control(IDC_PRESETS), pauseButton_, Control(IDC_PROMOTION), Control(IDC_RUN_AT_LOGIN),
                         Control(IDC_TRIGGER_KIND), Control(IDC_TRIGGER_PROGRAM), Control(IDC_TRIGGER_MINUTES),
                         Control(IDC_TRIGGER_THRESHOLD), Control(IDC_TRIGGER_PICK)});
    // The window's keys work wherever the focus is inside it; the pop-ups
    // of its controls are windows of their own and keep their keys.
    for (QWidget* child : findChildren<QWidget*>()) {
        if (child->window() == this)
            child->installEventFilter(this);
    }
    WireBackgroundRunning();
    placement_ = new PlacementKeeper(*this, app_.Settings);
    RenderStatus();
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
    ControlAs<QPushButton>(IDC_PROMOTION)->setText(PromotionCaption + QStringLiteral("(&U)"));

    // The display is only a picture: clicks on it go to the window, as on
    // a plain static text, so the mouse cannot edit the running digits.
    display_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // While it shows, the display takes the countdown picker's place whole:
    // no frame or arrow of the picker may show around the digits.
    display_->setGeometry(countdownPicker_->geometry());
    display_->raise();
    display_->SetDrawBottomBar(false);
    display_->MakeInvisible();

    icon_.OnReset();
    BuildTabs();
    if (SchedulePage* page = Page(Choices().Page()))
        page->EnableControls();
    databasePath_ = core_.Actions().Path();
    database_.SetBusyTimeout(InteractiveBusyTimeoutMs);
    if (const QString error = FillActionList(*actions_, core_.Actions()); !error.isEmpty())
        ShowNotice(error);
    ShowChoices();
    pauseButton_->setEnabled(false);
    if (const QString problems = SettingsProblemsText(app_.Settings, Choices()); !problems.isEmpty())
        ShowNotice(problems);
}

void CVesperDlg::BuildTabs()
{
    tabs_->SetImageList(ImageStrip(QStringLiteral(":/vesper/bitmaps/177.png"), 17));

    dailyPage_ = new SetDailyDlg(app_);
    weeklyPage_ = new SetWeeklyDlg(app_);
    monthlyPage_ = new SetMonthlyDlg(app_);
    yearlyPage_ = new SetYearlyDlg(app_);
    const char* captions[] = {"TAB0", "TAB1", "TAB2", "TAB3"};
    SchedulePage* pages[] = {dailyPage_, weeklyPage_, monthlyPage_, yearlyPage_};
    for (int i = 0; i < 4; ++i) {
        const QString caption = QString::fromStdString(app_.Settings.ReadText("Global", captions[i]));
        tabs_->AppendPage(pages[i], caption, i);
        pages[i]->setAccessibleName(caption);
    }

    tabs_->SetSelectedTextColour(QColor(0, 0, 255));
    tabs_->SetHoverTextColour(QColor(255, 0, 0));

    const int page = Choices().Page();
    if (page >= 0 && page < tabs_->count())
        tabs_->SetCurSel(page);
}

void CVesperDlg::ShowChoices()
{
    ShowTimes();
    ShowAction();
    const QSignalBlocker quietForce(forceBox_);
    forceBox_->setChecked(Choices().Force());
    const QSignalBlocker quietCountdown(countdownBox_);
    countdownBox_->setChecked(Choices().IsCountdown());
    triggerRow_->Show();
}

void CVesperDlg::ShowTimes()
{
    const QSignalBlocker quietShutdown(shutdownPicker_);
    const QSignalBlocker quietCountdown(countdownPicker_);
    shutdownPicker_->setTime(TimeOf(Choices().TimeOfDay()));
    countdownPicker_->setTime(TimeOf(Choices().CountdownLength()));
}

void CVesperDlg::ShowAction()
{
    const long long id = Choices().ActionId();
    int entry = -1;
    for (int i = 0; i < actions_->count() && id >= 0; ++i) {
        if (actions_->itemData(i, ActionListEditor::RowIdRole).toLongLong() == id) {
            entry = i;
            break;
        }
    }
    const QSignalBlocker quiet(actions_);
    actions_->setCurrentIndex(entry);
}

void CVesperDlg::BindChoices()
{
    // Each control hands its edit to the choices, whatever made it: a
    // click, a key, the wheel or an assistive tool.
    connect(shutdownPicker_, &QTimeEdit::timeChanged, this,
            [this](const QTime& time) { Choices().SetTimeOfDay(HmsOf(time)); });
    connect(countdownPicker_, &QTimeEdit::timeChanged, this,
            [this](const QTime& time) { Choices().SetCountdownLength(HmsOf(time)); });
    connect(forceBox_, &QCheckBox::toggled, this, [this](bool on) { Choices().SetForce(on); });
    connect(countdownBox_, &QCheckBox::toggled, this, [this](bool on) {
        Choices().SetCountdown(on);
        // Only the user's own click on the box takes the icon away; a
        // request from the command line leaves the tray as it is.
        if (!Timer().IsRunning())
            icon_.OnModeSwitched();
    });
    connect(tabs_, &CXTabCtrl::tabClicked, this, [this] { Choices().SetPage(tabs_->GetCurSel()); });
    // A page brought up by the arrows on the tab bar is chosen as much as
    // a clicked one: the page shown is the rule Start uses.
    connect(tabs_, &CXTabCtrl::selectionChanged, this, [this](int page) {
        if (page != Choices().Page())
            Choices().SetPage(page);
    });
    // Any change of the entry, by the mouse, the keyboard or an assistive
    // tool, is the user's choice.
    connect(actions_, qOverload<int>(&QComboBox::currentIndexChanged), this, &CVesperDlg::OnActionChosen);
    connect(ControlAs<QPushButton>(IDC_ADD_ACTION), &QPushButton::clicked, actionEditor_, &ActionListEditor::OnAddAction);
    connect(ControlAs<QPushButton>(IDC_PROMOTION), &QPushButton::clicked, this, &CVesperDlg::OnPromotion);
    for (SchedulePage* page : {dailyPage_, weeklyPage_, monthlyPage_, yearlyPage_})
        connect(page, &SchedulePage::ruleChanged, this, [this] {
            Timer().ScheduleChanged();
            // While stopped the status reads the same; the promise may not.
            RenderPreview();
        });

    Choices().Listen([this](TimerChoices::Field field) {
        switch (field) {
        case TimerChoices::Field::TimeOfDay:
        case TimerChoices::Field::CountdownLength:
            ShowTimes();
            break;
        case TimerChoices::Field::Action:
            ShowAction();
            break;
        case TimerChoices::Field::Force: {
            const QSignalBlocker quiet(forceBox_);
            forceBox_->setChecked(Choices().Force());
            break;
        }
        case TimerChoices::Field::Countdown: {
            const QSignalBlocker quiet(countdownBox_);
            countdownBox_->setChecked(Choices().IsCountdown());
            // The current page greys itself by the countdown flag.
            if (SchedulePage* page = Page(Choices().Page()))
                page->EnableControls();
            break;
        }
        case TimerChoices::Field::Page:
            if (tabs_->GetCurSel() != Choices().Page() && Choices().Page() >= 0 && Choices().Page() < tabs_->count())
                tabs_->SetCurSel(Choices().Page());
            break;
        case TimerChoices::Field::Trigger:
        case TimerChoices::Field::Program:
        case TimerChoices::Field::IdleMinutes:
        case TimerChoices::Field::NetworkIdle:
        case TimerChoices::Field::CpuIdle:
        case TimerChoices::Field::PlaybackIdle:
        case TimerChoices::Field::UpdatesIdle:
            break;
        }
        RenderStatus();
    });
}

void CVesperDlg::BindTimer()
{
    TimerModel& timer = Timer();
    connect(startButton_, &QPushButton::clicked, this, &CVesperDlg::OnStart);
    connect(pauseButton_, &QPushButton::clicked, this, &CVesperDlg::OnPause);
    connect(&timer, &TimerModel::displayChanged, this, &CVesperDlg::RenderDisplay);
    connect(&timer, &TimerModel::statusChanged, this, &CVesperDlg::RenderStatus);
    // A message kept in the title speaks of the timer as it was; once the
    // timer starts or stops it would mislead.
    const auto forgetUnshown = [this] {
        if (titleMessage_.Forget())
            RenderStatus();
    };
    connect(&timer, &TimerModel::started, this, forgetUnshown);
    connect(&timer, &TimerModel::stopped, this, forgetUnshown);
    connect(&timer, &TimerModel::notice, this, &CVesperDlg::ShowNotice);
    connect(&timer, &TimerModel::missed, this, &CVesperDlg::ShowNotice);
    connect(&timer, &TimerModel::warningChanged, this,
            [this](const WarningSchedule::Decision& decision, const QString& moment) {
                const TimerModel::Warned warned = Timer().WarnedAction();
                warning_.Apply(decision, moment, ActionWarning::Action{warned.name, warned.description, warned.happened});
            });
    connect(&warning_, &ActionWarning::carryOutNowClicked, &timer, &TimerModel::CarryOutNow);
    connect(&warning_, &ActionWarning::postponeClicked, &timer, &TimerModel::Postpone);
    connect(&warning_, &ActionWarning::cancelClicked, this, &CVesperDlg::OnPause);

}

void CVesperDlg::RenderDisplay()
{
    if (!Timer().DisplayShown()) {
        display_->MakeInvisible();
        return;
    }
    // Each tick repaints only the digits that changed; showing the display
    // again would repaint all of it, ten times a second.
    display_->SetShownText(Timer().DisplayText());
    if (display_->isHidden())
        display_->MakeVisible();
}

void CVesperDlg::RenderStatus()
{
    const bool running = Timer().IsRunning();
    const TimerStatus status = Timer().Status();
    shownStatus_ = status;
    const QString title = TitleOf(status, platform::localClock().localTime());
    const QString shown = titleMessage_.TitleWith(title);
    // A title set again costs the window system a round trip and the frame
    // a repaint, even with the same text.
    if (windowTitle() != shown)
        setWindowTitle(shown);

    const ControlStates states = ControlStatesFor(running, Choices().Effective());
    startButton_->setEnabled(states.start);
    pauseButton_->setEnabled(states.pause);
    shutdownPicker_->setEnabled(states.timeOfDay);
    countdownPicker_->setEnabled(states.countdownLength);
    countdownBox_->setEnabled(states.countdownBox);
    forceBox_->setEnabled(states.force);
    actions_->setEnabled(states.actions);
    triggerRow_->SetLocked(!states.triggerRow);
    SetTabsEnabled(states.tabs);
    for (SchedulePage* page : {dailyPage_, weeklyPage_, monthlyPage_, yearlyPage_})
        page->setEnabled(states.pages);

    RenderPreview();

    if (running && !shownRunning_) {
        // Start lost the focus by being disabled; Pause is where it harms
        // nothing and is the button wanted next.
        pauseButton_->setFocus();
    }
    shownRunning_ = running;
}

void CVesperDlg::RenderPreview()
{
    if (!preview_)
        return;
    // While the timer runs, the title and the display say what is armed.
    const bool running = Timer().IsRunning();
    // The action's name and a put-off action come from the status last
    // shown, so that the look once a second reads no file.
    const QString text = running ? QString()
                                 : StartPreviewText(Timer().Preview(shownStatus_.action, shownStatus_.postponed),
                                                    platform::localClock().localTime());
    if (preview_->text() != text)
        preview_->setText(text);
    const bool follow = !running && isVisible() && PreviewFollowsClock(Choices().Effective());
    if (follow && !previewClock_.isActive())
        previewClock_.start();
    else if (!follow)
        previewClock_.stop();
}

void CVesperDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    RenderPreview();
}

void CVesperDlg::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    previewClock_.stop();
}

void CVesperDlg::SetTabsEnabled(bool enabled)
{
    for (int i = 0; i < 4; ++i)
        tabs_->SetTabEnabled(i, enabled);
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

int CVesperDlg::CurrentPage() const
{
    return Choices().Page();
}

bool CVesperDlg::IsLoopRunning() const
{
    return Timer().IsRunning();
}

int CVesperDlg::WarnSeconds() const
{
    return Choices().WarnSeconds();
}

void CVesperDlg::OnActionChosen(int index)
{
    if (index < 0)
        return;
    const long long id = index >= 0 ? actions_->itemData(index, ActionListEditor::RowIdRole).toLongLong() : -1;
    Choices().SetAction(id, index);
}

void CVesperDlg::OnStart()
{
    QString why;
    if (!Timer().Start(&why) && !why.isEmpty())
        ShowNotice(why);
}

void CVesperDlg::OnPause()
{
    Timer().Stop();
}

void CVesperDlg::OnTimer(int id)
{
    if (id == LoopTimerId)
        Timer().Tick();
}

QString CVesperDlg::CurrentActionText() const
{
    return actions_->currentText();
}

void CVesperDlg::keyPressEvent(QKeyEvent* event)
{
    // Keys no control used: Return and Escape never close the window.
    if (keyboard_->Handle(*event) || event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return
        || event->key() == Qt::Key_Enter)
        event->accept();
    else
        QDialog::keyPressEvent(event);
}

bool CVesperDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && watched == QApplication::focusWidget()
        && keyboard_->Handle(*static_cast<QKeyEvent*>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

void CVesperDlg::reject()
{
    if (!CloseQuestion::Confirm(*this, Timer(), icon_))
        return;
    warning_.Close();
    icon_.OnCancel();
    QDialog::reject();
}

void CVesperDlg::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // Seen now.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && titleMessage_.Forget())
        RenderStatus();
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
    CAboutDlg about(app_.GuideFolder(), services_.urlOpener, this);
    // Modal to this window alone: the warning before an action must stay
    // clickable while the box is open.
    about.setWindowModality(Qt::WindowModal);
    about.exec();
}

void CVesperDlg::OnPromotion()
{
    const QString address = PromotionAddress(app_.GuideFolder());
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
    loopPace_ = new LoopPace(*this, *display_, Timer(), icon_);
}
