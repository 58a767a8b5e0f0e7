/*
 * Keeps the bar between two stacked panes at a share of the height. A drag, a double click or
 * setFraction changes that share; collapseList overrides it without losing it, and restore brings
 * it back. All of them but the drag go through apply, which turns the state into pixel sizes and
 * also runs after a resize.
 */
#include "SplitPane.h"

#include <QMouseEvent>
#include <QSplitterHandle>

namespace tv::editor
{

namespace
{

constexpr int kTop = 0;     // the list starts right below the toolbar
constexpr int kBottom = 22; // room kept for the preview

class Handle : public QSplitterHandle
{
public:
    Handle(Qt::Orientation o, SplitPane* parent) : QSplitterHandle(o, parent), pane_(parent) {}

protected:
    void mouseDoubleClickEvent(QMouseEvent*) override { pane_->setFraction(0.5); }

private:
    SplitPane* pane_;
};

} // namespace

SplitPane::SplitPane(QWidget* parent) : QSplitter(Qt::Vertical, parent)
{
    setObjectName(QStringLiteral("split"));
    setChildrenCollapsible(false);
    setHandleWidth(5);
    // A drag while collapsed is not recorded, so restore returns to the earlier share.
    connect(this, &QSplitter::splitterMoved, this, [this](int pos, int) {
        if (!collapsed_ && height() > 0)
            fraction_ = double(pos) / height();
    });
}

QSplitterHandle* SplitPane::createHandle()
{
    return new Handle(orientation(), this);
}

void SplitPane::setFraction(double fraction)
{
    fraction_ = fraction;
    collapsed_ = false;
    apply();
}

void SplitPane::collapseList()
{
    collapsed_ = true;
    apply();
}

void SplitPane::restore()
{
    collapsed_ = false;
    apply();
}

void SplitPane::apply()
{
    const int h = height();
    if (count() < 2 || h <= 0)
        return;
    // At height 600 and fraction 0.5 the top pane gets 299, the bar 5 and the lower pane 296.
    int top = collapsed_ ? kTop : int(h * fraction_) - 1;
    // The inner max keeps the upper bound from falling below the lower one when the height is
    // under 22, which std::clamp does not allow.
    top = std::clamp(top, kTop, std::max(kTop, h - kBottom));
    setSizes({top, h - top - handleWidth()});
}

void SplitPane::resizeEvent(QResizeEvent* event)
{
    QSplitter::resizeEvent(event);
    apply();
}

} // namespace tv::editor
