#pragma once
// "  Location Filter" (MyMemfileSortClass): the countries and cities of the product list as
// it stood when the window opened, with check boxes that show or hide their products.

#include "LocationTree.h"
#include "tv/Skin.h"

#include <QWidget>

class QTreeWidget;
class QTreeWidgetItem;

namespace tv
{
class FlatButton;
}

namespace tv::client
{

class OnlineSession;
class ProductsView;

class LocationFilterWindow : public QWidget
{
    Q_OBJECT
public:
    // Commands of the window's buttons.
    static constexpr int kSelectAll = 171, kDeselectAll = 172, kClose = 173;

    LocationFilterWindow(const Skin& skin, OnlineSession& session, ProductsView* view,
                         QWidget* parent = nullptr);
    QTreeWidget* tree() const { return tree_; }
    const LocationTree& model() const { return model_; }
    // 171 "Select All", 172 "Deselect All", 173 "Close".
    void command(int id);

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void itemChanged(QTreeWidgetItem* item);
    // The check marks as the model holds them.
    void showTicks();

    OnlineSession& session_;
    ProductsView* view_;
    LocationTree model_;
    QTreeWidget* tree_;
    FlatButton* buttons_[3];
    bool updating_ = false;
};

} // namespace tv::client
