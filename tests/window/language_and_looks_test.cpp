/*
 * Tests the Chinese texts of Qt's own dialogs, the width of the file dialog, the first day of the
 * week in the yearly calendar and the version in the about box. The dialog tests install the
 * translations in SetUp, open the window, and read the file dialog from inside an onNext watch,
 * while it is open. They collect values there and check them after the click has returned.
 * Translations and default locale belong to the whole process, so each test that changes them puts
 * them back.
 */
#include "app/AboutDlg.h"
#include "app/QtTranslations.h"
#include "app/VesperDlgFixture.h"
#include "cli/CommandLine.h"
#include "schedule/SetYearlyDlg.h"
#include "WindowTestHelpers.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QHeaderView>
#include <QTest>
#include <QTreeView>
#include <QTranslator>

#include <gtest/gtest.h>

using window_tests::onNext;

namespace {

// Qt's texts as the program loads them at start-up, whatever the locale
// the test program runs in; put back afterwards for the other tests.
class QtLanguageTest : public VesperDlgTest {
protected:
    void SetUp() override
    {
        VesperDlgTest::SetUp();
        // Starting from the C locale shows that the Chinese texts come from
        // InstallQtTranslations() and not from the system's settings.
        QLocale::setDefault(QLocale::c());
        translator_ = InstallQtTranslations(*qApp);
        // scripts/install-deps.sh installs them (qt6-translations-l10n).
        ASSERT_NE(translator_, nullptr) << "Qt's Chinese translations are not installed";
    }

    void TearDown() override
    {
        // The window goes first, so it is no longer there when the translator is removed.
        dialog_.reset();
        // TearDown also runs when the assertion in SetUp failed, and then there is no translator.
        if (translator_) {
            QCoreApplication::removeTranslator(translator_);
            delete translator_;
        }
        QLocale::setDefault(saved_);
    }

    // A default-constructed QLocale copies the current default, and the fixture is built before
    // SetUp changes it.
    QLocale saved_;
    QTranslator* translator_ = nullptr;
};

TEST_F(QtLanguageTest, StandardButtonsSpeakChinese)
{
    QMessageBox box(QMessageBox::Question, "Vesper", "?", QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), "取消");
    EXPECT_EQ(box.button(QMessageBox::Ok)->text(), "确定");
    // The default locale was C before, so the install call must have changed it too.
    EXPECT_EQ(QLocale().language(), QLocale::Chinese);
}

TEST_F(QtLanguageTest, TheAddProgramDialogSpeaksChinese)
{
    withInstalledActions();
    open();
    QStringList buttons;
    QString lookIn;
    onNext<QFileDialog>([&](QFileDialog* dialog) {
        for (QDialogButtonBox* box : dialog->findChildren<QDialogButtonBox*>())
            for (QAbstractButton* button : box->buttons())
                buttons << button->text();
        if (auto* label = dialog->findChild<QLabel*>("lookInLabel"))
            lookIn = label->text();
        dialog->reject();
    });
    QTest::mouseClick(control<QPushButton>(IDC_ADD_ACTION), Qt::LeftButton);
    EXPECT_TRUE(buttons.contains("取消")) << buttons.join(',').toStdString();
    // Shows that the label was found; the check after it would also pass on an empty text.
    EXPECT_FALSE(lookIn.isEmpty());
    EXPECT_FALSE(lookIn.contains("Look in"));
}

TEST_F(QtLanguageTest, TheAddProgramDialogOpensWideEnoughForItsColumns)
{
    withInstalledActions();
    open();
    QList<int> sections;
    int viewport = 0;
    int typeWidth = 0;
    onNext<QFileDialog>([&](QFileDialog* dialog) {
        if (auto* files = dialog->findChild<QTreeView*>(QStringLiteral("treeView"))) {
            // Widths are taken while the dialog is open; hidden columns are left out because they
            // take no room.
            for (int column = 0; column < files->header()->count(); ++column)
                if (!files->header()->isSectionHidden(column))
                    sections << files->header()->sectionSize(column);
            viewport = files->viewport()->width();
            typeWidth = files->fontMetrics().horizontalAdvance(QStringLiteral("可执行文件"));
        }
        dialog->reject();
    });
    QTest::mouseClick(control<QPushButton>(IDC_ADD_ACTION), Qt::LeftButton);
    // Must stop the test on failure, since sections[2] is read next. The four are name, size, type
    // and date.
    ASSERT_EQ(sections.size(), 4);
    // The type column holds "可执行文件" whole, and every column shows
    // without scrolling sideways.
    EXPECT_GT(sections[2], typeWidth);
    int total = 0;
    for (int width : sections)
        total += width;
    EXPECT_LE(total, viewport);
}

TEST(YearlyCalendarTest, StartsTheWeekOnSundayLikeTheMonthlyOneWhateverTheLocale)
{
    const QLocale saved;
    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::German, QLocale::Germany),
                                  QLocale(QLocale::Chinese, QLocale::China)}) {
        // Set before the page is built, so its calendar is made under this locale. Germany's week
        // starts on Monday, so the page cannot simply follow the locale.
        QLocale::setDefault(locale);
        AppContext app;
        SetYearlyDlg page(app);
        EXPECT_EQ(page.Picker()->calendarWidget()->firstDayOfWeek(), Qt::Sunday) << locale.name().toStdString();
    }
    QLocale::setDefault(saved);
}

TEST(AboutVersionTest, TheAboutBoxShowsTheVersionThatVersionPrints)
{
    QWidget owner;
    CAboutDlg about(std::string(), nullptr, &owner);
    QLabel* name = nullptr;
    // The name is found by its text, while the version label is found by its object name because
    // its text is what is being tested.
    for (QLabel* label : about.findChildren<QLabel*>())
        if (label->text() == "Vesper")
            name = label;
    auto* version = about.findChild<QLabel*>("version");
    ASSERT_NE(name, nullptr);
    ASSERT_NE(version, nullptr);
    // The command line prints name, version and a line break, so a label reading 1.2 would have to
    // match "Vesper 1.2" and the break.
    EXPECT_EQ(QStringLiteral("Vesper %1\n").arg(version->text()), CommandLine::VersionText());
    // It reads after the name, on its line, inside the box.
    EXPECT_EQ(version->y(), name->y());
    EXPECT_GT(version->x(), name->x());
    EXPECT_LE(version->geometry().right(), about.Control(CAboutDlg::IDOK_BUTTON)->x());
}

}  // namespace
