// The main client online among the demo members, as a newcomer first sees it: members,
// products and a line or two of the public chat room, and a product page in the page view.
// The pictures go to the folder named by TOVERA_SCREENSHOTS_DIR (the README's pictures; see
// scripts/screenshots), else to the build folder's screenshots/. On a real X server (xcb)
// the main window is also taken from the screen with its window manager's frame.

#include "ChatRoom.h"
#include "DemoCast.h"
#include "LayoutCheck.h"
#include "MainWindow.h"
#include "QtPrinters.h"
#include "ServiceHarness.h"
#include "SimUser.h"
#include "SmallWindows.h"
#include "TestRoot.h"
#include "Tv_Category.h"
#include "Views.h"
#include "tv/PageView.h"
#include "tv/Skin.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace tv::client;

namespace
{

constexpr int kWait = 20000;

QString picturesDir()
{
    const QString dir = qEnvironmentVariable("TOVERA_SCREENSHOTS_DIR");
    return dir.isEmpty() ? QStringLiteral(TOVERA_TEST_ROOT "/../screenshots") : dir;
}

// Every row of the list lies wholly inside its visible area, so none is cut.
bool rowsInside(const QTreeWidget* tree)
{
    const QRect area = tree->viewport()->rect();
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (!area.contains(tree->visualItemRect(tree->topLevelItem(i))))
            return false;
    return tree->topLevelItemCount() > 0;
}

TEST(DemoPicture, MainWindowOnlineAmongTheDemoMembers)
{
    tvtest::ServiceOptions o;
    o.secondLo = 250;
    o.secondHi = 254;
    o.ftp = false;
    o.demo = true;
    o.extraArguments = {QStringLiteral("--demo-room-interval"), QStringLiteral("400")};
    o.program = QStringLiteral(TVS_SERVICE_PROGRAM);
    tvtest::ServiceHarness service(o);
    ASSERT_TRUE(service.start(40000)) << service.errorText().toStdString();
    tvtest::SimUser user(service);
    const auto identity = user.registerAccount(QStringLiteral("Newcomer"), QStringLiteral("secret"),
                                               tvs::demo::countryIndex(QStringLiteral("Canada")),
                                               QStringLiteral("Toronto"));
    ASSERT_TRUE(identity);
    const auto scope = user.activate();

    const tv::Skin skin = tv::Skin::loadFrom(tvtest::installedRoot() + "/Tv_Skin.rcc");
    MainWindow w(*identity, service.clientSettings(user.address()), skin);
    w.resize(1000, 640);
    w.show();
    w.command(cmd::GroupView);
    w.command(cmd::GroupIncoming);

    // Chosen in the categories window as a user double-clicks it
    const int meeting =
        tvs::demo::categoryId(QStringLiteral("Tovera"), QStringLiteral("Tovera Meeting Place"));
    emit w.categoriesWindow()->chosen(
        meeting, QLatin1String(func32_Get_FullName(func32_Get_IDToOrd(meeting))));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return w.session().online() && w.membersView()->topLevelItemCount() == 5 &&
                   w.productsView()->topLevelItemCount() == 8 && w.chatRoom().lines().size() >= 2;
        },
        kWait))
        << "members " << w.membersView()->topLevelItemCount() << ", products "
        << w.productsView()->topLevelItemCount() << ", room lines " << w.chatRoom().lines().size();
    EXPECT_EQ(tvtest::layoutProblems(w.categoriesWindow()), QStringList());
    w.categoriesWindow()->hide();
    QTest::qWait(50); // the last repaint

    const QImage shot = w.grab().toImage();
    EXPECT_EQ(shot.size(), QSize(1000, 640));
    QDir().mkpath(picturesDir());
    EXPECT_TRUE(shot.save(picturesDir() + QStringLiteral("/main-window-demo.png")));
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        QTest::qWait(300); // the window manager's frame and the last repaint
        const QRect frame = w.frameGeometry();
        const QImage screen =
            w.screen()
                ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
                .toImage();
        EXPECT_GE(screen.width(), 1000);
        EXPECT_TRUE(screen.save(picturesDir() + QStringLiteral("/main-window-demo-x11.png")));
    }
    EXPECT_EQ(tvtest::layoutProblems(&w), QStringList());
    EXPECT_TRUE(rowsInside(w.membersView()));
    EXPECT_TRUE(rowsInside(w.productsView()));

    // "View Product" on Marla's tea set: her page as the suite's browser shows it
    const ProductRecord* teaSet = nullptr;
    for (const auto& r : w.session().products().records())
        if (r.productName == QLatin1String("Hand-painted tea set"))
            teaSet = &r;
    ASSERT_TRUE(teaSet);
    const QString base = QStringLiteral("http://%1:1360/").arg(teaSet->ownerIp);
    tv::PageView page;
    page.resize(640, 560);
    page.show();
    QSignalSpy finished(&page, &tv::PageView::loadFinished);
    page.load(QUrl(base + teaSet->page + u'^' + identity->nickname + u'^' + identity->number));
    ASSERT_TRUE(finished.wait(kWait));
    EXPECT_TRUE(finished.front().at(1).toBool()) << finished.front().at(2).toString().toStdString();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !page.isLoading() && page.hasPicture(QUrl(base + "handpaintedteaset.png")) &&
                   page.hasPicture(QUrl(base + "Data/tapet.gif"));
        },
        kWait));
    QTest::qWait(50); // the last repaint
    EXPECT_TRUE(page.toPlainText().contains(QLatin1String("Hand-painted tea set")));
    EXPECT_TRUE(
        page.grab().toImage().save(picturesDir() + QStringLiteral("/demo-product-page.png")));
}

} // namespace
