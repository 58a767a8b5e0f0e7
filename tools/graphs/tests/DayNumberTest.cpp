/*
 * Checks the conversion between calendar dates and day numbers in both directions, and the month
 * steps. A table pins chosen dates to expected numbers, with 1 January 1900 as day 0 and earlier
 * days negative. A sweep then compares the conversion with QDate day by day, and the last test
 * covers month and year boundaries.
 */
#include "DayNumber.h"

#include <QDate>
#include <gtest/gtest.h>

namespace
{

using namespace tv::graphs;

struct DayRow {
    // Becomes the end of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    CalendarDate date;
    int dayNumber;
};

class DayNumberTable : public testing::TestWithParam<DayRow>
{
};

TEST_P(DayNumberTable, BothWays)
{
    const DayRow& row = GetParam();
    EXPECT_EQ(dayNumber(row.date), row.dayNumber);
    EXPECT_EQ(calendarDate(row.dayNumber), row.date);
}

INSTANTIATE_TEST_SUITE_P(Days, DayNumberTable,
                         testing::Values(DayRow{"FirstDayIsZero", {1, 1, 1900}, 0},
                                         DayRow{"DayBeforeIsMinusOne", {31, 12, 1899}, -1},
                                         DayRow{"FirstOf2000", {1, 1, 2000}, 36524},
                                         DayRow{"LeapDayOf2000", {29, 2, 2000}, 36583},
                                         DayRow{"FifthOfMarch2000", {5, 3, 2000}, 36588},
                                         // 1900 is no leap year: 1 March follows 28 February.
                                         DayRow{"NoLeapDayIn1900", {1, 3, 1900}, 59},
                                         DayRow{"LastYearOfTheRange", {31, 12, 9999}, 2958463},
                                         DayRow{"FirstYearOfTheRange", {1, 1, 1}, -693595}),
                         [](const auto& info) { return std::string(info.param.name); });

// Every day of four centuries against the calendar's own Julian days.
TEST(DayNumber, AgreesWithTheCalendarOverFourCenturies)
{
    const QDate first(1800, 1, 1), last(2200, 12, 31);
    for (QDate d = first; d <= last; d = d.addDays(1)) {
        // The subtraction moves the zero point of the Julian days to 1 January 1900.
        const int n = static_cast<int>(d.toJulianDay() - 2415021);
        // An assertion stops at the first wrong day instead of reporting every later one too.
        ASSERT_EQ(dayNumber(d.day(), d.month(), d.year()), n) << d.toString().toStdString();
        ASSERT_EQ(calendarDate(n), (CalendarDate{d.day(), d.month(), d.year()}));
    }
}

TEST(DayNumber, MonthSteps)
{
    const int feb29 = dayNumber(29, 2, 2000);
    EXPECT_EQ(firstOfMonth(feb29), dayNumber(1, 2, 2000));
    EXPECT_EQ(firstOfNextMonth(feb29), dayNumber(1, 3, 2000));
    // December has to carry into January of the next year.
    EXPECT_EQ(firstOfNextMonth(dayNumber(15, 12, 1999)), dayNumber(1, 1, 2000));
    EXPECT_TRUE(isFirstOfMonth(dayNumber(1, 3, 2000)));
    EXPECT_FALSE(isFirstOfMonth(feb29));
}

} // namespace
