#pragma once
// The graph half of a statistics window: the plot with its axes, bars or XY line, the markers
// of the selection, a caption above the plot, a note when there is nothing to draw, and the
// hover read-out. Each change is drawn once into an off-screen picture that paint events
// copy; the read-out is laid over it and goes with the next move.

#include "GraphLayout.h"

#include <QColor>
#include <QPixmap>
#include <QWidget>

#include <vector>

namespace tv::graphs
{

// The controls column right of the graph.
inline constexpr int kControlsWidth = 176;

struct GraphPicture {
    std::vector<GraphPoint> points;
    Scale scale = Scale::Date;
    GraphKind kind = GraphKind::Bar;
    DateRange range;
    QString caption; // centred above the plot
    QString note;    // centred in the plot (an empty or missing log)
};

class GraphView : public QWidget
{
    Q_OBJECT
public:
    explicit GraphView(QWidget* parent = nullptr);

    void setBackground(const QColor& colour);
    void setMarker(const QPixmap& marker);
    // The width the month labels are spaced by: "1234567" or "12345678901".
    void setMonthStepText(const QString& text);

    void setPicture(GraphPicture picture);
    const GraphPicture& picture() const { return picture_; }

    // The layout as drawn now (the window's client area is this view plus the controls).
    GraphLayout layout() const;
    TextSizes textSizes() const;

    // The read-out shown now, empty when none.
    QString hoverText() const { return hover_; }
    QRect hoverBox() const { return hoverBox_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void redraw();
    void drawGraph(QPainter& p) const;
    void clearHover();

    GraphPicture picture_;
    QColor background_{212, 208, 200};
    QPixmap marker_;
    QString monthStepText_ = QStringLiteral("1234567");
    QPixmap buffer_;
    QString hover_;
    QRect hoverBox_;
};

} // namespace tv::graphs
