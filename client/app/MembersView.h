#pragma once
// The members view (control 907): the Tovlets online in the category, their popup menu and
// sorting.

#include "GridTree.h"
#include "ViewSupport.h"

namespace tv::client
{

class MembersView : public GridTree
{
    Q_OBJECT
public:
    explicit MembersView(ViewContext context, QWidget* parent = nullptr);
    void fill();
    void empty();
    void redraw();
    // The popup's commands for the member at `row`: what a click would offer.
    QList<int> menuCommands(int row) const;
    bool handleCommand(int id);
    bool isOwnRow(int row) const;

protected:
    void mousePressEvent(QMouseEvent*) override;
    bool viewportEvent(QEvent*) override;

private:
    void sortBy(int column, bool descending);
    void setHighlight(int row) override;
    ViewContext ctx_;
    int menuRow_ = -1;
    int sortColumn_ = -1;
    bool sortMenuOpen_ = false;
};

} // namespace tv::client
