/*
 * Drives the location filter window against a main window that is filled from a fixed product
 * list, without going online. The fixture opens the filter through the window's own command, and
 * the tests then change check boxes or press buttons in it and read the result back from the
 * products view and the session's country table. The last test compares the drawn window with the
 * skin's pictures. The order in the fixture matters: the products have to be in the view before
 * the filter is opened, because the tree is checked against them.
 */
#include "FakeService.h"
#include "LayoutCheck.h"
#include "LocationFilterWindow.h"
#include "MainWindow.h"
#include "ProductsView.h"
#include "QtPrinters.h"
#include "Screenshots.h"
#include "SkinCheckBoxStyle.h"
#include "TestRoot.h"
#include "tv/FlatButton.h"
#include "tv/LoopbackAddress.h"

#include <QScreen>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace tv::client;

namespace
{

const tv::Identity kDan{"5120", "Dan", "12", "Haifa"};

// Products whose country names sort across each other (67 "Guinea", 68 "Guinea-Bissau",
// 69 "Guinea Equatorial"), one without a city and one of a country index the table lacks.
const QByteArray kList = "1^1^2^Ann^bissau lamp^68^Bissau^1^3^x^10.0.0.1^NONE??1/1/01^!\r\n"
                         "2^1^2^Bob^conakry lamp^67^Conakry^1^3^x^10.0.0.2^NONE??1/1/01^!\r\n"
                         "3^1^2^Cid^malabo lamp^69^Malabo^1^3^x^10.0.0.3^NONE??1/1/01^!\r\n"
                         "4^1^2^Dee^no-city lamp^67^^1^3^x^10.0.0.4^NONE??1/1/01^!\r\n"
                         "5^1^2^Eve^stray lamp^999^Nowhere^1^3^x^10.0.0.5^NONE??1/1/01^!\r\n";

// The window is declared after the root, service and skin it is built from, so it is destroyed
// before them.
struct FilterFixture : ::testing::Test {
    tvtest::TestRoot root;
    tvtest::FakeService svc;
    tv::Skin skin = tv::Skin::loadFrom(tvtest::installedRoot() + "/Tv_Skin.rcc");
    std::unique_ptr<MainWindow> window;
    // Belongs to the window side, not to the fixture. It must not be used once the filter has been
    // closed.
    LocationFilterWindow* filter = nullptr;

    void SetUp() override
    {
        // a loopback address of this test's own for the window's fixed ports
        tv::ServiceSettings settings = svc.settings();
        settings.bindAddress =
            tv::pickLoopbackAddress(176, 177, {1360, 1361}, {1349, 1355, 1356, 1357});
        ASSERT_FALSE(settings.bindAddress.isEmpty());
        window = std::make_unique<MainWindow>(kDan, settings, skin);
        window->resize(900, 600);
        window->show();
        // Puts the records straight into the session, so no server has to deliver a list.
        window->session().products().assign(parseProductListFile(kList));
        window->productsView()->fill();
        window->command(156); // " Filter"
        filter = window->productsView()->locationFilter();
        ASSERT_TRUE(filter);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(filter));
    }

    QStringList shownProducts() const
    {
        QStringList names;
        for (int i = 0; i < window->productsView()->topLevelItemCount(); ++i)
            names << window->productsView()->topLevelItem(i)->text(1);
        return names;
    }

    // Matches the whole caption, so "Guinea" does not find "Guinea-Bissau". The result is null
    // when there is no such country.
    QTreeWidgetItem* country(const QString& caption) const
    {
        const auto found = filter->tree()->findItems(caption, Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.first();
    }
};

// Accepts null and returns an empty list, so a missing country fails the comparison instead of
// crashing the test.
QStringList children(QTreeWidgetItem* item)
{
    QStringList names;
    for (int i = 0; item && i < item->childCount(); ++i)
        names << item->child(i)->text(0);
    return names;
}

TEST_F(FilterFixture, EachCountryHoldsItsOwnCities)
{
    QStringList roots;
    for (int i = 0; i < filter->tree()->topLevelItemCount(); ++i)
        roots << filter->tree()->topLevelItem(i)->text(0);
    // The countries are in text order, where a space comes before a hyphen, and the unknown index
    // stands last. A product must be grouped by its index: 67 and 68 share the beginning of their
    // names but not their cities.
    EXPECT_EQ(roots, (QStringList{"Guinea", "Guinea Equatorial", "Guinea-Bissau",
                                  "(unknown country 999)"}));
    EXPECT_EQ(children(country("Guinea")), (QStringList{"(no city)", "Conakry"}));
    EXPECT_EQ(children(country("Guinea-Bissau")), QStringList{"Bissau"});
    EXPECT_EQ(children(country("Guinea Equatorial")), QStringList{"Malabo"});
}

TEST_F(FilterFixture, ChecksFilterTheProductsView)
{
    country("Guinea")->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(shownProducts(), (QStringList{"bissau lamp", "malabo lamp", "stray lamp"}));
    EXPECT_EQ(country("Guinea")->child(1)->checkState(0), Qt::Unchecked); // Conakry follows
    // The check box also reaches the session's table, which is addressed by country index.
    EXPECT_FALSE(window->session().countryFilter()[67]);

    // One city can be shown again under an unchecked country. Conakry stays unchecked, so only the
    // product without a city returns.
    country("Guinea")->child(0)->setCheckState(0, Qt::Checked); // the product without a city
    EXPECT_EQ(shownProducts(),
              (QStringList{"bissau lamp", "malabo lamp", "no-city lamp", "stray lamp"}));

    // Index 999 has no entry in the country table, yet its product must still be possible to hide.
    country("(unknown country 999)")->child(0)->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(shownProducts(), (QStringList{"bissau lamp", "malabo lamp", "no-city lamp"}));

    // Button 172 clears every box and 171 sets them all, whatever single boxes were changed
    // before.
    filter->findChild<tv::FlatButton*>("172")->click();
    EXPECT_TRUE(shownProducts().isEmpty());
    EXPECT_EQ(country("Guinea-Bissau")->checkState(0), Qt::Unchecked);
    filter->findChild<tv::FlatButton*>("171")->click();
    EXPECT_EQ(shownProducts().size(), 5);
    EXPECT_EQ(country("Guinea")->child(1)->checkState(0), Qt::Checked);

    filter->findChild<tv::FlatButton*>("173")->click();
    // Waits for the view to drop its pointer, as the window need not be gone when the click
    // returns.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->productsView()->locationFilter(); }));
}

// Whether the opaque pixels of `box` appear somewhere in `image`.
bool contains(const QImage& image, const QImage& box)
{
    // Tries each position where the box fits entirely. A box larger than the image gives no
    // position and so false.
    for (int y = 0; y + box.height() <= image.height(); ++y)
        for (int x = 0; x + box.width() <= image.width(); ++x) {
            bool same = true;
            for (int by = 0; same && by < box.height(); ++by)
                for (int bx = 0; same && bx < box.width(); ++bx)
                    if (qAlpha(box.pixel(bx, by)) == 255)
                        same = (box.pixel(bx, by) | 0xff000000u) ==
                               (image.pixel(x + bx, y + by) | 0xff000000u);
            if (same)
                return true;
        }
    return false;
}

// Writes a picture of the filter window (build folder, screenshots/) and checks what a
// person would see: the window centred, its check boxes the skin's, its three buttons whole.
TEST_F(FilterFixture, PictureOfTheFilterWindow)
{
    const QRect screen = filter->screen()->availableGeometry();
    // a window manager puts its frame where the window was moved: the client area then sits
    // lower and to the right by the frame's edges
    const QPoint edges = filter->geometry().topLeft() - filter->frameGeometry().topLeft();
    const QPoint off = filter->geometry().center() - screen.center();
    // The frame may shift the client area by its own edge, plus two pixels for rounding: with an
    // edge of 4 the offset may be up to 6.
    EXPECT_LE(std::abs(off.x()), edges.x() + 2) << off.x();
    EXPECT_LE(std::abs(off.y()), edges.y() + 2) << off.y();
    EXPECT_EQ(filter->size(), QSize(224, 300));
    EXPECT_EQ(filter->windowTitle(), "  Location Filter");
    for (const char* id : {"171", "172", "173"}) {
        auto* b = filter->findChild<tv::FlatButton*>(id);
        ASSERT_TRUE(b) << id;
        EXPECT_EQ(b->size(), QSize(65, 20)) << id;
    }
    // Leaves one box unchecked among checked ones, so that both pictures can be found in the tree
    // below.
    country("Guinea")->child(1)->setCheckState(0, Qt::Unchecked);
    QTest::qWait(50);
    EXPECT_TRUE(tvtest::saveScreenshots(filter, "location-filter"));
    EXPECT_EQ(tvtest::layoutProblems(filter), QStringList());

    // Comes after the size and layout checks, so those run even where the skin is not installed.
    if (!skin.has("ChkBox"))
        GTEST_SKIP() << "no skin module in the test root";
    const QImage tree = filter->tree()->viewport()->grab().toImage();
    const QImage boxes = skin.picture("ChkBox").toImage();
    // The picture is a strip of cells 16 pixels wide: the unchecked box starts at x 16 and the
    // checked one at x 32.
    EXPECT_TRUE(contains(tree, boxes.copy(32, 0, 16, 16))) << "checked box";
    EXPECT_TRUE(contains(tree, boxes.copy(16, 0, 16, 16))) << "unchecked box";
}

} // namespace
