// The presets as the window and the tray offer them: saved from the 常用
// menu beside 开始 under a typed name, brought back by a click, deleted
// after a question; in the tray's menu one click applies and starts.
#include "VesperDlgFixture.h"

#include "app/NotificationIcon.h"
#include "app/PresetMenu.h"

#include <QApplication>
#include <QCheckBox>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>

namespace {

class PresetsWindowTest : public VesperDlgTest {
protected:
    QMenu* windowMenu() { return control<QPushButton>(IDC_PRESETS)->menu(); }
    QMenu* trayMenu()
    {
        for (QAction* item : dialog_->findChild<NotificationIcon*>()->PopupMenu()->actions())
            if (item->menu() && item->text() == PresetMenu::Caption)
                return item->menu();
        return nullptr;
    }

    // The item of `menu` (filled as it is when it opens) with this text.
    static QAction* item(QMenu* menu, const QString& text)
    {
        emit menu->aboutToShow();
        for (QAction* action : menu->actions())
            if (action->text() == text)
                return action;
        return nullptr;
    }

    // Answers the next modal dialog of type T once it waits for the user.
    template <class T> void answerNext(std::function<void(T*)> answer)
    {
        QTimer::singleShot(0, [answer] {
            if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget()))
                answer(dialog);
        });
    }

    void saveAs(const QString& name)
    {
        answerNext<QInputDialog>([name](QInputDialog* dialog) {
            dialog->setTextValue(name);
            dialog->accept();
        });
        QAction* save = item(windowMenu(), PresetMenu::SaveCaption);
        ASSERT_TRUE(save);
        save->trigger();
    }
};

TEST_F(PresetsWindowTest, SavedFromTheMenuAndBroughtBackByAClickInTheWindowOrTheTray)
{
    withInstalledActions();
    withSettings("[Global]\nWarnSeconds=0\nisCountdown=1\nCountdownTimeM=20\nCurrentAction=3\n");
    open();
    EXPECT_EQ(control<QPushButton>(IDC_PRESETS)->text().remove(QStringLiteral("(&B)")), PresetMenu::Caption);
    ASSERT_NO_FATAL_FAILURE(saveAs(QStringLiteral("午睡")));

    // Changed away from in the window.
    control<QCheckBox>(IDC_COUNTDOWN)->click();
    actions()->setCurrentIndex(0);
    emit actions()->activated(0);
    ASSERT_FALSE(choices().IsCountdown());

    QAction* apply = item(windowMenu(), QStringLiteral("午睡"));
    ASSERT_TRUE(apply);
    apply->trigger();
    EXPECT_TRUE(choices().IsCountdown());
    EXPECT_TRUE(control<QCheckBox>(IDC_COUNTDOWN)->isChecked());
    EXPECT_EQ(countdownPicker()->time(), QTime(0, 20, 0));
    EXPECT_EQ(actions()->currentIndex(), 3);
    EXPECT_FALSE(timer().IsRunning()) << "the window's item only applies";

    // The tray's item applies and starts.
    control<QCheckBox>(IDC_COUNTDOWN)->click();
    ASSERT_TRUE(trayMenu());
    QAction* start = item(trayMenu(), QStringLiteral("午睡"));
    ASSERT_TRUE(start);
    start->trigger();
    EXPECT_TRUE(timer().IsRunning());
    EXPECT_EQ(timer().Status().kind, TimerChoices::Kind::Countdown);
    EXPECT_EQ(timer().Status().action, "休眠");
}

TEST_F(PresetsWindowTest, ABadNameIsToldAndDeletingAsksFirst)
{
    withInstalledActions();
    open();
    ASSERT_NO_FATAL_FAILURE(saveAs(QStringLiteral("   ")));
    EXPECT_TRUE(dialog_->NoticeText().contains("名称")) << dialog_->NoticeText().toStdString();
    ASSERT_NO_FATAL_FAILURE(saveAs(QStringLiteral("keep")));
    ASSERT_TRUE(item(windowMenu(), QStringLiteral("keep")));

    QMenu* remove = item(windowMenu(), PresetMenu::DeleteCaption)->menu();
    ASSERT_TRUE(remove);
    answerNext<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::No)->click(); });
    item(remove, QStringLiteral("keep"))->trigger();
    EXPECT_TRUE(item(windowMenu(), QStringLiteral("keep")));

    remove = item(windowMenu(), PresetMenu::DeleteCaption)->menu();
    answerNext<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); });
    item(remove, QStringLiteral("keep"))->trigger();
    EXPECT_FALSE(item(windowMenu(), QStringLiteral("keep")));
    EXPECT_FALSE(item(trayMenu(), QStringLiteral("keep")));
}

}  // namespace
