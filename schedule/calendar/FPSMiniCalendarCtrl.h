#pragma once

#include "timevalue/OleDateTime.h"

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CFPSMiniCalendarListCtrl;
class QPaintDevice;

// A font as the calendar describes it: face, point size, style and the
// colour its text is drawn in. The QFont is made on demand and thrown away
// whenever a field changes.
class CFPSMiniCalendarCtrlFontInfo {
public:
    virtual ~CFPSMiniCalendarCtrlFontInfo() = default;

    // Builds the font for a device; the pixel height follows the device's
    // vertical resolution so that a point is a point on any screen.
    virtual void CreateFont(const QPaintDevice* device);

    void Set(const QString& name, int size, bool bold, bool italic, bool underline, const QColor& color);
    void Discard() { m_pFont.reset(); }

    QString m_strFontName;
    int m_iFontSize = 10;
    bool m_bBold = false;
    bool m_bItalic = false;
    bool m_bUnderline = false;
    QColor m_cColor;
    std::unique_ptr<QFont> m_pFont;
};

// A grid of whole months in which the user picks a day (or a range), pages
// through months with two arrows and jumps to a month through a list that
// drops down from a month header. The owner learns of clicks and of changes
// of the shown months through signals that run synchronously, so it may
// call back into the calendar from its handler.
class CFPSMiniCalendarCtrl : public QWidget {
    Q_OBJECT

public:
    // Called for every drawn day with that day and the data word given with
    // it; true draws the day as a special day.
    using SpecialDayTest = std::function<bool(const COleDateTime*, std::uintptr_t)>;

    // Window style bits, given to Create.
    static constexpr unsigned FMC_MULTISELECT = 0x0040;
    static constexpr unsigned FMC_NOHIGHLIGHTTODAY = 0x0080;
    static constexpr unsigned FMC_TODAYBUTTON = 0x0100;
    static constexpr unsigned FMC_NONEBUTTON = 0x0200;
    static constexpr unsigned FMC_AUTOSETTINGS = 0x0400;  // fit the fonts to the parent
    static constexpr unsigned FMC_NO3DBORDER = 0x0800;

    // Notification codes, as the owner receives them through notified().
    static constexpr int NM_CLICK = -2;
    static constexpr int NM_DBLCLK = -3;
    static constexpr int FMC_NM_VIEWCHANGED = 0x401;

    static constexpr int kDaysPerCell = 42;  // 6 weeks of 7 days
    // Difference in brightness (0..255) below which the other-month colour
    // is taken as lost on the background.
    static constexpr int kOtherMonthContrast = 60;

    struct DayPosition {
        QRect hitArea;  // empty while nothing is drawn there
        COleDateTime date;
    };
    struct MonthCell {
        QRect headerHitArea;
        QRect daysArea;
        std::array<DayPosition, kDaysPerCell> days;
    };

    explicit CFPSMiniCalendarCtrl(QWidget* parent = nullptr);
    ~CFPSMiniCalendarCtrl() override;

    // Applies the style bits, places the window in its parent and fits the
    // fonts when asked to.
    bool Create(unsigned style, const QRect& rect, QWidget* parent, int id);
    int GetDlgCtrlID() const { return m_iControlId; }

    void SetLayout(int rows, int columns);
    int GetRows() const { return m_iRows; }
    int GetCols() const { return m_iCols; }

    void SetFirstMonth(int month, int year);
    int GetFirstMonth() const { return m_iMonth; }
    int GetFirstYear() const { return m_iYear; }

    void SetSpecialDayTest(SpecialDayTest test, std::uintptr_t dataWord);

    COleDateTime GetSelectedDate() const;
    void SelectDate(const COleDateTime& date);
    void ClearSelection();
    COleDateTime GetSelectionStart() const { return m_dtSelStart; }
    COleDateTime GetSelectionEnd() const { return m_dtSelEnd; }

    void SetMonthName(int month, const QString& name);
    QString GetMonthName(int month) const;

    void SetHeaderFont(const QString& name, int size, bool bold, bool italic, bool underline, const QColor& color);
    void SetWeekdayFont(const QString& name, int size, bool bold, bool italic, bool underline, const QColor& color);
    void SetDaysFont(const QString& name, int size, bool bold, bool italic, bool underline, const QColor& color);
    void SetSpecialDaysFont(const QString& name, int size, bool bold, bool italic, bool underline, const QColor& color);
    const CFPSMiniCalendarCtrlFontInfo& HeaderFont() const { return m_HeaderFont; }
    const CFPSMiniCalendarCtrlFontInfo& WeekdayFont() const { return m_WeekdayFont; }
    const CFPSMiniCalendarCtrlFontInfo& DaysFont() const { return m_DaysFont; }
    const CFPSMiniCalendarCtrlFontInfo& SpecialDaysFont() const { return m_SpecialDaysFont; }

    void SetDefaultFontName(const QString& name);
    void SetMinFontSize(int size);
    int GetMinFontSize() const { return m_iMinFontSize; }
    void SetMaxSize(const QSize& size);
    void SetMaxSelectionDays(int days);

    void SetMultipleSelection(bool on) { m_bMultiSel = on; }
    void SetShowTodayButton(bool on);
    void SetShowNoneButton(bool on);
    void SetHighlightToday(bool on) { m_bHighlightToday = on; }
    void Set3DBorder(bool on) { m_bShow3DBorder = on; }
    void SetFitToParent(bool on) { m_bFitToParent = on; }

    // Public properties, read at every paint.
    QColor m_cBackColor;
    QColor m_cSpecialDayColor;
    QColor m_cNonMonthDayColor;

    // Sizes of one month cell and of the whole control for the current fonts.
    void ComputeMonthSize();
    QSize ComputeTotalSize();
    QSize MonthCellSize();
    // Fits the fonts to the parent; false when even the smallest font size
    // leaves the calendar larger than the room it has.
    bool FitToParent();
    bool FitsParent() const { return m_bFits; }

    // The point size fitting starts from on a screen of this width.
    static int StartFontSizeForScreenWidth(int screenWidth);

    void ScrollBack(int pages = 1);
    void ScrollForward(int pages = 1);

    // Areas recorded by the last paint; empty when nothing there can be hit.
    QRect DayRect(const COleDateTime& date) const;
    COleDateTime HitTestDay(const QPoint& point) const;
    int HitTestHeader(const QPoint& point) const;
    QRect HeaderRect(int cell) const;
    // The recorded areas of one month cell (row-major); an empty cell for an
    // index outside the layout.
    const MonthCell& Cell(int index) const;
    int CellCount() const { return static_cast<int>(m_parCells.size()); }
    QRect LeftArrowRect() const { return m_rectScrollLeft; }
    QRect RightArrowRect() const { return m_rectScrollRight; }
    QRect TodayButtonRect() const { return m_rectToday; }
    QRect NoneButtonRect() const { return m_rectNone; }

    // The day the keyboard is on, drawn with a focus frame while the
    // calendar has the focus: the arrows move it a day or a week, Page Up
    // and Page Down a month, Home and End to the ends of its month, and
    // Space or Return clicks it. Invalid until the calendar first has the
    // focus.
    COleDateTime FocusDay() const { return m_dtFocus; }
    void SetFocusDay(const COleDateTime& date);

    // The drop-down month list while it is open, else null.
    CFPSMiniCalendarListCtrl* GetMonthList() const { return m_pHeaderList.get(); }
    // One tick of the month list's scroll timer.
    void OnMonthListTimer();

signals:
    // One signal per notification, and all of them again through notified()
    // with the control id and code; connect to one or the other.
    void clicked();
    void doubleClicked();
    void viewChanged();
    void notified(CFPSMiniCalendarCtrl* calendar, int controlId, int code);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

    // The screen width the fitting starts from; a seam for tests.
    virtual int ScreenWidth() const;

private:
    friend class CFPSMiniCalendarListCtrl;

    void CreateFontObjects();
    void DiscardFonts();
    void SetAllFonts(const QString& face, int size);
    // The installed face fitting uses.
    QString FittingFace() const;
    // The other-month colour, or a stand-in that shows on the background.
    QColor OtherMonthColour() const;
    QPalette SystemColours() const;
    void RebuildCells();
    void ClearHitAreas();
    void SetFirstMonthIndex(int index);
    int FirstMonthIndex() const;
    void Notify(int code);
    // Brings the keyboard's day into view and tells assistive tools.
    void ShowFocusDay();
    void UpdateAccessibleValue();

    void OpenMonthList(int cell, const QPoint& globalPos);
    void CloseMonthList();

    int DrawHeader(QPainter& p, int x, int y, int row, int col, int month, int year, MonthCell& cell);
    int DrawDaysOfWeek(QPainter& p, int x, int y);
    int DrawDays(QPainter& p, int x, int y, int row, int col, int month, int year, MonthCell& cell);
    void DrawButtons(QPainter& p, int y);
    int DaysLeft(int x) const;

    bool IsSpecialDate(const COleDateTime& date) const;
    bool IsDateSelected(const COleDateTime& date) const;
    void ApplySelectionRange(const COleDateTime& anchor, const COleDateTime& other);

    int m_iControlId = 0;
    bool m_bCreated = false;

    int m_iMonth = 1;
    int m_iYear = 2000;
    int m_iRows = 1;
    int m_iCols = 1;
    std::array<QString, 12> m_arMonthNames;

    CFPSMiniCalendarCtrlFontInfo m_HeaderFont;
    CFPSMiniCalendarCtrlFontInfo m_WeekdayFont;
    CFPSMiniCalendarCtrlFontInfo m_DaysFont;
    CFPSMiniCalendarCtrlFontInfo m_SpecialDaysFont;
    QString m_strDefaultFontName = QStringLiteral("Tahoma");
    int m_iMinFontSize = 5;
    QSize m_szMaxSize{-1, -1};

    bool m_bHighlightToday = true;
    bool m_bShowTodayButton = false;
    bool m_bShowNoneButton = false;
    bool m_bMultiSel = false;
    bool m_bFitToParent = false;
    bool m_bShow3DBorder = true;
    int m_iMaxSelDays = -1;

    SpecialDayTest m_pfuncSpecialDayTest;
    std::uintptr_t m_dwSpecialDayData = 0;

    COleDateTime m_dtSelStart;
    COleDateTime m_dtSelEnd;
    COleDateTime m_dtAnchor;
    COleDateTime m_dtFocus;

    std::vector<MonthCell> m_parCells;

    bool m_bFits = true;
    bool m_bSizeComputed = false;
    int m_iDaysWidth = 0;
    int m_iDaysHeight = 0;
    int m_iDaysOfWeekHeight = 0;
    int m_iHeaderHeight = 0;
    int m_iMonthWidth = 0;
    int m_iMonthHeight = 0;

    QRect m_rectScrollLeft;
    QRect m_rectScrollRight;
    QRect m_rectToday;
    QRect m_rectNone;

    bool m_bTracking = false;
    bool m_bScrollTracking = false;
    bool m_bTodayTracking = false;
    bool m_bTodayDown = false;
    bool m_bNoneTracking = false;
    bool m_bNoneDown = false;
    bool m_bHeaderTracking = false;
    std::unique_ptr<CFPSMiniCalendarListCtrl> m_pHeaderList;
    QTimer m_headerTimer;
    int m_iHeaderCell = -1;
    QPoint m_ptLastPointer;  // global, as last seen while the button was held
};

// The month list that drops down from a month header: a column of months
// around the header's month, with the one under the pointer highlighted.
// It never takes the mouse; the calendar keeps it while the button is held
// and hands it every pointer move and timer tick.
class CFPSMiniCalendarListCtrl : public QWidget {
    Q_OBJECT

public:
    explicit CFPSMiniCalendarListCtrl(CFPSMiniCalendarCtrl* calendar);
    ~CFPSMiniCalendarListCtrl() override;

    void SetMiddleMonthYear(int month, int year);
    int GetMiddleMonth() const { return m_iMiddleMonth; }
    int GetMiddleYear() const { return m_iMiddleYear; }
    void SetItemsPerPage(int items);
    int GetItemsPerPage() const { return m_iItemsPerPage; }

    // The month and year the list offers: the item last under the pointer.
    int GetSelMonth() const { return m_iSelMonth; }
    int GetSelYear() const { return m_iSelYear; }

    int ItemHeight() const;
    // Sizes the list and centres it on the pointer (global coordinates).
    void AutoConfigure(const QPoint& globalPointer);
    // One step of scrolling for a pointer at this global position.
    void ScrollStep(const QPoint& globalPointer);

    int UpAccumulator() const { return m_iUpFactor; }
    int DownAccumulator() const { return m_iDownFactor; }

    CFPSMiniCalendarCtrlFontInfo m_FontInfo;  // kept with the list; painting uses the calendar's days font

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void TrackItem(const QPoint& globalPointer);
    int ItemUnder(const QPoint& globalPointer) const;
    QRect ClientRect() const;
    QFont ItemFont() const;

    CFPSMiniCalendarCtrl* m_pwndCalendar;
    int m_iMiddleMonth = 1;
    int m_iMiddleYear = 2000;
    int m_iItemsPerPage = 7;
    QColor m_cBackground{255, 255, 255};
    QColor m_cText{0, 0, 0};
    int m_iSelMonth = 1;
    int m_iSelYear = 2000;
    int m_iSelItem = -1;
    int m_iUpFactor = 0;
    int m_iDownFactor = 0;
};
