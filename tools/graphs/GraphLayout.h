#pragma once
// Where things go on a graph: the axis ranges, the scales, the bars and XY points, the axis
// labels and what lies under the pointer. Pure geometry over graph points: the view draws
// what it computes, the hover read-out asks it, tests check it without a window.

#include "DateRange.h"
#include "Statistics.h"

#include <QPoint>
#include <QPolygon>
#include <QRect>
#include <QSize>
#include <QString>

#include <vector>

namespace tv::graphs
{

enum class GraphKind { Bar, XY };

// x runs from xmin to xmax, counts from 0 to ymax.
struct AxisRange {
    int xmin = 0;
    int xmax = 1;
    int ymax = 1;
    friend bool operator==(const AxisRange&, const AxisRange&) = default;
};

// Axis ranges of the points (or, without points, of the date range).
AxisRange axisRange(const std::vector<GraphPoint>& points, Scale scale, GraphKind kind,
                    const DateRange& range);

// Text sizes the labels are spaced by, measured in the window's font.
struct TextSizes {
    int dateLabelWidth = 66; // "12345678901"
    int hourLabelWidth = 12; // "12"
    int monthStepWidth = 42; // "1234567" (ID card and product list) or "12345678901" (pages)
    int textHeight = 13;     // "1"
};

struct AxisLabel {
    int value = 0; // a day number, an hour or a count
    int pixel = 0; // x of the tick (x axis) or y (count axis)
    QString text;
    friend bool operator==(const AxisLabel&, const AxisLabel&) = default;
};

class GraphLayout
{
public:
    // `client` is the whole client area; the plot runs from x 50 to its width less 200 and
    // from y 20 to its height less 50.
    GraphLayout(QSize client, const std::vector<GraphPoint>& points, Scale scale, GraphKind kind,
                const DateRange& range);

    QRect plot() const { return plot_; }
    int left() const { return plot_.left(); }
    int bottom() const { return bottom_; }
    const AxisRange& axis() const { return axis_; }
    // Pixels per x unit: the XY scale, or the bar step.
    double xScale() const { return xScale_; }
    double yScale() const { return yScale_; }
    int barWidth() const { return barWidth_; }

    int xPixel(int x) const;
    int yPixel(int count) const;
    // A bar's front face: left o, top t, width w, down to the plot bottom.
    QRect bar(const GraphPoint& p) const;
    // The middle of an XY point.
    QPoint xyPoint(const GraphPoint& p) const;
    // Where the marker picture goes (its top left corner).
    QPoint markerAt(const GraphPoint& p) const;

    // The marker picture (35 by 49) marks the selection while the marked points lie at least
    // its width apart. Closer than that the pictures would cover each other, the bars and the
    // labels, and every marked point gets a slim mark instead: a small downward triangle just
    // above its bar or XY point.
    static constexpr int kMarkerWidth = 35;
    bool slimMarkers() const;
    QPolygon slimMarker(const GraphPoint& p) const;

    // Whether the pointer is within 5 pixels of the plot.
    bool nearPlot(QPoint pos) const;
    // The first point under the pointer, -1 for none: XY within 3 pixels both ways; a bar
    // from its left to its right edge and from 6 pixels above its top down to the bottom.
    int pointAt(QPoint pos) const;

    std::vector<AxisLabel> xLabels(const TextSizes& sizes) const;
    std::vector<AxisLabel> yLabels(const TextSizes& sizes) const;

private:
    std::vector<GraphPoint> points_;
    Scale scale_;
    GraphKind kind_;
    AxisRange axis_;
    QRect plot_;
    int bottom_ = 0;
    double xScale_ = 1;
    double yScale_ = 1;
    int barWidth_ = 4;
};

// The read-out over a point: "%d/%d/%d - %d" (day, month, year, count) on the date scale,
// " %d - %d " (hour, count) on the time scale.
QString hoverText(const GraphPoint& p, Scale scale);

} // namespace tv::graphs
