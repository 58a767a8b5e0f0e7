/*
 * Follows the row under the pointer and paints grid lines over rows that the base tree has drawn.
 * Mouse moves and the pointer's leaving both end in `setHighlight`, which a derived view
 * overrides, while `drawRow` looks at `grid_` for each row it paints.
 */
#include "GridTree.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>

namespace tv::client
{

GridTree::GridTree(QWidget* parent) : QTreeWidget(parent)
{
}

void GridTree::setGridLines(bool on)
{
    grid_ = on;
    // Rows are painted on the viewport, so that is the widget to repaint.
    viewport()->update();
}

void GridTree::mouseMoveEvent(QMouseEvent* e)
{
    QTreeWidgetItem* item = itemAt(e->position().toPoint());
    // A child item is not a top-level one and also gives -1, like empty space.
    setHighlight(item ? indexOfTopLevelItem(item) : -1);
    QTreeWidget::mouseMoveEvent(e);
}

void GridTree::leaveEvent(QEvent* e)
{
    setHighlight(-1);
    QTreeWidget::leaveEvent(e);
}

void GridTree::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                       const QModelIndex& index) const
{
    // The base class paints first; otherwise cell backgrounds could cover the lines.
    QTreeWidget::drawRow(painter, option, index);
    if (!grid_)
        return;
    painter->save();
    painter->setPen(kGridColour);
    const QRect row = option.rect;
    painter->drawLine(row.bottomLeft(), row.bottomRight());
    for (int c = 0; c < header()->count(); ++c) {
        if (header()->isSectionHidden(c))
            continue;
        // The last pixel inside the column: a section at 100 that is 50 wide gets its line at 149.
        // The viewport position already takes sideways scrolling into account.
        const int right = header()->sectionViewportPosition(c) + header()->sectionSize(c) - 1;
        painter->drawLine(right, row.top(), right, row.bottom());
    }
    painter->restore();
}

} // namespace tv::client
