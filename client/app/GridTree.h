#pragma once
// A list of rows and columns that can draw grid lines: a line under each row and one at
// the right edge of each cell.

#include <QColor>
#include <QTreeWidget>

namespace tv::client
{

class GridTree : public QTreeWidget
{
    Q_OBJECT
public:
    static inline const QColor kGridColour{192, 192, 192};

    explicit GridTree(QWidget* parent = nullptr);
    void setGridLines(bool on);
    bool gridLines() const { return grid_; }

protected:
    // The row under the pointer, -1 once it leaves: each view marks it its own way.
    virtual void setHighlight(int row) { Q_UNUSED(row); }
    void mouseMoveEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;

private:
    bool grid_ = true;
};

} // namespace tv::client
