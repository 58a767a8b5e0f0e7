/*
 * Turns the visits of a log into the points and rows to be shown. The functions that take a date
 * range go through scanRange, while the page, nickname and visit lists walk the whole log.
 * Grouping works on interned ids: a map leads from an id to the index of its row, and the text is
 * fetched when the row is made. No result is kept between calls, so each call scans the log again.
 */
#include "Statistics.h"

#include <algorithm>
#include <array>
#include <unordered_map>

namespace tv::graphs
{

namespace
{

// The sign tests matter: a visit without a page holds -1, which would otherwise match an unset
// page.
bool selected(const Visit& v, const Selection& s)
{
    return (s.nickname >= 0 && v.nickname == s.nickname) || (s.page >= 0 && v.page == s.page);
}

// Calls f for every visit of the range, in log order, ending at the first visit after it.
template <typename F> void scanRange(const VisitLog& log, const DateRange& range, F&& f)
{
    for (const Visit& v : log.visits()) {
        if (v.dayNumber > range.end)
            break;
        // Both ends of the range count. With the range 10 to 12, the days 9, 10, 12, 13, 11 yield
        // 10 and 12, as 13 ends the scan before 11 is reached.
        if (v.dayNumber >= range.start)
            f(v);
    }
}

} // namespace

std::vector<GraphPoint> graphPoints(const VisitLog& log, const DateRange& range, Scale scale,
                                    const Selection& selection)
{
    std::vector<GraphPoint> points;
    if (scale == Scale::Time) {
        // One slot per hour, indexed without a check: this relies on the log admitting only hours
        // 0 to 23.
        std::array<int, 24> bins{};
        std::array<bool, 24> marks{};
        scanRange(log, range, [&](const Visit& v) {
            ++bins[v.hour];
            marks[v.hour] = marks[v.hour] || selected(v, selection);
        });
        for (int h = 0; h < 24; ++h) {
            if (bins[h] > 0)
                points.push_back({h, bins[h], marks[h]});
        }
        return points;
    }
    // Consecutive visits of one day make one point. A log written out of order can hold a
    // day twice; its mark covers every visit of that day in the range.
    std::vector<int> markedDays;
    scanRange(log, range, [&](const Visit& v) {
        // The days 5, 5, 6, 5 give three points: 5 with two visits, 6 with one, and 5 again with
        // one.
        if (points.empty() || points.back().x != v.dayNumber)
            points.push_back({v.dayNumber, 0, false});
        ++points.back().count;
        if (selected(v, selection) && (markedDays.empty() || markedDays.back() != v.dayNumber))
            markedDays.push_back(v.dayNumber);
    });
    // Marks are set after the scan because a later visit can mark an earlier point of the same
    // day. The days are sorted first, as the binary search requires.
    if (!markedDays.empty()) {
        std::sort(markedDays.begin(), markedDays.end());
        for (GraphPoint& p : points)
            p.marked = std::binary_search(markedDays.begin(), markedDays.end(), p.x);
    }
    return points;
}

std::vector<VisitorRow> visitorRows(const VisitLog& log, const DateRange& range)
{
    std::vector<VisitorRow> rows{{kAllRow, 0, -1}};
    std::unordered_map<int, size_t> rowOf; // interned nickname -> row
    scanRange(log, range, [&](const Visit& v) {
        // The row count is the index the new row is about to get, so this must come before the
        // push_back. Indexes stay valid when the vector grows; pointers to rows would not.
        const auto [it, added] = rowOf.try_emplace(v.nickname, rows.size());
        if (added)
            rows.push_back({log.text(v.nickname), 0, v.tovlet});
        ++rows[it->second].hits;
        ++rows.front().hits;
    });
    return rows;
}

void sortVisitorRows(std::vector<VisitorRow>& rows, VisitorColumn column, SortOrder order)
{
    if (rows.size() < 3)
        return;
    const auto first = rows.begin() + (rows.front().nickname == kAllRow ? 1 : 0);
    const bool down = order == SortOrder::Descending;
    std::stable_sort(first, rows.end(), [&](const VisitorRow& a, const VisitorRow& b) {
        // Descending order swaps the operands instead of negating the result. Negation would make
        // equal rows each come before the other, which stable_sort does not allow.
        const VisitorRow& l = down ? b : a;
        const VisitorRow& r = down ? a : b;
        if (column == VisitorColumn::Hits)
            return l.hits < r.hits;
        return l.nickname.compare(r.nickname, Qt::CaseInsensitive) < 0;
    });
}

namespace
{

// The member pointer chooses the id to group by, so pages and nicknames share one loop.
std::vector<CountRow> countRows(const VisitLog& log, int Visit::*field)
{
    std::vector<CountRow> rows;
    std::unordered_map<int, size_t> rowOf;
    for (const Visit& v : log.visits()) {
        const int id = v.*field;
        const auto [it, added] = rowOf.try_emplace(id, rows.size());
        if (added)
            rows.push_back({log.text(id), 0, v.tovlet, id});
        ++rows[it->second].hits;
    }
    return rows;
}

} // namespace

std::vector<CountRow> pageRows(const VisitLog& log)
{
    // Visits of the other format all hold page -1 and would be counted together in a single row.
    if (log.format() != LogFormat::Pages)
        return {};
    return countRows(log, &Visit::page);
}

std::vector<CountRow> nicknameRows(const VisitLog& log)
{
    return countRows(log, &Visit::nickname);
}

std::vector<VisitRow> visitRows(const VisitLog& log, const Selection& selection)
{
    std::vector<VisitRow> rows;
    if (selection.empty())
        return rows;
    // With both ids set the page wins here, whereas in graphPoints either one marks a visit.
    const bool byPage = selection.page >= 0;
    for (const Visit& v : log.visits()) {
        if (byPage ? v.page == selection.page : v.nickname == selection.nickname)
            rows.push_back(
                {log.text(byPage ? v.nickname : v.page), shortDate(v.dayNumber), v.hour});
    }
    return rows;
}

QString shortDate(int dayNumber)
{
    const CalendarDate d = calendarDate(dayNumber);
    // 2007 leaves 7, printed as "07"; 1999 leaves 99, printed as it is.
    const int yy = d.year % 100;
    return yy < 10 ? QString::asprintf("%d/%d/0%d", d.day, d.month, yy)
                   : QString::asprintf("%d/%d/%d", d.day, d.month, yy);
}

} // namespace tv::graphs
