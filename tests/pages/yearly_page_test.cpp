#include "PageFixture.h"
#include "schedule/SetYearlyDlg.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

namespace {

class YearlyPageTest : public PageFixture {
protected:
    // Presses the picker's drop-down button, as the user opens the calendar.
    static QWidget* OpenCalendar(QDateEdit* picker)
    {
        // Aims 4 pixels inside the right edge, where the drop-down button sits; a click in the
        // middle would only reach the text.
        QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint(picker->width() - 4, picker->height() / 2));
        QWidget* popup = picker->calendarWidget()->window();
        EXPECT_TRUE(popup->isVisible()) << "the calendar did not drop down";
        return popup;
    }

    // Picks a day in the open calendar with the keyboard and Enter, which
    // closes it the way a click on the day does.
    static void PickDay(QDateEdit* picker, const QDate& day)
    {
        QCalendarWidget* calendar = picker->calendarWidget();
        calendar->setSelectedDate(day);
        // The name Qt itself gives the table of days inside the calendar widget. Selecting a date
        // does not close the popup; Return sent to this table does.
        QWidget* view = calendar->findChild<QWidget*>(QStringLiteral("qt_calendar_calendarview"));
        ASSERT_NE(view, nullptr);
        QTest::keyClick(view, Qt::Key_Return);
    }
};

// Counts the stores and can stand in for a picker holding no date, which
// the date picker of old could report.
class ProbedYearlyPage : public SetYearlyDlg {
public:
    using SetYearlyDlg::SetYearlyDlg;
    // Counts calls of PickedDate, which stand for stores as the page asks for the date when it
    // stores. It is mutable because that method is const.
    mutable int stores = 0;
    bool dateless = false;

protected:
    QDate PickedDate() const override
    {
        ++stores;
        // A default QDate is invalid, which is how the page learns that no date is set.
        return dateless ? QDate() : SetYearlyDlg::PickedDate();
    }
};

TEST_F(YearlyPageTest, OpensOnTheStoredDateOrShowsNoneAndAsksForOne)
{
    // A page never shows a date that is not the rule: with none usable
    // stored it shows none, and opening it writes nothing.
    struct Case {
        const char* config;
        QDate shown;  // invalid: no date shown
    };
    const Case cases[] = {
        {"[Yearly]\ndate=12-25-2025\n", QDate(2025, 12, 25)},
        {"[Yearly]\ndate=07-04-1965\n", QDate(1965, 7, 4)},
        {"", QDate()},
        {"[Yearly]\ndate=\n", QDate()},
        {"[Yearly]\ndate=02-30-2025\n", QDate()},
        {"[Yearly]\ndate=christmas\n", QDate()},
        {"[Yearly]\ndate=12-25-0000\n", QDate()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config);
        WriteConfig(c.config);
        SetYearlyDlg page(app_);
        EXPECT_EQ(page.ShowsADate(), c.shown.isValid());
        if (c.shown.isValid())
            EXPECT_EQ(page.Picker()->date(), c.shown);
        else
            EXPECT_EQ(page.Picker()->text(), "请选择日期");
        EXPECT_TRUE(page.Picker()->calendarPopup());
        EXPECT_EQ(ConfigText(), c.config);
    }
}

// The calendar is made by the first press on the picker, set up as ever:
// weeks from Sunday, and its closing stores the day.
TEST_F(YearlyPageTest, TheCalendarIsMadeByTheFirstPressOnThePicker)
{
    SetYearlyDlg page(app_);
    page.show();
    EXPECT_EQ(page.findChild<QCalendarWidget*>(), nullptr);
    QDateEdit* picker = page.findChild<QDateEdit*>();
    ASSERT_NE(picker, nullptr);
    QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint(picker->width() - 4, picker->height() / 2));
    QCalendarWidget* calendar = page.findChild<QCalendarWidget*>();
    ASSERT_NE(calendar, nullptr);
    EXPECT_TRUE(calendar->window()->isVisible());
    EXPECT_EQ(calendar->firstDayOfWeek(), Qt::Sunday);
    EXPECT_EQ(calendar->selectedDate(), QDate(2025, 11, 15));
    PickDay(picker, QDate(2026, 3, 1));
    EXPECT_EQ(Stored("Yearly", "date"), "03-01-2026");
}

TEST_F(YearlyPageTest, WithNoDateTheCalendarOpensOnTodayAndClosingStoresNothing)
{
    SetYearlyDlg page(app_);
    page.show();
    QWidget* popup = OpenCalendar(page.Picker());
    EXPECT_EQ(page.Picker()->calendarWidget()->selectedDate(), QDate(2025, 11, 15));
    popup->close();
    EXPECT_EQ(Stored("Yearly", "date"), "<none>");
    EXPECT_FALSE(page.ShowsADate());
    EXPECT_TRUE(page.LastProblem().isEmpty());

    // A date picked is the rule, and is what the page shows.
    OpenCalendar(page.Picker());
    PickDay(page.Picker(), QDate(2026, 3, 1));
    EXPECT_EQ(Stored("Yearly", "date"), "03-01-2026");
    EXPECT_EQ(page.Picker()->date(), QDate(2026, 3, 1));
}

TEST_F(YearlyPageTest, ClosingTheCalendarStoresTheDate)
{
    ProbedYearlyPage page(app_);
    page.show();

    QWidget* popup = OpenCalendar(page.Picker());
    EXPECT_EQ(Stored("Yearly", "date"), "<none>");  // opening stores nothing
    PickDay(page.Picker(), QDate(2026, 3, 1));
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(Stored("Yearly", "date"), "03-01-2026");
    // A pick both changes the date and closes the calendar, yet must lead to one store, not two.
    EXPECT_EQ(page.stores, 1);

    // Closed again without a pick: the date is stored all the same.
    app_.Settings.WriteText("Yearly", "date", "changed elsewhere");
    popup = OpenCalendar(page.Picker());
    EXPECT_EQ(Stored("Yearly", "date"), "changed elsewhere");
    popup->close();
    // The value written from outside is replaced although the date did not change, so closing
    // alone is what stores it.
    EXPECT_EQ(Stored("Yearly", "date"), "03-01-2026");
    EXPECT_EQ(page.stores, 2);

    // Before the 1970 start of the C library's clock.
    OpenCalendar(page.Picker());
    PickDay(page.Picker(), QDate(1965, 7, 4));
    EXPECT_EQ(Stored("Yearly", "date"), "07-04-1965");
    EXPECT_TRUE(page.LastProblem().isEmpty());
}

TEST_F(YearlyPageTest, ShowsTheLocalesShortDateWithTheWholeYear)
{
    struct Case {
        QLocale locale;
        const char* format;
        const char* shown;
    };
    const Case cases[] = {
        {QLocale(QLocale::Chinese, QLocale::China), "yyyy/M/d", "2025/12/25"},
        {QLocale::c(), "d MMM yyyy", "25 Dec 2025"},
        // Two-digit years are widened: the rule holds for that one year.
        {QLocale(QLocale::English, QLocale::UnitedStates), "M/d/yyyy", "12/25/2025"},
        {QLocale(QLocale::German, QLocale::Germany), "dd.MM.yyyy", "25.12.2025"},
    };
    WriteConfig("[Yearly]\ndate=12-25-2025\n");
    // A default-constructed QLocale copies the current default, which is put back after the loop.
    const QLocale before;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        // Set before the page is built, so the picker takes its format from this locale.
        QLocale::setDefault(c.locale);
        SetYearlyDlg page(app_);
        EXPECT_EQ(page.Picker()->displayFormat(), c.format);
        EXPECT_EQ(page.Picker()->text(), c.shown);
    }
    QLocale::setDefault(before);
}

TEST_F(YearlyPageTest, ADateChangedWithTheKeyboardOrTheWheelIsStoredAtOnce)
{
    WriteConfig("[Yearly]\ndate=12-25-2025\n");
    SetYearlyDlg page(app_);
    page.show();
    // Loading the stored date writes nothing.
    EXPECT_EQ(ConfigText(), "[Yearly]\ndate=12-25-2025\n");
    QDateEdit* picker = page.Picker();
    picker->setFocus();
    QTest::keyClick(picker, Qt::Key_Up);
    const QDate typed = picker->date();
    // Which part of the date the key steps depends on the section in focus, so the test only
    // demands a change and takes the new date from the picker.
    ASSERT_NE(typed, QDate(2025, 12, 25));
    EXPECT_EQ(ConfigText(), "[Yearly]\ndate=" + typed.toString(QStringLiteral("MM-dd-yyyy")).toStdString() + "\n");

    // An angle of -120 is one notch of the wheel towards the user, which steps the date down.
    QWheelEvent wheel(QPointF(5, 5), picker->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(picker, &wheel);
    // Up and then down may lead back to 25 December, so the comparison is with the date before the
    // wheel. The file held that date too, so a match below proves a new write.
    ASSERT_NE(picker->date(), typed);
    EXPECT_EQ(ConfigText(), "[Yearly]\ndate=" + picker->date().toString(QStringLiteral("MM-dd-yyyy")).toStdString() + "\n");
}

TEST_F(YearlyPageTest, NoDateSaysTimeNotSetAndKeepsTheStoredDate)
{
    WriteConfig("[Yearly]\ndate=12-25-2025\n");
    ProbedYearlyPage page(app_);
    page.dateless = true;
    page.show();

    QString shown;
    // Has to be queued before the calendar closes. A modal message box runs its own event loop and
    // returns only when answered, so the timer firing inside that loop is what reads the text and
    // accepts the box.
    QTimer::singleShot(0, [&shown] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = box->text();
            box->accept();
        }
    });
    OpenCalendar(page.Picker())->close();
    EXPECT_EQ(shown, "Time not set!");
    EXPECT_EQ(Stored("Yearly", "date"), "12-25-2025");
}

TEST_F(YearlyPageTest, CountdownDisablesThePicker)
{
    SetYearlyDlg page(app_);
    app_.CountdownChosen = [] { return true; };
    page.EnableControls();
    EXPECT_FALSE(page.Picker()->isEnabled());
    app_.CountdownChosen = [] { return false; };
    page.EnableControls();
    EXPECT_TRUE(page.Picker()->isEnabled());
}

TEST_F(YearlyPageTest, AStoreTheFileRefusesIsReported)
{
    app_.Settings.SetPath(app_.Folder + "/no-such-folder/config.ini");
    SetYearlyDlg page(app_);
    page.show();
    OpenCalendar(page.Picker());
    PickDay(page.Picker(), QDate(2026, 3, 1));
    EXPECT_TRUE(page.LastProblem().contains("config.ini")) << page.LastProblem().toStdString();
}

}  // namespace
