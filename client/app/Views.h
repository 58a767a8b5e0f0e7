#pragma once
// The members view (control 907) and the products view (control 600) of the main window,
// their popup menus, sorting and the location filter window.

#include "GridTree.h"
#include "OnlineSession.h"
#include "PeerCommandLine.h"
#include "tv/Skin.h"

#include <QTreeWidget>
#include <QWidget>
#include <functional>

namespace tv::client
{

// What the views need from the main window.
struct ViewContext {
    OnlineSession* session = nullptr;
    const Skin* skin = nullptr;
    std::function<void(int)> command; // the main window's command routing
};

// Sort keys of the two views.
bool lessMember(const MemberRecord& a, const MemberRecord& b, int column);
bool lessProduct(const ProductRecord& a, const ProductRecord& b, int column);
// Sorts product records by a column of the products view.
void sortProducts(std::vector<ProductRecord>& records, int column, bool descending);
// The price read as a number: digits before the first ".", "," skipped, then the fraction;
// nullopt when any other character is there.
std::optional<double> priceValue(const QString& price);
// "Prod1" to "Prod4" for a status.
QString statusPicture(int status);
QString currencyName(int index);
QString currencyLongName(int index);

// The tool command lines of the popup menus.
namespace commandline = tv::peer::commandline;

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
    void mouseMoveEvent(QMouseEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;
    bool viewportEvent(QEvent*) override;

private:
    void sortBy(int column, bool descending);
    void setHighlight(int row);
    ViewContext ctx_;
    int menuRow_ = -1;
    int sortColumn_ = -1;
    bool sortMenuOpen_ = false;
};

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
    void openLocationFilter();
    // Sorts the records by a column (the header's sort menu) and fills the view again.
    void sortBy(int column, bool descending);

protected:
    void mouseMoveEvent(QMouseEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;
    bool viewportEvent(QEvent*) override;

private:
    void setHighlight(int row);
    ProductRecord* mutableRecordAt(int row);
    ViewContext ctx_;
    int menuRow_ = -1;
    int sortColumn_ = -1;
    bool sortMenuOpen_ = false;
    QPointer<QWidget> filter_;
};

// "  Location Filter": the countries and cities of the product list with check boxes.
class LocationFilterWindow : public QWidget
{
    Q_OBJECT
public:
    LocationFilterWindow(ViewContext context, ProductsView* view, QWidget* parent = nullptr);
    QTreeWidget* tree() const { return tree_; }
    void setAll(bool on);

private:
    void itemChanged(QTreeWidgetItem* item);
    ViewContext ctx_;
    ProductsView* view_;
    QTreeWidget* tree_;
    bool updating_ = false;
};

} // namespace tv::client
