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
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;

private:
    bool grid_ = true;
};

} // namespace tv::client
