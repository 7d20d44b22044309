#include "app/AboutDlg.h"
#include "app/QtPlatformDefaults.h"
#include "app/CloseQuestion.h"
#include "app/ProgramPicker.h"
#include "app/TitleBar.h"
#include "app/VesperDlgFixture.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QSystemTrayIcon>
#include <QTest>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

// The program sets these before its QApplication exists; this runs before
// the test main makes one.
const bool platformDefaults = (SetQtPlatformDefaults(), true);

// Libraries mapped into this process whose path holds any of the names.
QStringList loaded(const QStringList& names)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    QStringList found;
    if (!maps.open(QIODevice::ReadOnly | QIODevice::Text))
        return found;
    for (const QByteArray& line : maps.readAll().split('\n'))
        for (const QString& name : names)
            if (line.contains(name.toUtf8()) && !found.contains(name))
                found << name;
    return found;
}

// Pixels dark enough to be text in a widget's own drawing: its captions are
// dark on a light face.
int textPixels(QWidget* widget)
{
    const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qGray(image.pixel(x, y)) < 96;
    return count;
}

class WaylandWindowTest : public VesperDlgTest {};

// Runs as a client of a private headless weston (ctest starts one through
// scripts/with-weston.sh). weston draws no window frames, as GNOME does not.
TEST_F(WaylandWindowTest, OpensWithItsCaptionsStaysOnTheTaskBarWhenMinimisedAndClosesCleanly)
{
    if (!QGuiApplication::platformName().startsWith(QStringLiteral("wayland")))
        GTEST_SKIP() << "not a Wayland client here (Qt platform " << QGuiApplication::platformName().toStdString()
                     << "); scripts/with-weston.sh runs this under a private weston";
    ASSERT_TRUE(platformDefaults);
    withInstalledActions();
    withSettings("[Global]\nisCountdown=1\nCountdownTimeM=5\n");
    CVesperDlg& window = open();
    QTRY_VERIFY(window.windowHandle() && window.windowHandle()->isExposed());

    // Drawn in plain memory: the GL driver and LLVM stay out of the process.
    EXPECT_EQ(loaded({"libLLVM", "_dri.so", "libEGL_mesa", "wayland-egl"}).join(", ").toStdString(), "");

    // The window's own title bar, with no maximise button.
    auto* bar = window.findChild<TitleBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    ASSERT_NE(bar->MinimiseButton(), nullptr);
    ASSERT_NE(bar->CloseButton(), nullptr);
    EXPECT_EQ(bar->findChildren<QAbstractButton*>().size(), 2);

    // Captions, in the colour of their text.
    EXPECT_EQ(window.windowTitle(), "Vesper");
    EXPECT_EQ(start()->text(), "开始(&G)");
    EXPECT_GT(textPixels(bar), 20);
    EXPECT_GT(textPixels(start()), 20);

    // The about box is framed the same way, with only a close button.
    int aboutButtons = -1;
    QTimer::singleShot(0, [&] {
        if (auto* about = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget())) {
            if (auto* aboutBar = about->findChild<TitleBar*>())
                aboutButtons = aboutBar->CloseButton() ? aboutBar->findChildren<QAbstractButton*>().size() : 0;
            about->accept();
        }
    });
    QTest::keyClick(&window, Qt::Key_F1);
    EXPECT_EQ(aboutButtons, 1);

    // So is the list of running programs, with only a close button.
    choices().SetTrigger(TimerChoices::Trigger::AfterExit);
    int pickerButtons = -1;
    QTimer::singleShot(0, [&] {
        if (auto* picker = qobject_cast<ProgramPicker*>(QApplication::activeModalWidget())) {
            if (auto* pickerBar = picker->findChild<TitleBar*>())
                pickerButtons = pickerBar->CloseButton() ? pickerBar->findChildren<QAbstractButton*>().size() : 0;
            picker->reject();
        }
    });
    QTest::mouseClick(control<QPushButton>(IDC_TRIGGER_PICK), Qt::LeftButton);
    EXPECT_EQ(pickerButtons, 1);
    choices().SetTrigger(TimerChoices::Trigger::Time);

    // No notification area here: minimised while counting, the window stays
    // on the task bar.
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    QTest::mouseClick(start(), Qt::LeftButton);
    ASSERT_TRUE(window.IsLoopRunning());
    // xdg-shell never tells a client it is minimised, so Qt soon reports the
    // window normal again; what counts is that it asked.
    bool minimised = false;
    QObject::connect(window.windowHandle(), &QWindow::windowStateChanged,
                     [&](Qt::WindowState state) { minimised |= state == Qt::WindowMinimized; });
    QTest::mouseClick(bar->MinimiseButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(minimised);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.windowHandle()->isVisible());
    window.showNormal();

    int finished = 0;
    QObject::connect(&window, &QDialog::finished, [&](int result) {
        ++finished;
        EXPECT_EQ(result, QDialog::Rejected);
    });
    // Closing while counting asks first; stopping and quitting closes.
    bool asked = false;
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            asked = true;
            for (QAbstractButton* button : box->buttons())
                if (button->text() == CloseQuestion::Quit)
                    button->click();
        }
    });
    QTest::mouseClick(bar->CloseButton(), Qt::LeftButton);
    EXPECT_TRUE(asked);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(window.isVisible());
    QTRY_VERIFY(!window.windowHandle()->isExposed());
    EXPECT_FALSE(window.Icon().IsPresent());
    EXPECT_TRUE(power_.calls.empty());
}

}  // namespace
