#pragma once
// The products view (control 600): the products offered in the category, their popup menu,
// sorting, and the location filter window it opens.

#include "GridTree.h"
#include "ViewSupport.h"

#include <QBrush>
#include <QIcon>
#include <QPointer>

namespace tv::client
{

class LocationFilterWindow;

class ProductsView : public GridTree
{
    Q_OBJECT
public:
    explicit ProductsView(ViewContext context, QWidget* parent = nullptr);
    void fill();
    void empty();
    void redraw();
    QList<int> menuCommands(int row) const;
    bool handleCommand(int id);
    bool isOwnRow(int row) const;
    // The record shown at a row (rows are the visible records in list order).
    const ProductRecord* recordAt(int row) const;
    // Command 156: opens the location filter window unless it is open already.
    void openLocationFilter();
    LocationFilterWindow* locationFilter() const { return filter_; }
    // Sorts the records by a column (the header's sort menu) and fills the view again.
    void sortBy(int column, bool descending);

protected:
    void mousePressEvent(QMouseEvent*) override;
    bool viewportEvent(QEvent*) override;

private:
    friend class ProductItem;
    void setHighlight(int row) override;
    // What a row's cell shows, asked only for the rows being drawn (or read): `index` is the
    // record's place in the session's product list.
    QVariant cellData(size_t index, int column, int role) const;
    ViewContext ctx_;
    // Rows may still be drawn while the main window goes, after the session has gone.
    QPointer<OnlineSession> session_;
    // The status pictures and row colours, made once.
    QIcon statusIcons_[4];
    QBrush ownBrush_, highlightBrush_, otherBrush_, offlineBrush_, onlineBack_, whiteBack_;
    int menuRow_ = -1;
    int sortColumn_ = -1;
    bool sortMenuOpen_ = false;
    QPointer<LocationFilterWindow> filter_;
};

} // namespace tv::client
