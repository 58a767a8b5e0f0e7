#pragma once
// Day numbers: whole days since 1 January 1900 (that day is 0, 31 December 1899 is -1). They
// are Julian Day Numbers of the Fliegel and Van Flandern formulas less 2415021, with integer
// divisions that truncate toward zero, so every range test and grouping is a plain integer
// comparison.

namespace tv::graphs
{

struct CalendarDate {
    int day = 0;
    int month = 0;
    int year = 0;
    friend bool operator==(const CalendarDate&, const CalendarDate&) = default;
};

// Dates the logs can hold: years 1 to 9999, months 1 to 12, days 1 to 31 (a day past the end
// of its month counts on into the next one, as the formula does).
int dayNumber(int day, int month, int year);
inline int dayNumber(const CalendarDate& d)
{
    return dayNumber(d.day, d.month, d.year);
}

// The inverse.
CalendarDate calendarDate(int dayNumber);

// Whether the first day of a month.
bool isFirstOfMonth(int dayNumber);
// The day number of the first day of the month that holds `dayNumber`, and of the month
// after it.
int firstOfMonth(int dayNumber);
int firstOfNextMonth(int dayNumber);

} // namespace tv::graphs
