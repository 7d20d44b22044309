// The main window by keyboard alone: the Tab order against the reading
// order, the schedule tabs by Ctrl+Tab, Return on a button, the mnemonics;
// and what assistive tools are told about it.
#include "VesperDlgFixture.h"
#include "schedule/SchedulePage.h"
#include "schedule/calendar/FPSMiniCalendarCtrl.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

using namespace testing_support;

namespace {

class KeyboardWindowTest : public VesperDlgTest {
protected:
    void openActive(const QByteArray& settings)
    {
        if (!actionsInstalled_)
            withInstalledActions();
        actionsInstalled_ = true;
        withSettings(settings);
        // The old model goes first: its end would unhook the new one's
        // countdown flag from the pages.
        dialog_.reset();
        core_.reset();
        open();
        QApplication::setActiveWindow(dialog_.get());
    }

    static bool canTakeTab(QWidget* w)
    {
        return w && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus);
    }

    static std::string nameOf(QWidget* w)
    {
        if (!w)
            return "(none)";
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
        const QString name = face ? face->text(QAccessible::Name) : QString();
        return (name.isEmpty() ? w->objectName() : name).toStdString();
    }

    // Presses Tab from the tab bar until the focus comes back to it.
    std::vector<QWidget*> walk()
    {
        tabs()->setFocus();
        std::vector<QWidget*> seen{QApplication::focusWidget()};
        for (int i = 0; i < 60; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* now = QApplication::focusWidget();
            if (now == tabs())
                break;
            seen.push_back(now);
        }
        return seen;
    }

    // The window's controls as a reader meets them, before they are
    // filtered to those that can take the focus now.
    std::vector<QWidget*> readingOrder(int page)
    {
        std::vector<QWidget*> order{tabs()};
        for (QObject* child : dialog_->Page(page)->children()) {
            if (auto* w = qobject_cast<QWidget*>(child); w && w->focusPolicy() != Qt::NoFocus)
                order.push_back(w);
        }
        for (int id : {IDC_SHUTDOWN_TIME, IDC_COUNTDOWN_TIME, IDC_COUNTDOWN, IDC_ACTIONS, IDC_ADD_ACTION, IDC_FORCE_CLOSE,
                       IDC_START, IDC_PRESETS, IDC_PAUSE, IDC_PROMOTION, IDC_RUN_AT_LOGIN, IDC_TRIGGER_KIND, IDC_TRIGGER_PROGRAM,
                       IDC_TRIGGER_MINUTES, IDC_TRIGGER_THRESHOLD, IDC_TRIGGER_PICK})
            order.push_back(dialog_->Control(id));
        std::vector<QWidget*> live;
        for (QWidget* w : order) {
            if (canTakeTab(w))
                live.push_back(w);
        }
        return live;
    }

    bool actionsInstalled_ = false;

    QRect onWindow(QWidget* w) const { return QRect(w->mapTo(dialog_.get(), QPoint(0, 0)), w->size()); }
};

TEST_F(KeyboardWindowTest, TabWalksEveryControlOfEveryPageInReadingOrder)
{
    struct Case {
        const char* what;
        QByteArray settings;
        int page;
    };
    const Case cases[] = {
        {"按天, by time", "[Global]\nTABSel=0\n", 0},
        {"按周", "[Global]\nTABSel=1\n", 1},
        {"按月", "[Global]\nTABSel=2\n", 2},
        {"按年", "[Global]\nTABSel=3\n[Yearly]\ndate=12-25-2025\n", 3},
        {"countdown", "[Global]\nTABSel=0\nisCountdown=1\n", 0},
        {"程序结束后", "[Global]\nTABSel=0\nTrigger=AfterExit\nAfterExitTarget=firefox\n", 0},
        {"网络空闲后", "[Global]\nTABSel=0\nTrigger=AfterNetworkIdle\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        openActive(c.settings);
        const std::vector<QWidget*> seen = walk();
        const std::vector<QWidget*> want = readingOrder(c.page);
        std::string names;
        for (QWidget* w : seen)
            names += nameOf(w) + " | ";
        names += "\nwanted: ";
        for (QWidget* w : want)
            names += nameOf(w) + " | ";
        ASSERT_EQ(seen.size(), want.size()) << names;
        for (std::size_t i = 0; i < want.size(); ++i)
            EXPECT_EQ(seen[i], want[i]) << "stop " << i << ": " << nameOf(seen[i]) << " instead of " << nameOf(want[i]);

        // Reading order on the screen: each stop is on a later line, or on
        // the same line further right.
        for (std::size_t i = 1; i < seen.size(); ++i) {
            const QRect before = onWindow(seen[i - 1]), after = onWindow(seen[i]);
            const bool sameLine = after.top() < before.bottom() && before.top() < after.bottom();
            if (seen[i - 1] == tabs())
                continue;  // the tab bar holds the page: its first control is inside it
            EXPECT_TRUE(sameLine ? after.left() > before.left() : after.top() >= before.top())
                << nameOf(seen[i - 1]) << " -> " << nameOf(seen[i]);
        }
        // The page under the tab bar is entered, unless the mode greys it.
        const bool pageLive = dialog_->Page(c.page)->isEnabled() && !c.settings.contains("Trigger=")
                              && !c.settings.contains("isCountdown=1");
        EXPECT_EQ(pageLive, seen.size() > 1 && dialog_->Page(c.page)->isAncestorOf(seen[1])) << names;
    }
}

TEST_F(KeyboardWindowTest, CtrlTabMovesBetweenTheSchedulePagesAndTheShownOneIsTheRule)
{
    openActive("[Global]\nTABSel=0\n");
    QTest::keyClick(start(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(tabs()->GetCurSel(), 1);
    EXPECT_EQ(dialog_->CurrentPage(), 1);
    QTest::keyClick(start(), Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(dialog_->CurrentPage(), 2);
    QTest::keyClick(start(), Qt::Key_PageUp, Qt::ControlModifier);
    QTest::keyClick(start(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(dialog_->CurrentPage(), 0);
    QTest::keyClick(start(), Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(dialog_->CurrentPage(), 3) << "round from the first to the last";
    EXPECT_EQ(setting("Global", "TABSel"), "3");

    // While the timer runs the tabs are locked, for the keys as for the mouse.
    start()->setFocus();
    QTest::keyClick(start(), Qt::Key_Return);
    ASSERT_TRUE(dialog_->IsLoopRunning());
    QTest::keyClick(pause(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(tabs()->GetCurSel(), 3);
}

TEST_F(KeyboardWindowTest, ReturnPressesTheFocusedButtonAndNeverClosesTheWindow)
{
    openActive("[Global]\nisCountdown=1\n");
    // On a control that is no button, Return and Escape do nothing.
    for (QWidget* w : {static_cast<QWidget*>(countdownPicker()), static_cast<QWidget*>(actions())}) {
        w->setFocus();
        QTest::keyClick(w, Qt::Key_Return);
        QTest::keyClick(w, Qt::Key_Escape);
        EXPECT_TRUE(dialog_->isVisible());
        EXPECT_FALSE(dialog_->IsLoopRunning());
    }
    start()->setFocus();
    QTest::keyClick(start(), Qt::Key_Return);
    EXPECT_TRUE(dialog_->IsLoopRunning());
    // Start hands the focus to Pause, where Return stops again.
    ASSERT_EQ(QApplication::focusWidget(), pause());
    QTest::keyClick(pause(), Qt::Key_Enter);
    EXPECT_FALSE(dialog_->IsLoopRunning());
    EXPECT_TRUE(dialog_->isVisible());
}

TEST_F(KeyboardWindowTest, EachLabelledControlHasItsOwnMnemonic)
{
    openActive("[Global]\nTABSel=3\n[Yearly]\ndate=12-25-2025\n");
    // Alt and the letter: a box is pressed, a label's field takes the focus.
    QTest::keyClick(dialog_.get(), Qt::Key_C, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), control<QCheckBox>(IDC_COUNTDOWN));
    QTest::keyClick(dialog_.get(), Qt::Key_T, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), shutdownPicker());
    QTest::keyClick(dialog_.get(), Qt::Key_W, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), dialog_->Control(IDC_TRIGGER_KIND));
    QTest::keyClick(dialog_.get(), Qt::Key_Y, Qt::AltModifier);
    EXPECT_TRUE(dialog_->Page(3)->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == dialog_->Page(3)->findChild<QDateEdit*>());

    // No letter is used twice among the controls shown together.
    for (int page = 0; page < 4; ++page) {
        QStringList letters;
        QList<QWidget*> shown = dialog_->findChildren<QWidget*>();
        for (QWidget* w : shown) {
            QString text;
            if (auto* b = qobject_cast<QAbstractButton*>(w))
                text = b->text();
            else if (auto* l = qobject_cast<QLabel*>(w); l && l->buddy())
                text = l->text();
            const int amp = text.indexOf(QLatin1Char('&'));
            const bool onOtherPage = [&] {
                for (int other = 0; other < 4; ++other)
                    if (other != page && dialog_->Page(other)->isAncestorOf(w))
                        return true;
                return false;
            }();
            if (amp >= 0 && amp + 1 < text.size() && !onOtherPage) {
                const QString letter = text.mid(amp + 1, 1).toUpper();
                EXPECT_FALSE(letters.contains(letter)) << "page " << page << ": " << text.toStdString();
                letters << letter;
            }
        }
    }
}

TEST_F(KeyboardWindowTest, EveryPageAndFieldIsInTheAccessibilityTreeWithANameAndItsDrawnState)
{
    openActive("[Global]\nTABSel=0\nisCountdown=1\n");
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(tabs());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->role(), QAccessible::PageTabList);
    // The four tabs, then the four pages, whichever is shown.
    ASSERT_EQ(bar->childCount(), 8);
    for (int i = 0; i < 4; ++i) {
        QAccessibleInterface* tab = bar->child(i);
        EXPECT_EQ(tab->role(), QAccessible::PageTab);
        EXPECT_EQ(tab->text(QAccessible::Name), tabs()->tabText(i));
        EXPECT_EQ(tab->state().selected, i == 0);
        QAccessibleInterface* page = bar->child(4 + i);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->object(), dialog_->Page(i));
        EXPECT_EQ(bar->indexOfChild(page), 4 + i);
    }

    // Every control that can take the focus, on every page, has a name.
    for (QWidget* w : dialog_->findChildren<QWidget*>()) {
        // The parts inside a spin box or a list are the box's own.
        QWidget* up = w->parentWidget();
        if (w->focusPolicy() == Qt::NoFocus || w->window() != dialog_.get() || !up
            || up->inherits("QAbstractSpinBox") || up->inherits("QComboBox"))
            continue;
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
        ASSERT_NE(face, nullptr);
        EXPECT_FALSE(face->text(QAccessible::Name).isEmpty()) << w->metaObject()->className() << " " << nameOf(w);
    }
    EXPECT_EQ(QAccessible::queryAccessibleInterface(actions())->text(QAccessible::Name), "动作");

    // The calendar and the display have a role and tell their value.
    auto* calendar = dialog_->Page(2)->findChild<CFPSMiniCalendarCtrl*>();
    ASSERT_NE(calendar, nullptr);
    EXPECT_NE(QAccessible::queryAccessibleInterface(calendar)->role(), QAccessible::Client);
    QAccessibleInterface* led = QAccessible::queryAccessibleInterface(display());
    EXPECT_EQ(led->role(), QAccessible::StaticText);
    EXPECT_FALSE(led->text(QAccessible::Name).isEmpty());

    // Drawn grey is reported disabled: the page in countdown mode, the
    // tabs while the timer runs.
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(dialog_->Page(0)->findChild<QRadioButton*>())->state().disabled);
    control<QCheckBox>(IDC_COUNTDOWN)->click();
    ASSERT_FALSE(control<QCheckBox>(IDC_COUNTDOWN)->isChecked());
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(dialog_->Page(0)->findChild<QRadioButton*>())->state().disabled);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(bar->child(i)->state().disabled, !tabs()->TabEnabled(i)) << i;
    start()->click();
    ASSERT_TRUE(dialog_->IsLoopRunning());
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(tabs()->TabEnabled(i));
        EXPECT_TRUE(bar->child(i)->state().disabled) << i;
    }
    EXPECT_FALSE(display()->isHidden());
    EXPECT_EQ(led->text(QAccessible::Value), display()->ShownText());
    pause()->click();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(bar->child(i)->state().disabled, !tabs()->TabEnabled(i)) << i;
}

}  // namespace
