/*
 * Draws a GraphPicture into an off-screen pixmap and lets paint events copy it. The setters store
 * their change and call redraw, as a resize does; a mouse move leaves the pixmap alone and only
 * sets the read-out, which paintEvent lays on top. Drawing and hovering each build a GraphLayout
 * from the current size and picture, so the pointer finds the points where they were drawn.
 */
#include "GraphView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

namespace tv::graphs
{

namespace
{

const QColor kDarkBlue(0, 0, 127);
const QColor kLightEdge(197, 198, 197);
// The colours of the skin's marker picture, for the slim marks.
const QColor kMarkTeal(0, 122, 138);
const QColor kMarkNavy(20, 42, 80);

} // namespace

GraphView::GraphView(QWidget* parent) : QWidget(parent)
{
    // Without tracking, Qt sends move events only while a button is held.
    setMouseTracking(true);
    // Holds because redraw fills the whole buffer with the background before drawing.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void GraphView::setBackground(const QColor& colour)
{
    background_ = colour;
    redraw();
}

void GraphView::setMarker(const QPixmap& marker)
{
    marker_ = marker;
    redraw();
}

void GraphView::setMonthStepText(const QString& text)
{
    monthStepText_ = text;
    redraw();
}

void GraphView::setPicture(GraphPicture picture)
{
    picture_ = std::move(picture);
    clearHover();
    redraw();
}

GraphLayout GraphView::layout() const
{
    // GraphLayout takes the width of view and controls together: a view of 624 counts as 800,
    // which puts the plot's right edge at 600.
    return GraphLayout(size() + QSize(kControlsWidth, 0), picture_.points, picture_.scale,
                       picture_.kind, picture_.range);
}

TextSizes GraphView::textSizes() const
{
    const QFontMetrics fm(font());
    TextSizes s;
    s.dateLabelWidth = fm.horizontalAdvance(QStringLiteral("12345678901"));
    s.hourLabelWidth = fm.horizontalAdvance(QStringLiteral("12"));
    s.monthStepWidth = fm.horizontalAdvance(monthStepText_);
    s.textHeight = fm.height();
    return s;
}

void GraphView::resizeEvent(QResizeEvent*)
{
    clearHover();
    redraw();
}

void GraphView::redraw()
{
    // A pixmap without area cannot be painted on; the next resize event draws again.
    if (size().isEmpty())
        return;
    const qreal ratio = devicePixelRatioF();
    // At a ratio of 2 a view of 600 by 400 gets 1200 by 800 pixels, while drawing goes on in view
    // coordinates.
    buffer_ = QPixmap(size() * ratio);
    buffer_.setDevicePixelRatio(ratio);
    buffer_.fill(background_);
    QPainter p(&buffer_);
    drawGraph(p);
    update();
}

// Later steps paint over earlier ones: plot, axes, bars or line, markers, then text. A marker over
// the tallest bar starts near y 4 and the caption at y 5, so the text has to come last to stay
// readable.
void GraphView::drawGraph(QPainter& p) const
{
    const GraphLayout l = layout();
    const QRect plot = l.plot();
    const int left = plot.left(), top = plot.top(), right = plot.right(), bottom = l.bottom();
    const QFontMetrics fm(font());
    const TextSizes sizes = textSizes();
    p.setFont(font());

    // The plot: white, black top and left edges, light grey bottom and right, 2 pixels.
    p.fillRect(plot, Qt::white);
    p.fillRect(QRect(left - 1, top - 1, right - left + 2, 2), Qt::black);
    p.fillRect(QRect(left - 1, top - 1, 2, bottom - top + 2), Qt::black);
    p.fillRect(QRect(left - 1, bottom, right - left + 2, 2), kLightEdge);
    p.fillRect(QRect(right, top - 1, 2, bottom - top + 3), kLightEdge);

    // The axes in dark blue.
    p.setPen(QPen(kDarkBlue, 2));
    p.drawLine(left, bottom + 1, right, bottom + 1);
    p.drawLine(left - 1, top, left - 1, bottom);
    for (const AxisLabel& a : l.xLabels(sizes)) {
        if (a.pixel > right + 1)
            break;
        p.drawLine(a.pixel, bottom + 1, a.pixel, bottom + 6);
        const int w = fm.horizontalAdvance(a.text);
        p.drawText(
            QRect(a.pixel - w / 2 - 2, bottom + sizes.textHeight - 4, w + 4, sizes.textHeight),
            Qt::AlignCenter, a.text);
    }
    for (const AxisLabel& a : l.yLabels(sizes)) {
        p.drawLine(left - 6, a.pixel, left - 1, a.pixel);
        p.drawText(QRect(0, a.pixel - sizes.textHeight / 2, left - 10, sizes.textHeight),
                   Qt::AlignRight | Qt::AlignVCenter, a.text);
    }

    p.setRenderHint(QPainter::Antialiasing, false);
    if (picture_.kind == GraphKind::Bar) {
        const int w = l.barWidth();
        p.setPen(QPen(kDarkBlue, 1));
        // Each side face reaches 5 pixels beyond its bar, and the front of a bar drawn later to
        // its right covers it where they meet.
        for (const GraphPoint& pt : picture_.points) {
            const QRect b = l.bar(pt);
            const int o = b.left(), t = b.top();
            p.setBrush(Qt::white);
            p.drawPolygon(QPolygon({{o, t}, {o + w, t}, {o + w + 5, t - 5}, {o + 5, t - 5}}));
            p.setBrush(QColor(191, 191, 191));
            p.drawPolygon(QPolygon({{o, t}, {o, bottom - 1}, {o + w, bottom - 1}, {o + w, t}}));
            p.setBrush(QColor(127, 127, 127));
            p.drawPolygon(QPolygon(
                {{o + w, t}, {o + w, bottom - 1}, {o + w + 5, bottom - 5}, {o + w + 5, t - 5}}));
        }
    } else {
        p.setPen(QPen(kDarkBlue, 1));
        // The line joins the points in the order they are given; a single point has no line but
        // still gets its square.
        QPolygon line;
        for (const GraphPoint& pt : picture_.points)
            line << l.xyPoint(pt);
        p.drawPolyline(line);
        for (const QPoint& c : std::as_const(line))
            p.fillRect(QRect(c.x() - 3, c.y() - 3, 6, 6), kDarkBlue);
    }
    p.setBrush(Qt::NoBrush);
    const bool slim = l.slimMarkers();
    p.setPen(QPen(kMarkNavy, 1));
    p.setBrush(kMarkTeal);
    for (const GraphPoint& pt : picture_.points) {
        if (!pt.marked)
            continue;
        if (slim)
            p.drawPolygon(l.slimMarker(pt));
        else
            p.drawPixmap(l.markerAt(pt), marker_);
    }
    p.setBrush(Qt::NoBrush);

    p.setPen(kDarkBlue);
    if (!picture_.caption.isEmpty())
        p.drawText(QRect(left, 5, right - left, fm.height()), Qt::AlignHCenter | Qt::AlignTop,
                   picture_.caption);
    if (!picture_.note.isEmpty())
        p.drawText(plot.adjusted(10, 10, -10, -10), Qt::AlignCenter | Qt::TextWordWrap,
                   picture_.note);
}

void GraphView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawPixmap(0, 0, buffer_);
    if (!hover_.isEmpty()) {
        p.fillRect(hoverBox_, Qt::yellow);
        p.setPen(Qt::black);
        // The outline of drawRect takes one pixel more than the size given; the cut keeps it
        // inside hoverBox_, the area clearHover repaints.
        p.drawRect(hoverBox_.adjusted(0, 0, -1, -1));
        p.setPen(Qt::red);
        p.drawText(hoverBox_, Qt::AlignCenter, hover_);
    }
}

void GraphView::clearHover()
{
    if (hover_.isEmpty())
        return;
    // Has to come before the box is emptied, or the old read-out would stay on screen.
    update(hoverBox_);
    hover_.clear();
    hoverBox_ = {};
}

void GraphView::mouseMoveEvent(QMouseEvent* event)
{
    // Comes first so that the returns below leave no read-out behind.
    clearHover();
    const QPoint pos = event->position().toPoint();
    const GraphLayout l = layout();
    if (!l.nearPlot(pos))
        return;
    const int i = l.pointAt(pos);
    if (i < 0)
        return;
    // The member hoverText hides the free function, hence the namespace.
    hover_ = graphs::hoverText(picture_.points[static_cast<size_t>(i)], picture_.scale);
    const QFontMetrics fm(font());
    const QSize box(fm.horizontalAdvance(hover_) + 6, fm.height() + 4);
    // Its bottom left corner at the pointer.
    hoverBox_ = QRect(QPoint(pos.x(), pos.y() - box.height() + 1), box);
    update(hoverBox_);
}

void GraphView::leaveEvent(QEvent*)
{
    // No further move event comes once the pointer is outside.
    clearHover();
}

} // namespace tv::graphs
