/*
 * Turns graph points, a scale, a graph kind and a date range into pixel positions, without drawing
 * anything. The constructor fixes the axis range, then the plot rectangle, then the two scales, as
 * each step builds on the one before. Nothing changes after that. Bars, points, markers, labels
 * and the search under the pointer all go through xPixel and yPixel, so what is drawn and what is
 * found agree.
 */
#include "GraphLayout.h"

#include <algorithm>
#include <cmath>

namespace tv::graphs
{

namespace
{

constexpr int kPlotLeft = 50;
constexpr int kPlotTop = 20;
constexpr int kRightMargin = 200;
constexpr int kBottomMargin = 50;
// Kept free above the tallest bar: its top lies near y 55, so a marker set 51 pixels higher still
// starts near y 4.
constexpr int kMarkerRoom = 35;
constexpr int kLongRange = 61;

// The whole number nearest to v, halves going up, at least 1.
int nearest(double v)
{
    if (!(v < 1e6)) // also catches a scale of 0
        return 1000000;
    // The label loops step by this result, so a 0 would keep them from ending: 0.3 gives 1, 1.55
    // gives 2.
    return std::max(1, static_cast<int>(std::floor(v + 0.5)));
}

// The smallest plot the scales stay positive on.
constexpr int kMinPlot = 60;

} // namespace

// Date bars on days 100 to 110 with counts 2 to 7 give x 100 to 111 and a top of 7. Later steps
// correct earlier ones, and the result has xmax above xmin and a ymax of at least 1, because the
// scales divide by the span and by ymax.
AxisRange axisRange(const std::vector<GraphPoint>& points, Scale scale, GraphKind kind,
                    const DateRange& range)
{
    AxisRange a;
    int smallest = 0;
    if (!points.empty()) {
        const auto [lo, hi] = std::minmax_element(
            points.begin(), points.end(), [](const auto& l, const auto& r) { return l.x < r.x; });
        a.xmin = lo->x;
        a.xmax = hi->x;
        const auto [few, many] =
            std::minmax_element(points.begin(), points.end(),
                                [](const auto& l, const auto& r) { return l.count < r.count; });
        a.ymax = many->count;
        smallest = few->count;
        if (scale == Scale::Date) {
            if (kind == GraphKind::Bar)
                ++a.xmax; // room for the last bar
            // A single day 100 becomes 99 to 102 for bars and 99 to 101 for XY, which keeps it off
            // the edges.
            if (lo->x == hi->x) {
                --a.xmin;
                ++a.xmax;
            }
        }
    } else {
        a.xmin = range.start;
        a.xmax = range.end;
        if (a.xmin == a.xmax) {
            --a.xmin;
            ++a.xmax;
        }
        a.ymax = 1;
        // Differs from ymax, so the rule for equal counts below leaves an empty graph at 0 to 1.
        smallest = -1;
    }
    // Month labels are searched from xmin on, so it moves back to the first day of its month.
    if (scale == Scale::Date && a.xmax - a.xmin > kLongRange)
        a.xmin = firstOfMonth(a.xmin);
    if (scale == Scale::Time) {
        a.xmin = 0;
        a.xmax = 24;
    }
    if (a.ymax == smallest)
        ++a.ymax;
    a.ymax = std::max(a.ymax, 1);
    if (a.xmax <= a.xmin)
        a.xmax = a.xmin + 1;
    return a;
}

GraphLayout::GraphLayout(QSize client, const std::vector<GraphPoint>& points, Scale scale,
                         GraphKind kind, const DateRange& range)
    : points_(points), scale_(scale), kind_(kind), axis_(axisRange(points, scale, kind, range))
{
    const int right = std::max(kPlotLeft + kMinPlot, client.width() - kRightMargin);
    bottom_ = std::max(kPlotTop + kMinPlot, client.height() - kBottomMargin);
    plot_ = QRect(QPoint(kPlotLeft, kPlotTop), QPoint(right, bottom_));
    const double width = right - kPlotLeft;
    const double height = bottom_ - kPlotTop;
    const double span = axis_.xmax - axis_.xmin;
    if (kind == GraphKind::XY) {
        xScale_ = width / span;
        yScale_ = height / axis_.ymax;
        return;
    }
    // 6 pixels stay free for the slanted side face of the last bar. A width of 550 over 11 days
    // gives 49.45, floored to 49 so that the bars are equally wide and touch.
    const double step = (width - 6) / span;
    if (step > 4) {
        xScale_ = std::floor(step);
        barWidth_ = static_cast<int>(xScale_);
    } else {
        // Narrow bars keep a width of 4 and share out what is left.
        barWidth_ = 4;
        // For 550 pixels and 200 days the step is 2.72 and the scale 2.7136: the last bar starts
        // at 540 and, 4 wide, ends at 544, where the reserved 6 pixels begin.
        xScale_ = (width - 6 - (4 - step)) / span;
    }
    yScale_ = (height - kMarkerRoom) / axis_.ymax;
}

int GraphLayout::xPixel(int x) const
{
    return kPlotLeft + static_cast<int>((static_cast<double>(x) - axis_.xmin) * xScale_);
}

int GraphLayout::yPixel(int count) const
{
    return bottom_ - static_cast<int>(count * yScale_);
}

QRect GraphLayout::bar(const GraphPoint& p) const
{
    const int o = xPixel(p.x);
    const int t = yPixel(p.count);
    return QRect(QPoint(o, t), QPoint(o + barWidth_, bottom_));
}

QPoint GraphLayout::xyPoint(const GraphPoint& p) const
{
    return {xPixel(p.x), yPixel(p.count)};
}

QPoint GraphLayout::markerAt(const GraphPoint& p) const
{
    if (kind_ == GraphKind::XY)
        return {xPixel(p.x) - 22, bottom_ - 52};
    return {xPixel(p.x) + barWidth_ / 2 - 19, yPixel(p.count) - 51};
}

bool GraphLayout::slimMarkers() const
{
    std::vector<int> marked;
    for (const GraphPoint& p : points_)
        if (p.marked)
            marked.push_back(xPixel(p.x));
    // Once sorted, the closest pair are neighbours. Marks 34 pixels apart turn every mark slim, 35
    // apart keep the picture.
    std::sort(marked.begin(), marked.end());
    for (size_t i = 1; i < marked.size(); ++i)
        if (marked[i] - marked[i - 1] < kMarkerWidth)
            return true;
    return false;
}

QPolygon GraphLayout::slimMarker(const GraphPoint& p) const
{
    // Over the middle of a bar's top face (5 pixels deep), or over an XY point's square.
    int cx = 0, tip = 0, half = 0;
    if (kind_ == GraphKind::XY) {
        cx = xPixel(p.x);
        tip = yPixel(p.count) - 5;
        half = 3;
    } else {
        cx = xPixel(p.x) + (barWidth_ + 5) / 2;
        tip = yPixel(p.count) - 7;
        // Bar width 10, left 100 and top 80 give the upper corners 103,64 and 111,64 and the tip
        // 107,73.
        half = std::clamp(barWidth_ / 2, 2, 4);
    }
    return QPolygon({{cx - half, tip - 2 * half - 1}, {cx + half, tip - 2 * half - 1}, {cx, tip}});
}

bool GraphLayout::nearPlot(QPoint pos) const
{
    return plot_.adjusted(-5, -5, 5, 5).contains(pos);
}

int GraphLayout::pointAt(QPoint pos) const
{
    for (size_t i = 0; i < points_.size(); ++i) {
        const GraphPoint& p = points_[i];
        if (kind_ == GraphKind::XY) {
            const QPoint c = xyPoint(p);
            if (std::abs(pos.x() - c.x()) <= 3 && std::abs(pos.y() - c.y()) <= 3)
                return static_cast<int>(i);
        } else {
            const QRect b = bar(p);
            // Both edges count, so touching bars share a column of pixels, and the earlier point
            // wins there.
            if (pos.x() >= b.left() && pos.x() <= b.left() + barWidth_ && pos.y() >= b.top() - 6 &&
                pos.y() <= bottom_)
                return static_cast<int>(i);
        }
    }
    return -1;
}

std::vector<AxisLabel> GraphLayout::xLabels(const TextSizes& sizes) const
{
    std::vector<AxisLabel> labels;
    if (axis_.xmax - axis_.xmin <= kLongRange) {
        const int labelWidth = scale_ == Scale::Date ? sizes.dateLabelWidth : sizes.hourLabelWidth;
        // Labels of 66 pixels at 49 per day: 76 / 49 = 1.55 gives a label every second day.
        const int n = nearest((labelWidth + 10) / xScale_);
        for (int x = axis_.xmin; x <= axis_.xmax; x += n) {
            const QString text = scale_ == Scale::Date ? shortDate(x) : QString::number(x);
            labels.push_back({x, xPixel(x), text});
        }
        return labels;
    }
    // Month labels on the first of a month, at least the measured width apart.
    const int n = nearest(sizes.monthStepWidth / xScale_);
    int x = axis_.xmin;
    while (x <= axis_.xmax) {
        if (isFirstOfMonth(x)) {
            const CalendarDate d = calendarDate(x);
            const int yy = d.year % 100;
            const QString text = yy < 10 ? QString::asprintf("%d/0%d", d.month, yy)
                                         : QString::asprintf("%d/%d", d.month, yy);
            labels.push_back({x, xPixel(x), text});
        }
        // Goes on at least n days, then to the next first of a month: with n 15, 1 January leads
        // to 16 January and from there to 1 February.
        x += n;
        if (!isFirstOfMonth(x))
            x = firstOfNextMonth(x);
    }
    return labels;
}

std::vector<AxisLabel> GraphLayout::yLabels(const TextSizes& sizes) const
{
    std::vector<AxisLabel> labels;
    const int m = nearest((sizes.textHeight + 8) / yScale_);
    for (int c = 0; c <= axis_.ymax; c += m)
        labels.push_back({c, yPixel(c), QString::number(c)});
    return labels;
}

QString hoverText(const GraphPoint& p, Scale scale)
{
    if (scale == Scale::Time)
        return QString::asprintf(" %d - %d ", p.x, p.count);
    const CalendarDate d = calendarDate(p.x);
    return QString::asprintf("%d/%d/%d - %d", d.day, d.month, d.year, p.count);
}

} // namespace tv::graphs
