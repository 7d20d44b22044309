#pragma once

#include <string>

// A length of time in days, the fraction being the time of day; the partner
// of COleDateTime for date arithmetic.
class COleDateTimeSpan {
public:
    enum DateTimeSpanStatus { valid = 0, invalid = 1, null = 2 };

    COleDateTimeSpan() = default;
    explicit COleDateTimeSpan(double days) : span_(days) {}
    COleDateTimeSpan(long days, int hours, int minutes, int seconds);

    void SetDateTimeSpan(long days, int hours, int minutes, int seconds);

    double GetTotalDays() const { return span_; }
    double GetTotalHours() const { return span_ * 24; }
    double GetTotalMinutes() const { return span_ * 24 * 60; }
    double GetTotalSeconds() const { return span_ * 24 * 60 * 60; }
    long GetDays() const;     // whole days, toward zero
    int GetHours() const;     // 0..23 (negative for a negative span)
    int GetMinutes() const;
    int GetSeconds() const;

    DateTimeSpanStatus GetStatus() const { return status_; }
    void SetStatus(DateTimeSpanStatus status) { status_ = status; }

    COleDateTimeSpan operator+(const COleDateTimeSpan& other) const;
    COleDateTimeSpan operator-(const COleDateTimeSpan& other) const;
    COleDateTimeSpan operator-() const;
    bool operator==(const COleDateTimeSpan& other) const;
    bool operator!=(const COleDateTimeSpan& other) const { return !(*this == other); }
    bool operator<(const COleDateTimeSpan& other) const { return span_ < other.span_; }

private:
    double span_ = 0.0;
    DateTimeSpanStatus status_ = valid;
};

// A date and time held as days since 30 December 1899 00:00, the time of
// day being the fraction, with a status of valid, invalid or null. Days
// before that start count backwards while their fraction still counts
// forwards (-1.25 is 29 December 1899 06:00), as the OLE date format does.
class COleDateTime {
public:
    enum DateTimeStatus { valid = 0, invalid = 1, null = 2 };

    // Flags of ParseDateTime.
    enum { VAR_TIMEVALUEONLY = 1, VAR_DATEVALUEONLY = 2 };

    COleDateTime() = default;
    explicit COleDateTime(double days) : dt_(days) {}
    COleDateTime(int year, int month, int day, int hour, int minute, int second);

    // Current local date and time, read through the platform clock.
    static COleDateTime GetCurrentTime();

    // Both return 0 on success; a date or time that does not exist (31 April,
    // 25:00, a year outside 100..9999) leaves the value invalid and returns 1.
    int SetDateTime(int year, int month, int day, int hour, int minute, int second);
    int SetDate(int year, int month, int day);
    int SetTime(int hour, int minute, int second);

    DateTimeStatus GetStatus() const { return status_; }
    void SetStatus(DateTimeStatus status) { status_ = status; }

    // The raw day count.
    double m_dt() const { return dt_; }
    void SetDays(double days) { dt_ = days; status_ = valid; }

    // Parts of a valid value; -1 for one that is not valid.
    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    int GetDayOfWeek() const;  // 1 = Sunday .. 7 = Saturday
    int GetDayOfYear() const;  // 1 = 1 January

    // strftime conversions on the value's parts; the empty text for a value
    // that is not valid.
    std::string Format(const char* format) const;

    // Reads ordinary numeric dates and times: "12/25/2024", "2024-12-25",
    // "12-25-2024", "7:30 PM", "7 PM", "18:00:05", "2024-12-25 18:00" and the
    // like. Two-digit years fall in 1930..2029; a month and day alone
    // ("12/25") are in this year by the local clock; month comes before day.
    // A date alone is at 00:00; a time alone is on 30 December 1899. Flags
    // VAR_TIMEVALUEONLY and VAR_DATEVALUEONLY take only that half. Returns
    // false and makes the value invalid (its day count kept) on any other text.
    // The locale is accepted for the familiar signature and not used.
    bool ParseDateTime(const char* text, unsigned long flags = 0, unsigned long locale = 0);

    COleDateTime operator+(const COleDateTimeSpan& span) const;
    COleDateTime operator-(const COleDateTimeSpan& span) const;
    COleDateTime& operator+=(const COleDateTimeSpan& span);
    COleDateTime& operator-=(const COleDateTimeSpan& span);
    COleDateTimeSpan operator-(const COleDateTime& other) const;

    // Compare the moments the values stand for (so -1.25 comes after -1.0).
    bool operator==(const COleDateTime& other) const;
    bool operator!=(const COleDateTime& other) const { return !(*this == other); }
    bool operator<(const COleDateTime& other) const;
    bool operator>(const COleDateTime& other) const { return other < *this; }
    bool operator<=(const COleDateTime& other) const { return !(other < *this); }
    bool operator>=(const COleDateTime& other) const { return !(*this < other); }

protected:
    double dt_ = 0.0;
    DateTimeStatus status_ = valid;
};
