/*
 * Shows countries and their cities as a two-level tree of check boxes and turns each click into a
 * change of the product list. Tree items carry positions in `model_`; a click goes through
 * `itemChanged` to the model, which is handed the session's records, then `showTicks` copies the
 * model's ticks back to the tree and the products view is filled again. Select All and Deselect
 * All take the same path from `command`. The `updating_` flag keeps ticks set by the code from
 * being taken for clicks.
 */
#include "LocationFilterWindow.h"

#include "FitCaption.h"
#include "OnlineSession.h"
#include "ProductsView.h"
#include "SkinCheckBoxStyle.h"
#include "tv/FlatButton.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTreeWidget>

namespace tv::client
{

namespace
{

constexpr int kCountryRole = Qt::UserRole;  // position of the country in the model
constexpr int kCityRole = Qt::UserRole + 1; // position of the city, -1 on a country

constexpr int kButtonWidth = 65, kButtonHeight = 20, kMargin = 2;

} // namespace

// Session and view are borrowed and must outlive the window, and `view` must not be null once a
// tick changes. `model_` is initialised through `session_`, so `session_` has to stay declared
// before it in the class.
LocationFilterWindow::LocationFilterWindow(const Skin& skin, OnlineSession& session,
                                           ProductsView* view, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), session_(session), view_(view),
      model_(session.products().records())
{
    setObjectName(QStringLiteral("MyMemfileSortClass"));
    setWindowTitle(QStringLiteral("  Location Filter"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, skin.colour(SkinBackground));
    setPalette(pal);
    setAutoFillBackground(true);
    setMinimumSize(224, 300);
    // A hidden widget gets its resize event when it is first shown, so `resizeEvent` finds the
    // tree and the buttons already made.
    resize(224, 300);

    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QStringLiteral("locationTree"));
    tree_->setHeaderHidden(true);
    auto* boxes = new SkinCheckBoxStyle(skin.picture(QStringLiteral("ChkBox")));
    // setStyle does not take ownership; as a child of the tree, the style is deleted with it.
    boxes->setParent(tree_);
    tree_->setStyle(boxes);
    for (size_t c = 0; c < model_.countries().size(); ++c) {
        const LocationTree::Country& country = model_.countries()[c];
        auto* root = new QTreeWidgetItem(tree_, {country.caption});
        root->setData(0, kCountryRole, int(c));
        root->setData(0, kCityRole, -1);
        for (size_t k = 0; k < country.cities.size(); ++k) {
            auto* item = new QTreeWidgetItem(root, {country.cities[k].caption});
            item->setData(0, kCountryRole, int(c));
            item->setData(0, kCityRole, int(k));
        }
    }
    // Giving an item a check state is what makes its box appear. This is done before the
    // connection below, so the first ticks do not reach `itemChanged`.
    showTicks();
    tree_->expandAll();
    connect(tree_, &QTreeWidget::itemChanged, this, &LocationFilterWindow::itemChanged);

    const char* captions[3] = {"Select All", "Deselect All", "Close"};
    for (int i = 0; i < 3; ++i) {
        auto* b = new FlatButton(QString::fromLatin1(captions[i]), this);
        // The three command ids must stay consecutive and in the order of the captions: i = 2
        // gives 173, Close.
        const int id = kSelectAll + i;
        b->setObjectName(QString::number(id));
        b->setBackground(skin.colour(SkinBackground));
        // Leaves 65 - 8 = 57 pixels for the caption.
        fitCaption(b, b->text(), kButtonWidth - 8); // inside the bevel
        connect(b, &FlatButton::clicked, this, [this, id] { command(id); });
        buttons_[i] = b;
    }

    // centred on the screen
    const QScreen* screen =
        parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
    if (screen)
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

void LocationFilterWindow::resizeEvent(QResizeEvent*)
{
    const int w = width(), h = height();
    const int buttonsTop = h - kButtonHeight - 4;
    tree_->setGeometry(kMargin, kMargin, w - 2 * kMargin, buttonsTop - 4 - kMargin);
    // Spare width is shared over four gaps. At 224 wide, (224 - 195) / 4 = 7, which puts the
    // buttons at 7, 79 and 151. Below 195 the gap is held at 0 instead of going negative.
    const int gap = std::max(0, (w - 3 * kButtonWidth) / 4);
    for (int i = 0; i < 3; ++i)
        buttons_[i]->setGeometry(gap + i * (kButtonWidth + gap), buttonsTop, kButtonWidth,
                                 kButtonHeight);
}

void LocationFilterWindow::showTicks()
{
    // Each setCheckState that changes an item emits itemChanged; without the flag, one refresh
    // would call back into the model and refill the view again and again.
    updating_ = true;
    for (int c = 0; c < tree_->topLevelItemCount(); ++c) {
        QTreeWidgetItem* root = tree_->topLevelItem(c);
        // Item c and country c are matched by position alone, so the tree must keep the model's
        // order; sorting it would put ticks on the wrong rows.
        const LocationTree::Country& country = model_.countries()[size_t(c)];
        root->setCheckState(0, country.ticked ? Qt::Checked : Qt::Unchecked);
        for (int k = 0; k < root->childCount(); ++k)
            root->child(k)->setCheckState(0, country.cities[size_t(k)].ticked ? Qt::Checked
                                                                              : Qt::Unchecked);
    }
    updating_ = false;
}

void LocationFilterWindow::command(int id)
{
    switch (id) {
    case kSelectAll:
    case kDeselectAll:
        // Both buttons share this call; the comparison passes true for Select All and false for
        // Deselect All.
        model_.setAll(id == kSelectAll, session_.products().mutableRecords(),
                      session_.countryFilter());
        showTicks();
        view_->fill();
        break;
    case kClose:
        close();
        break;
    default:
        break;
    }
}

void LocationFilterWindow::itemChanged(QTreeWidgetItem* item)
{
    if (updating_ || !item)
        return;
    const bool on = item->checkState(0) == Qt::Checked;
    const size_t country = size_t(item->data(0, kCountryRole).toInt());
    const int city = item->data(0, kCityRole).toInt();
    auto& records = session_.products().mutableRecords();
    // -1 marks a country's own row. This test has to come before the cast to size_t, which would
    // turn -1 into a huge index.
    if (city < 0)
        model_.setCountry(country, on, records, session_.countryFilter());
    else
        model_.setCity(country, size_t(city), on, records);
    // Every tick is read back from the model, so the tree also shows whatever else the model
    // changed along with the clicked row.
    showTicks();
    view_->fill();
}

} // namespace tv::client
