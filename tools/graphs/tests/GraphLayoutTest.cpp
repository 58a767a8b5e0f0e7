/*
 * Checks the geometry of a graph without drawing anything: axis ranges, bar and point positions,
 * hover hits, axis labels and selection marks. The tests build a layout from a client size, a list
 * of points, the scale, the kind and the date range, then compare pixels and values with numbers
 * worked out from one fixed plot. Two tables drive the axis rule and the choice between picture
 * and slim marks; the other tests take one layout and ask it about single points. Pixel rows grow
 * downwards, so a higher count has a smaller y.
 */
#include "GraphLayout.h"

#include <gtest/gtest.h>

namespace
{

using namespace tv::graphs;

// A day in mid-month, so that an axis start moved back to the first of the month shows: 1 January
// lies 14 days before it.
const int kD = dayNumber(15, 1, 2000);
const QSize kClient(600, 400); // plot 50..400 wide, 20..350 high

// The expected range reads first x, last x, top of the count axis. The name becomes part of the
// test's name through the lambda at the end of the table, so it has to be unique and made of
// letters, digits or underscores.
struct AxisRow {
    const char* name;
    std::vector<GraphPoint> points;
    Scale scale;
    GraphKind kind;
    DateRange range;
    AxisRange expected;
};

class AxisRules : public testing::TestWithParam<AxisRow>
{
};

TEST_P(AxisRules, Ranges)
{
    const AxisRow& row = GetParam();
    EXPECT_EQ(axisRange(row.points, row.scale, row.kind, row.range), row.expected);
}

// Two rules meet here. The count axis ends at the highest count when counts differ (1 and 3 give
// 3), but one above it when they are all the same (2 and 2 give 3), and at 1 without points. The
// date axis keeps its start up to a span of 61 days; with 62 it goes back to the first of the
// month, here from 15 to 1 January.
INSTANTIATE_TEST_SUITE_P(
    Axes, AxisRules,
    testing::Values(
        // One bar in the middle of three days; one count gives a count axis up to 2.
        AxisRow{
            "OneDayOfBars", {{kD, 1}}, Scale::Date, GraphKind::Bar, {kD, kD}, {kD - 1, kD + 2, 2}},
        AxisRow{"OneDayXY", {{kD, 3}}, Scale::Date, GraphKind::XY, {kD, kD}, {kD - 1, kD + 1, 4}},
        AxisRow{"BarsGetRoomForTheLast",
                {{kD, 1}, {kD + 4, 3}},
                Scale::Date,
                GraphKind::Bar,
                {kD, kD + 4},
                {kD, kD + 5, 3}},
        AxisRow{"EqualCountsRaiseTheTop",
                {{kD, 2}, {kD + 3, 2}},
                Scale::Date,
                GraphKind::XY,
                {kD, kD + 3},
                {kD, kD + 3, 3}},
        AxisRow{"TimeScaleIsAlwaysADay",
                {{9, 2}, {13, 5}},
                Scale::Time,
                GraphKind::Bar,
                {kD, kD},
                {0, 24, 5}},
        AxisRow{"TimeScaleWithoutPoints", {}, Scale::Time, GraphKind::XY, {kD, kD + 3}, {0, 24, 1}},
        AxisRow{
            "NoPointsTakeTheRange", {}, Scale::Date, GraphKind::Bar, {kD, kD + 5}, {kD, kD + 5, 1}},
        AxisRow{"NoPointsOnOneDay", {}, Scale::Date, GraphKind::XY, {kD, kD}, {kD - 1, kD + 1, 1}},
        AxisRow{"SixtyOneDaysKeepTheirStart",
                {{kD, 1}, {kD + 61, 2}},
                Scale::Date,
                GraphKind::XY,
                {kD, kD + 61},
                {kD, kD + 61, 2}},
        AxisRow{"LongerStartsOnTheFirstOfTheMonth",
                {{kD, 1}, {kD + 62, 2}},
                Scale::Date,
                GraphKind::XY,
                {kD, kD + 62},
                {dayNumber(1, 1, 2000), kD + 62, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

// The axis runs from the day before to two days after, so 350 pixels hold three slots of about 116
// and the bar fills the second. With a count axis up to 2, a count of 1 rises 295 / 2 = 147 whole
// pixels, which puts the top at 203.
TEST(GraphLayout, OneBarStandsInTheMiddleThird)
{
    const std::vector<GraphPoint> points{{kD, 1}};
    const GraphLayout l(kClient, points, Scale::Date, GraphKind::Bar, {kD, kD});
    EXPECT_EQ(l.plot(), QRect(QPoint(50, 20), QPoint(400, 350)));
    const QRect bar = l.bar(points[0]);
    const int first = l.xPixel(kD - 1), last = l.xPixel(kD + 2);
    EXPECT_EQ(bar.left() - first, l.barWidth());
    EXPECT_EQ(last - (bar.left() + l.barWidth()), l.barWidth());
    EXPECT_EQ(bar.bottom(), 350);
    EXPECT_EQ(bar.top(), 350 - static_cast<int>(1 * (330 - 35) / 2.0));
}

// 200 days on 350 pixels leave less than 2 pixels a day, so bars held at four wide overlap their
// neighbours. The last one is the critical case, as its extra width must not run over the right
// edge of the plot.
TEST(GraphLayout, NarrowBarsKeepAWidthOfFour)
{
    std::vector<GraphPoint> points;
    for (int i = 0; i < 200; ++i)
        points.push_back({kD + i, 1 + i % 3});
    const GraphLayout l(kClient, points, Scale::Date, GraphKind::Bar, {kD, kD + 199});
    EXPECT_EQ(l.barWidth(), 4);
    // Every bar still starts inside the plot and the last one ends before its right edge.
    EXPECT_GE(l.bar(points.front()).left(), 50);
    EXPECT_LE(l.bar(points.back()).left() + 4, 400);
}

// The hit area goes on 6 pixels above the bar's rectangle and stops at the seventh. The plot has a
// margin of its own: x = 47 is 3 pixels left of its edge at 50 and still near, x = 44 is 6 pixels
// off and not.
TEST(GraphLayout, HoverFindsABarFromItsLowerPartToJustAboveIt)
{
    const std::vector<GraphPoint> points{{kD, 2}, {kD + 1, 6}};
    const GraphLayout l(kClient, points, Scale::Date, GraphKind::Bar, {kD, kD + 1});
    const QRect low = l.bar(points[0]);
    const int mid = low.left() + l.barWidth() / 2;
    EXPECT_EQ(l.pointAt({mid, l.bottom() - 2}), 0);
    EXPECT_EQ(l.pointAt({mid, low.top() - 6}), 0);
    EXPECT_EQ(l.pointAt({mid, low.top() - 7}), -1);
    EXPECT_EQ(l.pointAt({l.bar(points[1]).left() + 1, l.bottom() - 1}), 1);
    EXPECT_TRUE(l.nearPlot({47, 200}));
    EXPECT_FALSE(l.nearPlot({44, 200}));
}

// The distance counts along both axes separately: 3 right and 3 up still hits, 4 to the side
// misses. The read-out for an hour has a blank at both ends, the one for a date has none and shows
// the full year.
TEST(GraphLayout, HoverFindsAnXYPointWithinThreePixels)
{
    const std::vector<GraphPoint> points{{9, 2}, {15, 4}};
    const GraphLayout l(kClient, points, Scale::Time, GraphKind::XY, {kD, kD});
    const QPoint p = l.xyPoint(points[1]);
    EXPECT_EQ(l.pointAt(p + QPoint(3, -3)), 1);
    EXPECT_EQ(l.pointAt(p + QPoint(4, 0)), -1);
    EXPECT_EQ(hoverText(points[1], Scale::Time), u" 15 - 4 ");
    EXPECT_EQ(hoverText({dayNumber(5, 3, 2000), 7}, Scale::Date), u"5/3/2000 - 7");
}

// A day takes 35 pixels, so a step of 2 days gives labels on 1, 3, 5, 7, 9 and 11 March: six of
// them, the first and the last exactly on the plot's edges.
TEST(GraphLayout, ShortRangesLabelDaysAWholeStepApart)
{
    const std::vector<GraphPoint> points{{dayNumber(1, 3, 2009), 1}, {dayNumber(11, 3, 2009), 1}};
    const GraphLayout l(kClient, points, Scale::Date, GraphKind::XY, {points[0].x, points[1].x});
    const auto labels = l.xLabels({});
    // 350 pixels for 10 days: (66 + 10) / 35 is nearest to 2.
    ASSERT_EQ(labels.size(), 6u);
    EXPECT_EQ(labels[0].text, u"1/3/09");
    EXPECT_EQ(labels[1].text, u"3/3/09");
    EXPECT_EQ(labels[0].pixel, 50);
    EXPECT_EQ(labels[5].pixel, 400);
}

TEST(GraphLayout, TimeScaleLabelsRunFromZeroTo24)
{
    const std::vector<GraphPoint> points{{9, 2}};
    const GraphLayout l(kClient, points, Scale::Time, GraphKind::Bar, {kD, kD});
    const auto labels = l.xLabels({});
    ASSERT_FALSE(labels.empty());
    EXPECT_EQ(labels.front().text, u"0");
    EXPECT_EQ(labels.back().value % 2, 0);
    EXPECT_LE(labels.back().value, 24);
    EXPECT_GE(labels.back().value, 22);
}

// The range spans 195 days, well over 61, so the axis starts on 1 November though the first visit
// is on the 20th. The third label is the first one in the new year, which shows that the year
// changes with the month.
TEST(GraphLayout, LongRangesLabelTheFirstOfMonths)
{
    const int start = dayNumber(20, 11, 2008), end = dayNumber(3, 6, 2009);
    const std::vector<GraphPoint> points{{start, 1}, {end, 3}};
    const GraphLayout l(kClient, points, Scale::Date, GraphKind::Bar, {start, end});
    EXPECT_EQ(l.axis().xmin, dayNumber(1, 11, 2008));
    const auto labels = l.xLabels({});
    ASSERT_GE(labels.size(), 3u);
    EXPECT_EQ(labels.front().text, u"11/08");
    EXPECT_EQ(labels[2].text, u"1/09");
    for (size_t i = 0; i < labels.size(); ++i) {
        EXPECT_TRUE(isFirstOfMonth(labels[i].value)) << labels[i].text.toStdString();
        EXPECT_LE(labels[i].value, l.axis().xmax);
        if (i > 0) {
            EXPECT_GT(labels[i].pixel, labels[i - 1].pixel);
        }
    }
}

TEST(GraphLayout, CountLabelsStartAtZeroAndStayApart)
{
    const std::vector<GraphPoint> points{{kD, 1}, {kD + 1, 1000}};
    const GraphLayout l(kClient, points, Scale::Date, GraphKind::XY, {kD, kD + 1});
    const auto labels = l.yLabels({});
    ASSERT_GE(labels.size(), 2u);
    EXPECT_EQ(labels.front().value, 0);
    EXPECT_EQ(labels.front().pixel, 350);
    // Labels climb from the bottom of the plot, so the lower label has the larger pixel; the
    // difference must be at least 20.
    EXPECT_GE(labels[0].pixel - labels[1].pixel, 13 + 8 - 1);
    EXPECT_LE(labels.back().value, 1000);
}

} // namespace

namespace
{

struct MarkerRow {
    const char* name;
    std::vector<GraphPoint> points;
    GraphKind kind;
    DateRange range;
    bool slim;
};

class MarkerRule : public testing::TestWithParam<MarkerRow>
{
};

// The marks in a layout are of one sort, decided by how close the marked points stand. Unmarked
// points are skipped, as they carry no mark whose place could be checked.
TEST_P(MarkerRule, PicturesWhileTheyFitSlimMarksWhenTheyWouldOverlap)
{
    const MarkerRow& row = GetParam();
    const GraphLayout l(kClient, row.points, Scale::Date, row.kind, row.range);
    EXPECT_EQ(l.slimMarkers(), row.slim);
    for (const GraphPoint& p : row.points) {
        if (!p.marked)
            continue;
        // A slim mark points down at its bar's top face or its XY point, above it.
        const QRect mark = l.slimMarker(p).boundingRect();
        const int top = row.kind == GraphKind::XY ? l.xyPoint(p).y() - 3 : l.bar(p).top() - 5;
        EXPECT_LT(mark.bottom(), top);
        EXPECT_LE(mark.width(), 9);
    }
}

// Plot 350 pixels wide: 10 days of bars are 34 pixels apart, 9 days 38.
std::vector<GraphPoint> days(int n, bool everyOther)
{
    // Counts repeat 1, 2, 3, so the tops differ. With everyOther the days 0, 2, 4 and so on are
    // marked, which doubles the distance between marks: ten days of bars then have marks 68 pixels
    // apart instead of 34.
    std::vector<GraphPoint> points;
    for (int i = 0; i < n; ++i)
        points.push_back({kD + i, 1 + i % 3, !everyOther || i % 2 == 0});
    return points;
}

// The bar rows close in on the limit from both sides: marks 38 pixels apart still get pictures, 34
// apart get slim marks. For the month of XY points a day is under 12 pixels wide, so even every
// other day is too close.
INSTANTIATE_TEST_SUITE_P(
    Markers, MarkerRule,
    testing::Values(
        MarkerRow{
            "OneMarkedDay", {{kD, 2, true}, {kD + 1, 3}}, GraphKind::Bar, {kD, kD + 1}, false},
        MarkerRow{"NineDaysAllMarkedFit", days(9, false), GraphKind::Bar, {kD, kD + 8}, false},
        MarkerRow{"TenDaysAllMarkedOverlap", days(10, false), GraphKind::Bar, {kD, kD + 9}, true},
        MarkerRow{
            "TenDaysEveryOtherMarkedFit", days(10, true), GraphKind::Bar, {kD, kD + 9}, false},
        MarkerRow{"AMonthOfXYPointsOverlap", days(31, true), GraphKind::XY, {kD, kD + 30}, true},
        MarkerRow{"NothingMarked", {{kD, 2}, {kD + 1, 3}}, GraphKind::XY, {kD, kD + 1}, false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
