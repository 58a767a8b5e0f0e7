#pragma once
// What the graph windows show of a visit log: graph points over a date range on the date or
// the time-of-day scale, the marks of a selection, the visitor list of Tv_Graph1 (with its
// "ALL" row), the page and visitor lists and the visit list of Tv_Graph2.
//
// Range scans take the visits in log order and end at the first visit dated after the
// range, as the logs are written in visit order.

#include "DateRange.h"
#include "VisitLog.h"

#include <QString>

#include <vector>

namespace tv::graphs
{

enum class Scale { Date, Time };

struct GraphPoint {
    int x = 0;     // a day number (date scale) or an hour 0-23 (time scale)
    int count = 0; // visits
    bool marked = false;
    friend bool operator==(const GraphPoint&, const GraphPoint&) = default;
};

// What is selected: a nickname and/or a page, as interned texts of the log (-1: none). A
// visit belongs to the selection when its nickname or its page is the selected one.
struct Selection {
    int nickname = -1;
    int page = -1;
    bool empty() const { return nickname < 0 && page < 0; }
};

std::vector<GraphPoint> graphPoints(const VisitLog& log, const DateRange& range, Scale scale,
                                    const Selection& selection = {});

// Tv_Graph1's visitor list: "ALL" first (Tovlet number -1, the sum of the other rows' hits),
// then one row per nickname seen in the range, in order of first appearance, with its visits
// in the range and the Tovlet number of its first visit there.
struct VisitorRow {
    QString nickname;
    int hits = 0;
    int tovlet = 0;
    friend bool operator==(const VisitorRow&, const VisitorRow&) = default;
};
inline const QString kAllRow = QStringLiteral("ALL");
std::vector<VisitorRow> visitorRows(const VisitLog& log, const DateRange& range);

enum class VisitorColumn { Name, Hits };
enum class SortOrder { Ascending, Descending };
// Sorts the rows after "ALL" by name (without regard to letter case) or by hits; "ALL"
// stays on top and rows that compare equal keep their order.
void sortVisitorRows(std::vector<VisitorRow>& rows, VisitorColumn column, SortOrder order);

// Tv_Graph2's lists over the whole log, in order of first appearance: one row per page
// with its visits, one row per nickname with its visits and the Tovlet number of its first
// visit. `id` is the interned text, for selecting.
struct CountRow {
    QString name;
    int hits = 0;
    int tovlet = 0;
    int id = -1;
    friend bool operator==(const CountRow&, const CountRow&) = default;
};
std::vector<CountRow> pageRows(const VisitLog& log);
std::vector<CountRow> nicknameRows(const VisitLog& log);

// Tv_Graph2's visit list: every visit to the selected page (showing the nickname) or by
// the selected nickname (showing the page), over the whole log in log order.
struct VisitRow {
    QString name;
    QString date; // "%d/%d/%d" with a two-digit year
    int hour = 0;
    friend bool operator==(const VisitRow&, const VisitRow&) = default;
};
std::vector<VisitRow> visitRows(const VisitLog& log, const Selection& selection);

// "5/3/00": day, month and the last two digits of the year.
QString shortDate(int dayNumber);

} // namespace tv::graphs
