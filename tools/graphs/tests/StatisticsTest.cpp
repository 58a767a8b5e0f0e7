/*
 * Checks the counting behind the lists and graphs on logs parsed from text, without files or
 * windows. A log goes through graphPoints with a date range, a scale and perhaps a selection, or
 * through visitorRows, pageRows, nicknameRows and visitRows for the lists. Selections hold what
 * VisitLog::find returns for a page or nickname, so the log has to be parsed first. The visitor
 * rows follow the date range, while the page, nickname and visit rows cover the whole log.
 */
#include "Statistics.h"

#include <gtest/gtest.h>

namespace
{

using namespace tv::graphs;

const int kMar5 = dayNumber(5, 3, 2000);

// Ann twice on 5 March, Ben on the 6th at 9 and on the 8th at 9, Ann on the 8th, and Cy
// (with two numbers) after the first range.
VisitLog visitorLog()
{
    return VisitLog::parse(":05^03^2000^09^Ann^11#\n"
                           ":05^03^2000^14^Ann^11#\n"
                           ":06^03^2000^09^Ben^22#\n"
                           ":08^03^2000^09^Ben^22#\n"
                           ":08^03^2000^20^Ann^11#\n"
                           ":09^03^2000^10^Cy^33#\n"
                           ":09^03^2000^11^Cy^34#\n",
                           LogFormat::Visitors);
}

TEST(GraphPoints, DateScaleHasOnePointPerDayWithVisits)
{
    const VisitLog log = visitorLog();
    const auto points = graphPoints(log, {kMar5, kMar5 + 1}, Scale::Date);
    // On the date scale x is the day number: two visits on 5 March and one on the 6th, none of
    // them marked without a selection.
    EXPECT_EQ(points, (std::vector<GraphPoint>{{kMar5, 2, false}, {kMar5 + 1, 1, false}}));
}

TEST(GraphPoints, DateScaleKeepsToTheRange)
{
    const VisitLog log = visitorLog();
    const auto points = graphPoints(log, {kMar5 + 1, kMar5 + 3}, Scale::Date);
    // Both ends of the range belong to it. 7 March has no visits and gets no point; the 8th counts
    // Ben and Ann together.
    EXPECT_EQ(points, (std::vector<GraphPoint>{{kMar5 + 1, 1, false}, {kMar5 + 3, 2, false}}));
}

TEST(GraphPoints, TimeScaleBinsByHourAcrossDays)
{
    const VisitLog log = VisitLog::parse(":05^03^2000^09^Ann^1#\n" // 09:10
                                         ":06^03^2000^09^Ben^2#\n" // 09:50 the next day
                                         ":06^03^2000^23^Ben^2#\n",
                                         LogFormat::Visitors);
    const auto points = graphPoints(log, {kMar5, kMar5 + 1}, Scale::Time);
    // The hour alone decides the bin, so the visits at 9 on two different days make one point with
    // a count of 2.
    EXPECT_EQ(points, (std::vector<GraphPoint>{{9, 2, false}, {23, 1, false}}));
}

TEST(GraphPoints, TheScanEndsAtTheFirstVisitAfterTheRange)
{
    // The log is written in visit order; a visit dated back after a later one is past the
    // end of the scan.
    const VisitLog log = VisitLog::parse(":05^03^2000^09^Ann^1#\n"
                                         ":07^03^2000^09^Ann^1#\n"
                                         ":05^03^2000^10^Ben^2#\n",
                                         LogFormat::Visitors);
    // Ben's visit lies on a day within the range but stands after the one of 7 March, where the
    // scan stops. The count stays 1 and not 2.
    EXPECT_EQ(graphPoints(log, {kMar5, kMar5 + 1}, Scale::Date),
              (std::vector<GraphPoint>{{kMar5, 1, false}}));
}

// markedX lists the marked points only: hours on the time scale, days after kMar5 on the date
// scale.
struct MarkRow {
    const char* name;
    Scale scale;
    const char* nickname;
    std::vector<int> markedX;
};

class Marks : public testing::TestWithParam<MarkRow>
{
};

TEST_P(Marks, PointsOfTheSelectedVisitor)
{
    const MarkRow& row = GetParam();
    const VisitLog log = visitorLog();
    Selection s;
    // The name is looked up in the log itself; for the empty name and for ann in small letters the
    // rows expect no marks.
    s.nickname = log.find(QLatin1String(row.nickname));
    std::vector<int> marked;
    for (const GraphPoint& p : graphPoints(log, {kMar5, kMar5 + 4}, row.scale, s)) {
        // An hour is below 24 and a day number of the year 2000 far above it, so the value itself
        // tells which scale it came from. Days are turned into offsets: 8 March becomes 3.
        if (p.marked)
            marked.push_back(p.x < 24 ? p.x : p.x - kMar5);
    }
    EXPECT_EQ(marked, row.markedX);
}

// One matching visit is enough to mark a point. Ben's two visits at 9 share their bin with one of
// Ann's, and on 8 March both came, so that day is marked for either of them.
INSTANTIATE_TEST_SUITE_P(Selections, Marks,
                         testing::Values(MarkRow{"AnnOnTheDateScale", Scale::Date, "Ann", {0, 3}},
                                         MarkRow{"BenOnTheDateScale", Scale::Date, "Ben", {1, 3}},
                                         MarkRow{"BenOnTheTimeScale", Scale::Time, "Ben", {9}},
                                         MarkRow{"LetterCaseCounts", Scale::Date, "ann", {}},
                                         MarkRow{"NothingSelected", Scale::Date, "", {}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GraphPoints, PageOrNicknameMarks)
{
    const VisitLog log = VisitLog::parse(":a.htm^05^03^2000^09^Ann^1#\n"
                                         ":b.htm^06^03^2000^10^Ben^2#\n"
                                         ":c.htm^07^03^2000^11^Cy^3#\n",
                                         LogFormat::Pages);
    Selection s;
    s.page = log.find(QStringLiteral("b.htm"));
    s.nickname = log.find(QStringLiteral("Cy"));
    const auto points = graphPoints(log, {kMar5, kMar5 + 2}, Scale::Time, s);
    // Either match marks a point: 10 o'clock through the page b.htm, 11 o'clock through the
    // nickname Cy. No visit has to meet both.
    EXPECT_EQ(points, (std::vector<GraphPoint>{{9, 1, false}, {10, 1, true}, {11, 1, true}}));
}

TEST(DateRangeRule, AnEndBeforeTheStartSwaps)
{
    const DateRange r = DateRange::ordered(kMar5 + 10, kMar5);
    EXPECT_EQ(r, (DateRange{kMar5, kMar5 + 10}));
    // The interval is the end minus the start, so a range of a single day has 0.
    EXPECT_EQ(r.interval(), 10);
    EXPECT_EQ(DateRange::ordered(kMar5, kMar5).interval(), 0);
}

TEST(VisitorRows, AllIsTheSumAndRowsFollowTheRange)
{
    const VisitLog log = visitorLog();
    const auto rows = visitorRows(log, {kMar5 + 1, kMar5 + 4});
    // From 6 to 9 March Ben has 2 visits, Ann 1 and Cy 2, which makes 5 for ALL. That row has no
    // visitor number and carries -1. Cy appears with two numbers, and the row keeps the first one,
    // 33.
    EXPECT_EQ(rows, (std::vector<VisitorRow>{{QStringLiteral("ALL"), 5, -1},
                                             {QStringLiteral("Ben"), 2, 22},
                                             {QStringLiteral("Ann"), 1, 11},
                                             {QStringLiteral("Cy"), 2, 33}}));
    // Cy is seen only after this range: no row.
    const auto early = visitorRows(log, {kMar5, kMar5 + 1});
    ASSERT_EQ(early.size(), 3u);
    // The first row has to equal the sum of the others, here 2 for Ann and 1 for Ben.
    EXPECT_EQ(early[0].hits, early[1].hits + early[2].hits);
    EXPECT_EQ(early[0].hits, 3);
}

TEST(VisitorRows, SortingKeepsAllOnTop)
{
    std::vector<VisitorRow> rows{{QStringLiteral("ALL"), 9, -1},
                                 {QStringLiteral("bob"), 2, 1},
                                 {QStringLiteral("Ann"), 5, 2},
                                 {QStringLiteral("Cy"), 2, 3}};
    auto names = [&] {
        QStringList n;
        for (const auto& r : rows)
            n << r.nickname;
        return n.join(u' ');
    };
    // Each sort starts from the result of the one before. Letter case does not count for names:
    // otherwise bob would come after Cy.
    sortVisitorRows(rows, VisitorColumn::Name, SortOrder::Ascending);
    EXPECT_EQ(names(), u"ALL Ann bob Cy");
    sortVisitorRows(rows, VisitorColumn::Name, SortOrder::Descending);
    EXPECT_EQ(names(), u"ALL Cy bob Ann");
    sortVisitorRows(rows, VisitorColumn::Hits, SortOrder::Ascending);
    EXPECT_EQ(names(), u"ALL Cy bob Ann"); // equal hits keep their order
    // Downwards, too, equal hits keep their order: Cy stays ahead of bob as the sort before left
    // them.
    sortVisitorRows(rows, VisitorColumn::Hits, SortOrder::Descending);
    EXPECT_EQ(names(), u"ALL Ann Cy bob");
}

TEST(PagesLists, WholeLogInOrderOfFirstAppearance)
{
    // The visits are years apart, which shows that these lists take no date range.
    const VisitLog log = VisitLog::parse(":b.htm^05^03^2000^09^Ann^1#\n"
                                         ":a.htm^06^03^2005^10^Ben^2#\n"
                                         ":b.htm^07^03^2010^11^Ben^3#\n"
                                         ":b.htm^08^03^2011^11^Anonymous^#\n",
                                         LogFormat::Pages);
    const int b = log.find(QStringLiteral("b.htm"));
    const int ben = log.find(QStringLiteral("Ben"));
    // After the name come the number of visits, the place in the order of first appearance counted
    // from 1, and the value that find returns for the name.
    EXPECT_EQ(pageRows(log), (std::vector<CountRow>{{QStringLiteral("b.htm"), 3, 1, b},
                                                    {QStringLiteral("a.htm"), 1, 2,
                                                     log.find(QStringLiteral("a.htm"))}}));
    const auto people = nicknameRows(log);
    ASSERT_EQ(people.size(), 3u);
    // Ben is the second name in the log and has two visits, one on each page.
    EXPECT_EQ(people[1], (CountRow{QStringLiteral("Ben"), 2, 2, ben}));

    Selection page;
    page.page = b;
    // For a page the first column holds the visitors. The day and month lose their leading zeros
    // and the year is cut to two digits.
    EXPECT_EQ(visitRows(log, page),
              (std::vector<VisitRow>{{QStringLiteral("Ann"), QStringLiteral("5/3/00"), 9},
                                     {QStringLiteral("Ben"), QStringLiteral("7/3/10"), 11},
                                     {QStringLiteral("Anonymous"), QStringLiteral("8/3/11"), 11}}));
    Selection visitor;
    visitor.nickname = ben;
    // For a visitor the first column holds the pages instead.
    EXPECT_EQ(visitRows(log, visitor),
              (std::vector<VisitRow>{{QStringLiteral("a.htm"), QStringLiteral("6/3/05"), 10},
                                     {QStringLiteral("b.htm"), QStringLiteral("7/3/10"), 11}}));
    // Without a selection there are no visits to list; it does not mean all of them.
    EXPECT_TRUE(visitRows(log, {}).empty());
}

} // namespace
