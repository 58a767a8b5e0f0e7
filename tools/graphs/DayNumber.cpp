/*
 * Converts between calendar dates and day numbers by integer arithmetic alone; the month helpers
 * go through calendarDate() and, for the next month, back through dayNumber().
 */
#include "DayNumber.h"

namespace tv::graphs
{

namespace
{
constexpr long long kJulianOf1900 = 2415021;
} // namespace

int dayNumber(int day, int month, int year)
{
    // 64-bit steps: the products overflow 32 bits for years near the top of the range.
    const long long d = day, m = month, y = year;
    // -1 for January and February, otherwise 0: those two count as months 11 and 12 of the year
    // before, which puts the leap day at the year's end.
    const long long a = (m - 14) / 12;
    const long long jd = d - 32075 + 1461 * (y + 4800 + a) / 4 + 367 * (m - 2 - a * 12) / 12 -
                         3 * ((y + 4900 + a) / 100) / 4;
    return static_cast<int>(jd - kJulianOf1900);
}

CalendarDate calendarDate(int dayNumber)
{
    long long l = static_cast<long long>(dayNumber) + kJulianOf1900 + 68569;
    const long long n = 4 * l / 146097;
    l = l - (146097 * n + 3) / 4;
    const long long i = 4000 * (l + 1) / 1461001;
    l = l - 1461 * i / 4 + 31;
    const long long j = 80 * l / 2447;
    CalendarDate out;
    out.day = static_cast<int>(l - 2447 * j / 80);
    l = j / 11;
    out.month = static_cast<int>(j + 2 - 12 * l);
    out.year = static_cast<int>(100 * (n - 49) + i + l);
    return out;
}

bool isFirstOfMonth(int n)
{
    return calendarDate(n).day == 1;
}

int firstOfMonth(int n)
{
    return n - calendarDate(n).day + 1;
}

int firstOfNextMonth(int n)
{
    const CalendarDate d = calendarDate(n);
    // From 31 December 1899 (-1) this gives 1 January 1900 (0).
    return d.month == 12 ? dayNumber(1, 1, d.year + 1) : dayNumber(1, d.month + 1, d.year);
}

} // namespace tv::graphs
